import QtQuick
import Vantrel

// One label/value row of the project information: the caption in small muted
// type, the value beside it wrapping at any character so that a long path makes
// the row taller instead of being cut; an entry marked `elide` (a name) keeps
// to one line and ends in an ellipsis when it does not fit.
Item {
    id: row
    property var entry: ({ label: "", value: "" })
    readonly property real label_width: 120

    implicitHeight: Math.max(caption.implicitHeight, value_text.implicitHeight)

    Label {
        id: caption
        objectName: "info_label"
        x: 0
        width: row.label_width
        text: row.entry ? String(row.entry.label) : ""
        // The label style's size, at regular weight.
        text_style: Theme.palette.text_label
        font.weight: Font.Normal
        color: Theme.palette.text_secondary
    }
    Label {
        id: value_text
        objectName: "info_value"
        x: row.label_width + Theme.palette.spacing_large
        width: Math.max(0, row.width - x)
        text: row.entry ? String(row.entry.value) : ""
        readonly property bool elided_entry: !!(row.entry && row.entry.elide)
        wrapMode: elided_entry ? Text.NoWrap : Text.WrapAnywhere
        elide: elided_entry ? Text.ElideRight : Text.ElideNone
    }
}
