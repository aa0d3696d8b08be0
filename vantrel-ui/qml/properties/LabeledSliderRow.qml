import QtQuick
import Vantrel

// A slider row of the Stroke, Background and Shadow sections, named by the
// style field it edits. Present only while its section is on in the clip as
// stored; shows the stored value (fractions as percentages) and commits the
// settled value, limited to the slider's range. No live preview. A value typed
// in its box is gathered by the inspector with the rest of what was typed.
Loader {
    id: row
    property Item inspector: null
    property string field
    property bool present: false
    readonly property var rules: TextStyleRules.section_slider(field)

    // The typed value, taken out of the box (undefined when none).
    function take_typed() { return item ? item.take_typed() : undefined }

    active: present && inspector !== null
    visible: active
    x: inspector ? inspector.row_x : 0
    width: inspector ? inspector.row_width : 0

    sourceComponent: ValueSlider {
        width: row.width
        label: row.rules.label
        unit: row.rules.suffix
        minimum: row.rules.minimum
        maximum: row.rules.maximum
        default_value: row.rules.default_value
        value: row.inspector
            ? TextStyleRules.shown_section_value(row.field, Number(row.inspector.stored[row.field]) || 0) : 0
        commit_when_due: false
        // A drag or a key step belongs to the clip it began on; typing belongs
        // to the clip shown, and goes out before another one is.
        onEdit_began: { if (row.inspector && !editing_text) row.inspector.begin_gesture() }
        onCommitted: (v) => { if (row.inspector) row.inspector.set_section_value(row.field, v) }
    }
}
