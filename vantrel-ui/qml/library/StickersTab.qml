import QtQuick
import Vantrel

// The Stickers tab: the three shape presets, dragged onto the timeline.
TileGrid {
    id: grid
    objectName: "stickers_tab"
    model: [
        { key: "solid", label: "Solid", round: false, seconds: 5, swatch: "#1e1e1e" },
        { key: "rect", label: "Rectangle", round: false, seconds: 5, swatch: "#e0e0e0" },
        { key: "ellipse", label: "Ellipse", round: true, seconds: 5, swatch: "#e0e0e0" },
    ]
    delegate: PresetTile {
        required property var modelData
        required property int index
        objectName: "preset_" + modelData.key
        key: modelData.key
        label: modelData.label
        round: modelData.round
        default_seconds: modelData.seconds
        swatch_color: modelData.swatch
        track_kind: Kinds.Sticker
        x: grid.tile_x(index)
        y: grid.tile_y(index)
    }
}
