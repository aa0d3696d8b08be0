import QtQuick
import Vantrel

// "Keep pitch" and its check box: mirrors the clip's flag, a click asks the
// program to flip it.
Item {
    id: row
    property bool checked: false
    signal toggled()
    height: 28

    ChipButton { text: "Keep pitch" }
    Rectangle {
        objectName: "keep_pitch_box"
        x: 96 + Theme.palette.spacing_medium
        y: 7
        width: 14
        height: 14
        radius: 3
        border.width: 1
        color: row.checked ? Theme.palette.highlight : "#14ffffff"
        border.color: row.checked ? Theme.palette.highlight : "#2fffffff"
        MouseArea {
            objectName: "keep_pitch_touch"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.toggled()
        }
    }
}
