import QtQuick
import Vantrel

// The effects applied to the clip, in the clip's order, each with its
// parameter sliders and a "Remove" button; a hint while there are none.
Item {
    id: list
    property var clip: ({})
    readonly property string clip_id: clip && clip.id !== undefined ? String(clip.id) : ""
    readonly property var effects: clip && clip.effects ? clip.effects : []
    readonly property bool show_empty_hint: effects.length === 0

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
            }
        }
    }
}
