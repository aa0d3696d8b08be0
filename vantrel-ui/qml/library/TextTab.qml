import QtQuick
import Vantrel

// The Text tab: the default text preset, dragged onto the timeline.
TileGrid {
    id: grid
    objectName: "text_tab"
    model: [{ key: "text", label: "Default text", round: false, seconds: 3, swatch: "#3a6fc8" }]
    delegate: PresetTile {
        required property var modelData
        required property int index
        objectName: "preset_" + modelData.key
        key: modelData.key
        label: modelData.label
        round: modelData.round
        default_seconds: modelData.seconds
        swatch_color: modelData.swatch
        track_kind: Kinds.Text
        x: grid.tile_x(index)
        y: grid.tile_y(index)
    }
}
