import QtQuick
import Vantrel

// The effects applied to the clip, in the clip's order, each with its
// parameter sliders and a "Remove" button; a hint while there are none.
//
// What the rows sent for the clip is kept where every pane keeps it
// (`LastSent`, kind "effect") until a version of the project holds it:
// `values`, the value last sent for each parameter by its place (`key_of`),
// and, once an effect was removed, `chain`, the effects as they stand after
// the removal. Until then the list shows that chain: the effects after the
// removed one are already in their new places, so a step made on one of them
// goes to the place the program will find it at, from the value sent for it.
Item {
    id: list
    property var clip: ({})
    readonly property string clip_id: clip && clip.id !== undefined ? String(clip.id) : ""
    readonly property var kept: last_sent.of(clip_id)
    readonly property var effects: kept !== null && kept.chain !== undefined ? kept.chain
                                   : clip && clip.effects ? clip.effects : []
    readonly property bool show_empty_hint: effects.length === 0

    LastSent { id: last_sent; clip: list.clip; kind: "effect" }

    // The place of parameter `param` of the effect `effect` at `index` among
    // the values kept for a clip.
    function key_of(index, effect, param) { return index + " " + effect + " " + param }
    // `value` went to the parameter at `key` of clip `id` (the one shown, or
    // the one an edit began on).
    function keep_value(id, key, value) {
        const now = last_sent.of(id)
        const values = Object.assign({}, now !== null && now.values ? now.values : ({}))
        values[key] = value
        last_sent.record(id, now !== null && now.chain !== undefined ? { chain: now.chain, values: values }
                                                                     : { values: values })
    }
    // The effect at `index` (`effect_id`) goes: the program is told, then the
    // list keeps the chain without it and moves the values sent for the
    // effects after it to their new places. Read after the command has
    // passed its gate, so a value typed in a row and sent by the gate is
    // among them.
    function remove(index, effect_id) {
        const before = effects
        EffectsState.remove_effect(clip_id, index, effect_id)
        const chain = []
        for (let i = 0; i < before.length; ++i) if (i !== index) chain.push(before[i])
        const now = last_sent.of(clip_id)
        const old = now !== null && now.values ? now.values : ({})
        const values = {}
        for (const key in old) {
            const gap = key.indexOf(" ")
            const place = Number(key.slice(0, gap))
            if (place !== index) values[(place > index ? place - 1 : place) + key.slice(gap)] = old[key]
        }
        last_sent.record(clip_id, { chain: chain, values: values })
    }

    implicitHeight: {
        const gap = Theme.palette.spacing_large
        let h = 24
        if (show_empty_hint) h += gap + hint.implicitHeight
        for (let i = 0; i < effects.length; ++i) {
            const n = effects[i] && effects[i].params ? effects[i].params.length : 0
            h += gap + 26 + n * (28 + Theme.palette.spacing_small)
        }
        return h
    }

    Column {
        id: column
        width: list.width
        spacing: Theme.palette.spacing_large

        SectionHeader { width: list.width; title: "Effects ^" }
        Label {
            id: hint
            objectName: "effects_empty_hint"
            visible: list.show_empty_hint
            width: list.width
            text: "No effects yet. Add one from the Effects library."
            color: Theme.palette.text_secondary
            text_style: Theme.palette.text_small
            wrapMode: Text.WordWrap
        }
        // One row per place in the chain, kept while the chain keeps its
        // length: a new version of the clip (an undo, the assistant's edit)
        // shows its values in the rows already there, so a value being typed
        // in one of them stays.
        Repeater {
            model: list.effects.length
            EffectRow {
                required index
                width: list.width
                row: list.effects[index] || ({})
                clip_id: list.clip_id
                effects_list: list
            }
        }
    }
}
