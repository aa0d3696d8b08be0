import QtQuick
import QtQuick.Shapes
import Vantrel

// One effect or transition of the catalogue: a gradient swatch with "fx" and
// the name below. Dimmed and inert while no clip is selected; a click adds it
// to the selected clip.
Rectangle {
    id: tile
    property string entry_id
    property string label
    property color swatch_top: "#6c4ac8"
    property color swatch_bottom: "#4d358f"
    readonly property bool enabled_now: TimelineState.selected_clip !== ""
    signal chosen(string clip_id, string entry_id)

    width: 100
    height: 100
    radius: 4
    clip: true
    color: Theme.palette.background
    opacity: enabled_now ? 1.0 : 0.45

    Item {
        x: 8
        y: 8
        width: 84
        height: 62
        // A diagonal gradient from the top-left corner to the bottom-right
        // one, inside a 4-px rounded outline.
        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: 0; y1: 0; x2: 84; y2: 62
                    GradientStop { position: 0; color: tile.swatch_top }
                    GradientStop { position: 1; color: tile.swatch_bottom }
                }
                startX: 4; startY: 0
                PathLine { x: 80; y: 0 }
                PathArc { x: 84; y: 4; radiusX: 4; radiusY: 4 }
                PathLine { x: 84; y: 58 }
                PathArc { x: 80; y: 62; radiusX: 4; radiusY: 4 }
                PathLine { x: 4; y: 62 }
                PathArc { x: 0; y: 58; radiusX: 4; radiusY: 4 }
                PathLine { x: 0; y: 4 }
                PathArc { x: 4; y: 0; radiusX: 4; radiusY: 4 }
            }
        }
        Label {
            anchors.centerIn: parent
            text: "fx"
            color: "#ccffffff"
            text_style: ({ size: 16, weight: 600 })
        }
    }
    // The name strip follows the tile's rounded bottom corners: its shape
    // reaches above the strip by one radius, cut off there, so only the
    // bottom corners are rounded.
    Item {
        objectName: "caption_strip"
        y: 78
        width: 100
        height: 22
        clip: true
        Rectangle {
            y: -tile.radius
            width: parent.width
            height: parent.height + tile.radius
            radius: tile.radius
            color: "#a0000000"
        }
        Label {
            objectName: "catalogue_caption"
            x: 4
            y: (22 - height) / 2
            width: 92
            text: tile.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text_style: Theme.palette.text_label
        }
    }
    Loader {
        anchors.fill: parent
        active: tile.enabled_now
        sourceComponent: MouseArea {
            objectName: "catalogue_click_area"
            onClicked: {
                const clip = TimelineState.selected_clip
                if (clip !== "" && tile.entry_id !== "") tile.chosen(clip, tile.entry_id)
            }
        }
    }
}
