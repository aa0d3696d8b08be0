import QtQuick
import Vantrel

// A quiet or accent-filled text button of the bar: 26 px high, as wide as its
// label plus the large spacing on each side.
Rectangle {
    id: button
    property alias text: label.text
    property color text_color: Theme.palette.text_primary
    property color rest_fill: "#00000000"
    property color hover_fill: "#14ffffff"
    property color border_colour: "#22ffffff"
    property bool bordered: true
    readonly property bool hovered: touch.containsMouse
    signal clicked()

    // Whole pixels, so that the bar's row places every cell on the pixel grid.
    implicitWidth: Math.ceil(label.implicitWidth) + 2 * Theme.palette.spacing_large
    implicitHeight: 26
    width: implicitWidth
    height: 26
    radius: Theme.palette.radius_small
    color: hovered ? hover_fill : rest_fill
    border.width: bordered ? 1 : 0
    border.color: border_colour

    BarLabel {
        id: label
        objectName: "label"
        width: button.width
        height: 26
        text_style: Theme.palette.text_label
        color: button.text_color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => { if (mouse.button === Qt.LeftButton) button.clicked() }
    }
}
