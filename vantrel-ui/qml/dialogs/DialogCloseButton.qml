import QtQuick
import Vantrel

// The 26 × 26 "✕" at the right end of a dialog's header, with a faint white
// tint while hovered.
Rectangle {
    id: button
    property bool active: true
    signal clicked()

    width: 26
    height: 26
    radius: Theme.palette.radius_small
    opacity: active ? 1.0 : 0.3
    color: touch.containsMouse && active ? "#14ffffff" : "#00000000"
    Label {
        anchors.fill: parent
        text: "\u2715"
        text_style: Theme.palette.text_label
        color: Theme.palette.text_secondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    MouseArea {
        id: touch
        objectName: "close_touch"
        anchors.fill: parent
        enabled: button.active
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
