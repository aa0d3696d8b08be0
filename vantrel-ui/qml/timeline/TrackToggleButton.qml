import QtQuick
import Vantrel

// The lettered 18 x 18 toggle of a track header (lock, visibility, mute, duck
// source). It keeps no state: its host gives it the letter and whether the
// track's flag is on, and changes the flag when `clicked` arrives; the button
// follows through `active`.
Rectangle {
    id: button
    property string text: ""
    property bool active: false
    signal clicked()

    readonly property color highlight: Theme.palette.highlight

    width: 18
    height: 18
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    radius: Theme.palette.radius_small
    border.width: 0
    // An active toggle: the highlight at alpha 0x21 whatever its own alpha.
    color: active ? Qt.rgba(highlight.r, highlight.g, highlight.b, 0x21 / 255)
                  : toggle_area.containsMouse ? "#1AFFFFFF" : "#00000000"

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checked: active

    Label {
        id: label
        objectName: "toggle_label"
        x: 0
        y: 0
        width: 18
        height: 18
        text: button.text
        font.pixelSize: 10
        color: button.active ? Theme.palette.highlight : Theme.palette.text_secondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    MouseArea {
        id: toggle_area
        objectName: "toggle_area"
        x: 0
        y: 0
        width: 18
        height: 18
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
