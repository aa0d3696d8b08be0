import QtQuick
import Vantrel

// A 14 px box and its caption; only the box, the gap and the caption react to
// the pointer, and a click asks for the other state through `toggled`. It takes no keyboard focus.
Item {
    id: box
    property string text: ""
    property bool checked: false
    signal toggled(bool checked)

    width: 14 + Theme.palette.spacing_small + caption.implicitWidth
    height: Math.max(14, caption.implicitHeight)

    Rectangle {
        objectName: "check_box"
        y: (box.height - 14) / 2
        width: 14
        height: 14
        radius: Theme.palette.radius_small
        color: box.checked ? Theme.palette.highlight : "#00000000"
        border.width: 1
        border.color: box.checked ? Theme.palette.highlight : "#33ffffff"
        Label {
            objectName: "check_mark"
            width: 14
            height: 14
            visible: box.checked
            text: "\u2713"
            color: "#ff0a0a0a"
            text_style: Theme.palette.text_small
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
    Label {
        id: caption
        objectName: "check_caption"
        x: 14 + Theme.palette.spacing_small
        height: box.height
        text: box.text
        text_style: Theme.palette.text_label
        color: touch.containsMouse ? Theme.palette.text_primary : Theme.palette.text_secondary
        verticalAlignment: Text.AlignVCenter
    }
    MouseArea {
        id: touch
        objectName: "check_touch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        // The owner of the value flips it; `checked` stays bound to it.
        onClicked: box.toggled(!box.checked)
    }
}
