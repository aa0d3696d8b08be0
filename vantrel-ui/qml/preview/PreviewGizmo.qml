import QtQuick
import QtQuick.Shapes
import Vantrel

// The selected clip's transform box on the canvas: its rotated outline, a round
// handle on each corner, the anchor cross and ring, and the rotation handle.
// Handle sizes are fixed in px whatever the zoom; the points come from `gizmo`
// (viewport px), the same record the canvas hit-tests. A clip on a locked
// track shows its outline alone: nothing on it can be moved.
Item {
    id: overlay
    property var gizmo: ({})
    readonly property bool movable: gizmo.locked !== true
    readonly property real x0: Number(gizmo.corner_x0) || 0
    readonly property real y0: Number(gizmo.corner_y0) || 0
    readonly property real x1: Number(gizmo.corner_x1) || 0
    readonly property real y1: Number(gizmo.corner_y1) || 0
    readonly property real x2: Number(gizmo.corner_x2) || 0
    readonly property real y2: Number(gizmo.corner_y2) || 0
    readonly property real x3: Number(gizmo.corner_x3) || 0
    readonly property real y3: Number(gizmo.corner_y3) || 0
    readonly property real ax: Number(gizmo.anchor_x) || 0
    readonly property real ay: Number(gizmo.anchor_y) || 0
    readonly property real rx: Number(gizmo.handle_x) || 0
    readonly property real ry: Number(gizmo.handle_y) || 0

    Shape {
        objectName: "gizmo_outline"
        anchors.fill: parent
        ShapePath {
            strokeColor: "#ffffff"
            strokeWidth: 1.5
            fillColor: "transparent"
            startX: overlay.x0
            startY: overlay.y0
            PathLine { x: overlay.x1; y: overlay.y1 }
            PathLine { x: overlay.x2; y: overlay.y2 }
            PathLine { x: overlay.x3; y: overlay.y3 }
            PathLine { x: overlay.x0; y: overlay.y0 }
        }
    }

    Repeater {
        model: 4
        Rectangle {
            required property int index
            objectName: "gizmo_corner_" + index
            visible: overlay.movable
            readonly property real cx: [overlay.x0, overlay.x1, overlay.x2, overlay.x3][index]
            readonly property real cy: [overlay.y0, overlay.y1, overlay.y2, overlay.y3][index]
            x: cx - 5
            y: cy - 5
            width: 10
            height: 10
            radius: 5
            color: "#ffffff"
            border.width: 1
            border.color: "#66000000"
        }
    }

    Shape {
        objectName: "gizmo_anchor_cross"
        visible: overlay.movable
        anchors.fill: parent
        ShapePath {
            strokeColor: Theme.palette.highlight
            strokeWidth: 1.5
            fillColor: "transparent"
            startX: overlay.ax - 8
            startY: overlay.ay
            PathLine { x: overlay.ax + 8; y: overlay.ay }
            PathMove { x: overlay.ax; y: overlay.ay - 8 }
            PathLine { x: overlay.ax; y: overlay.ay + 8 }
        }
    }

    Rectangle {
        objectName: "gizmo_anchor_ring"
        visible: overlay.movable
        x: overlay.ax - 4
        y: overlay.ay - 4
        width: 8
        height: 8
        radius: 4
        color: "transparent"
        border.width: 1.5
        border.color: Theme.palette.highlight
    }

    Rectangle {
        objectName: "gizmo_rotation_handle"
        visible: overlay.movable
        x: overlay.rx - 6
        y: overlay.ry - 6
        width: 12
        height: 12
        radius: 6
        color: "transparent"
        border.width: 2.5
        border.color: "#ffffff"
    }
}
