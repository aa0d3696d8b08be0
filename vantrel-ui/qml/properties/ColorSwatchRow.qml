import QtQuick
import Vantrel

// One row of a colour popup: its colours side by side, 8 apart.
Row {
    id: row
    property var colours: []
    property color current: "transparent"
    signal picked(color colour)

    spacing: Theme.palette.spacing_small
    Repeater {
        model: row.colours
        ColorSwatch {
            required property var modelData
            swatch_colour: modelData
            selected: TextStyleRules.same_colour(modelData, row.current)
            onPicked: (colour) => row.picked(colour)
        }
    }
}
