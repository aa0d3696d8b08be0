import QtQuick
import QtQuick.Shapes
import Vantrel

// The short "Keyframe added" notice in the transform section's header: a
// tinted chip as tall as the header row, holding a small diamond in a 7-px
// column and the words.
Rectangle {
    id: flash
    height: 26
    width: row.implicitWidth + 2 * Theme.palette.spacing_small
    radius: Theme.palette.radius_small
    color: Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.12)

    Row {
        id: row
        x: Theme.palette.spacing_small
        height: flash.height
        spacing: Theme.palette.spacing_tiny
        // The diamond of a 10 x 10 box scaled by 0.7 into the 7-px column and
        // centred on its height: 5.88 px across, centred at (3.5, 13).
        Shape {
            objectName: "flash_diamond"
            width: 7
            height: flash.height
            ShapePath {
                strokeWidth: -1
                strokeColor: "transparent"
                fillColor: Theme.palette.highlight
                startX: 3.5; startY: 13 - 2.94
                PathLine { x: 3.5 + 2.94; y: 13 }
                PathLine { x: 3.5; y: 13 + 2.94 }
                PathLine { x: 3.5 - 2.94; y: 13 }
                PathLine { x: 3.5; y: 13 - 2.94 }
            }
        }
        Label {
            objectName: "flash_text"
            height: flash.height
            text: "Keyframe added"
            color: Theme.palette.highlight
            text_style: Theme.palette.text_small
            verticalAlignment: Text.AlignVCenter
        }
    }
}
