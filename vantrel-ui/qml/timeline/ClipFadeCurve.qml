import QtQuick
import QtQuick.Shapes
import Vantrel

// A sound fade over an audio clip: the triangle above the linear ramp is
// darkened and the ramp drawn in white, from silence at the clip's edge to
// full level where the fade ends. Follows a fade-handle drag live.
Shape {
    id: curve
    property var host
    property bool fade_out: false

    readonly property real ratio: fade_out ? host.fade_out_ratio : host.fade_in_ratio
    // The ramp's end on the top edge, in a 100 x 100 box stretched over the host.
    readonly property real top_x: fade_out ? 100 - 100 * ratio : 100 * ratio
    readonly property real edge_x: fade_out ? 100 : 0
    readonly property real sx: host.clip_width / 100
    readonly property real sy: host.clip_height / 100

    x: 0
    y: 0
    width: host.clip_width
    height: host.clip_height
    opacity: host.dimmed ? 0.4 : 1.0

    ShapePath {
        objectName: "fade_shade"
        strokeWidth: -1
        fillColor: "#59000000"
        startX: curve.edge_x * curve.sx
        startY: 0
        PathLine { x: curve.top_x * curve.sx; y: 0 }
        PathLine { x: curve.edge_x * curve.sx; y: 100 * curve.sy }
        PathLine { x: curve.edge_x * curve.sx; y: 0 }
    }
    ShapePath {
        objectName: "fade_ramp"
        strokeWidth: 1
        strokeColor: "#FFFFFFFF"
        fillColor: "transparent"
        startX: curve.edge_x * curve.sx
        startY: 100 * curve.sy
        PathLine { x: curve.top_x * curve.sx; y: 0 }
    }
}
