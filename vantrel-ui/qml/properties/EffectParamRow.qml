import QtQuick
import Vantrel

// One parameter of an applied effect: sent only when the slider commits, to
// the clip and effect the edit started on, limited to the parameter's range.
// Until a version of the project that holds it comes in, the row shows (and a
// drag or a step starts from) the value it last sent, kept by its list where
// every pane keeps what it sent (`EffectsList.kept`), so that a version of an
// earlier command does not put an earlier value back under the next step.
ValueSlider {
    id: param_row
    property var row: ({})
    property string clip_id
    property int effect_index: 0
    property string effect_id
    // The list the row is in.
    property Item effects_list: null
    readonly property real lo: Number(row.min) || 0
    readonly property real hi: Number(row.max) || 0
    // What the edit belongs to, captured when it starts.
    property var target: null
    // The value last sent for this parameter, or null.
    readonly property var sent: {
        const kept = effects_list ? effects_list.kept : null
        const v = kept !== null && kept.values ? kept.values[effects_list.key_of(effect_index, effect_id, row.param_id)]
                                               : undefined
        return v === undefined ? null : v
    }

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
        effects_list.keep_value(t.clip_id, effects_list.key_of(t.index, t.effect_id, row.param_id), v)
    }
}
