import QtQuick
import Vantrel

// Beat positions inside a clip: a short golden tick near the bottom edge,
// centred on every beat tick the row carries.
Item {
    id: tick_layer
    property var host
    x: 0
    y: 0
    width: host.clip_width
    height: host.clip_height
    opacity: host.dimmed ? 0.4 : 0.95

    Repeater {
        model: tick_layer.host.row.beat_ticks
        delegate: Rectangle {
            objectName: "beat_tick"
            required property var modelData
            x: (Number(modelData) - tick_layer.host.base_start) * tick_layer.host.px_per_tick - 1
            y: tick_layer.host.clip_height - 9
            width: 2
            height: 8
            radius: 1
            color: "#FFFFD34D"
        }
    }
}
