import QtQuick
import Vantrel

// A 26 px dialog button: outlined, or filled with the highlight colour, or a
// destructive action filled red. Its width is its caption plus 16 on each
// side. An inactive button is dimmed to 35 %, takes no hover fill and ignores
// the pointer.
Rectangle {
    id: button
    property string text: ""
    property bool filled: false
    // A destructive action: the same red in every theme, white text.
    property bool danger: false
    property bool active: true
    signal clicked()

    readonly property bool hovered: touch.containsMouse && active
    width: Math.ceil(caption.implicitWidth) + 2 * Theme.palette.spacing_large
    height: 26
    radius: Theme.palette.radius_small
    border.color: "#22ffffff"
    border.width: filled || danger ? 0 : 1
    color: danger ? (hovered ? "#ffd6453f" : "#ffc83a3a")
         : filled ? (hovered ? Theme.palette.accent_alt : Theme.palette.highlight)
                  : (hovered ? "#14ffffff" : "#00000000")
    opacity: active ? 1.0 : 0.35

    Label {
        id: caption
        objectName: "button_label"
        anchors.fill: parent
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text_style: Theme.palette.text_label
        color: button.danger ? "#ffffffff" : button.filled ? Theme.palette.on_accent : Theme.palette.text_primary
    }
    MouseArea {
        id: touch
        objectName: "button_touch"
        anchors.fill: parent
        enabled: button.active
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
