import QtQuick
import Vantrel

// A settings row: a 112 px caption and, right of it, the row's control.
Item {
    id: row
    property string label: ""
    default property alias control: slot.data
    property real row_height: 28
    height: row_height
    Label {
        objectName: "row_label"
        width: 112
        height: row.height
        text: row.label
        text_style: Theme.palette.text_label
        color: Theme.palette.text_secondary
        verticalAlignment: Text.AlignVCenter
    }
    Item {
        id: slot
        x: 112 + Theme.palette.spacing_medium
        width: row.width - x
        height: row.height
    }
}
