import QtQuick
import Vantrel

// The audio section's small framed button ("Detect beats", "Duck under
// voice", "Clear"): as wide as its caption plus padding on both sides, a faint
// fill while the pointer is over it. It has no pressed, disabled or busy look:
// a click only hands a request to the program.
Rectangle {
    id: button
    property alias text: caption.text
    readonly property alias hovered: touch.containsMouse
    signal clicked()

    width: caption.implicitWidth + 2 * Theme.palette.spacing_large
    height: 26
    implicitWidth: width
    implicitHeight: 26
    color: touch.containsMouse ? "#14ffffff" : "transparent"
    border.width: 1
    border.color: "#22ffffff"
    radius: Theme.palette.radius_small

    Label {
        id: caption
        objectName: "button_caption"
        anchors.fill: parent
        text_style: Theme.palette.text_label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
