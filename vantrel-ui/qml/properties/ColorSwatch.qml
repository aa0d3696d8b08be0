import QtQuick
import Vantrel

// One preset colour of a colour popup: marked with a ring while it equals the
// colour the clip stores (all four channels). A click hands the colour to the
// popup's owner row.
Rectangle {
    id: swatch
    property color swatch_colour: "transparent"
    property bool selected: false
    signal picked(color colour)

    width: 24
    height: 24
    radius: Theme.palette.radius_small
    color: swatch_colour
    border.width: selected ? 2 : 1
    border.color: selected ? Theme.palette.highlight : "#24ffffff"
    Accessible.role: Accessible.Button
    Accessible.name: String(swatch_colour)

    MouseArea {
        anchors.fill: parent
        onClicked: swatch.picked(swatch.swatch_colour)
    }
}
