import QtQuick
import QtQuick.Shapes
import Vantrel

// A keyframed volume drawn as its envelope: the row's path (a 1000 x 1000 box,
// 0 at the bottom) stretched over the host.
Shape {
    id: envelope
    property var host
    x: 0
    y: 0
    width: host.clip_width
    height: host.clip_height
    opacity: host.dimmed ? 0.4 : 1.0

    ShapePath {
        strokeWidth: 1.5
        strokeColor: "#FFFFD34D"
        fillColor: "transparent"
        scale: Qt.size(envelope.width / 1000, envelope.height / 1000)
        PathSvg { path: envelope.host.row.volume_path ? String(envelope.host.row.volume_path) : "" }
    }
}
