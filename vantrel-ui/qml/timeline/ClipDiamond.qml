import QtQuick
import Vantrel

// The keyframe diamond: a square turned by 45 degrees whose corners touch the
// middle of each side of its box (8.4/10 of the box across), filled in the
// highlight colour with a 1-px outline.
Item {
    id: diamond
    property color stroke: "#A0000000"
    readonly property real side: width * 0.84 / Math.SQRT2

    Rectangle {
        x: (diamond.width - width) / 2
        y: (diamond.height - height) / 2
        width: diamond.side
        height: diamond.side
        rotation: 45
        antialiasing: true
        color: Theme.palette.highlight
        border.width: 1
        border.color: diamond.stroke
    }
}
