import QtQuick
import Vantrel

// One parameter of an applied effect: sent only when the slider commits, to
// the clip and effect the edit started on, limited to the parameter's range.
// Until a version of the project that holds it comes in, the row shows (and a
// drag or a step starts from) the value it last sent, kept where every pane
// keeps what it sent (`LastSent`, kind "effect": per clip, one value per
// effect index, effect and parameter), so that a version of an earlier
// command does not put an earlier value back under the next step.
ValueSlider {
    id: param_row
    property var row: ({})
    property string clip_id
    property int effect_index: 0
    property string effect_id
    readonly property real lo: Number(row.min) || 0
    readonly property real hi: Number(row.max) || 0
    // What the edit belongs to, captured when it starts.
    property var target: null
    // The value last sent for this parameter, or null.
    readonly property var sent: {
        const kept = last_sent.of(clip_id)
        const v = kept !== null ? kept[key_of(effect_index, effect_id)] : undefined
        return v === undefined ? null : v
    }

    LastSent { id: last_sent; clip: param_row.row; kind: "effect" }

    // The place of this parameter among what was sent for a clip's effects.
    function key_of(index, effect) { return index + " " + effect + " " + String(row.param_id) }

    label: row && row.label !== undefined ? String(row.label) : ""
    minimum: lo
    maximum: hi
    value: sent !== null ? sent : Number(row.value) || 0
    default_value: Math.max(lo, Math.min(hi, 0))
    step: Math.max((hi - lo) / 200, 0.001)
    decimals: 2

    onEdit_began: target = { clip_id: clip_id, index: effect_index, effect_id: effect_id }
    onCommitted: (number) => {
        const t = target ? target : { clip_id: clip_id, index: effect_index, effect_id: effect_id }
        target = null
        let v = isNaN(number) ? hi : Math.min(number, hi)
        v = Math.max(v, lo)
        if (Math.abs(v - param_row.value) < 1e-6) return
        EffectsState.set_effect_param(t.clip_id, t.index, t.effect_id, String(row.param_id), v)
        const values = Object.assign({}, last_sent.of(t.clip_id) || ({}))
        values[key_of(t.index, t.effect_id)] = v
        last_sent.record(t.clip_id, values)
    }
}
