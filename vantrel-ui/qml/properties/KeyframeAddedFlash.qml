import QtQuick
import QtQuick.Shapes
import Vantrel

// The short "Keyframe added" notice in the transform section's header.
Rectangle {
    id: flash
    height: 20
    width: row.implicitWidth + 2 * Theme.palette.spacing_small
    radius: Theme.palette.radius_small
    color: Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.12)

    Row {
        id: row
        x: Theme.palette.spacing_small
        height: flash.height
        spacing: Theme.palette.spacing_tiny
        Shape {
            width: 8
            height: 8
            anchors.verticalCenter: parent.verticalCenter
            ShapePath {
                strokeWidth: -1
                fillColor: Theme.palette.highlight
                startX: 4; startY: 0
                PathLine { x: 8; y: 4 }
                PathLine { x: 4; y: 8 }
                PathLine { x: 0; y: 4 }
                PathLine { x: 4; y: 0 }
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
