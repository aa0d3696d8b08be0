import QtQuick
import QtQuick.Shapes
import Vantrel

// A keyframed volume drawn as its envelope: the row's path (a 1000 x 1000 box,
// 0 at the bottom) stretched over the host as a white line, and a round dot at
// every volume keyframe, centred on its tick and value. The dots are placed
// from the keyframes themselves, so they sit where the keyframes are even
// where the 49-point line passes them by.
Item {
    id: envelope
    property var host
    x: 0
    y: 0
    width: host.clip_width
    height: host.clip_height
    opacity: host.dimmed ? 0.4 : 0.9

    Shape {
        objectName: "volume_line"
        width: envelope.width
        height: envelope.height
        ShapePath {
            strokeWidth: 1.5
            strokeColor: "#FFFFFFFF"
            fillColor: "transparent"
            scale: Qt.size(envelope.width / 1000, envelope.height / 1000)
            PathSvg { path: envelope.host.row.volume_path ? String(envelope.host.row.volume_path) : "" }
        }
    }

    Repeater {
        model: envelope.host.row.volume_keyframes
        // The keyframes arrive as a row model (roles `tick` and `value`) from
        // a snapshot, or as a plain list of records.
        delegate: Rectangle {
            objectName: "volume_dot"
            readonly property var key: model.tick !== undefined ? model : modelData
            x: (Number(key.tick) - envelope.host.base_start) * envelope.host.px_per_tick - 3
            y: (1 - Math.min(1, Math.max(0, Number(key.value) * 0.5))) * envelope.host.clip_height - 3
            width: 6
            height: 6
            radius: 3
            color: Theme.palette.highlight
            border.width: 1
            border.color: "#FFFFFFFF"
        }
    }
}
