import QtQuick
import Vantrel

// Beat positions inside a clip: a thin light tick from the bottom edge at
// every beat tick the row carries.
Item {
    id: key_layer
    property var host
    x: 0
    y: 0
    width: host.clip_width
    height: host.clip_height
    opacity: host.dimmed ? 0.4 : 1.0

    Repeater {
        model: key_layer.host.row.beat_ticks
        delegate: Rectangle {
            objectName: "beat_tick"
            required property var modelData
            x: (Number(modelData) - key_layer.host.base_start) * key_layer.host.px_per_tick
            y: key_layer.height - height
            width: 1
            height: key_layer.height * 0.3
            color: "#B3FFFFFF"
        }
    }
}
