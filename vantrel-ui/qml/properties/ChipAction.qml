import QtQuick
import Vantrel

// A small bordered chip with a caption that acts on a click ("Fit", "Fill",
// "Remove"): lit under the pointer, as wide as its caption plus padding.
Rectangle {
    id: chip
    property string text
    signal clicked()

    width: caption.implicitWidth + 2 * Theme.palette.spacing_large
    height: 26
    radius: Theme.palette.radius_small
    border.width: 1
    border.color: "#22ffffff"
    color: touch.containsMouse ? "#14ffffff" : "#00000000"

    Label {
        id: caption
        anchors.fill: parent
        text: chip.text
        text_style: Theme.palette.text_label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    MouseArea {
        id: touch
        objectName: "chip_touch"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: chip.clicked()
    }
}
