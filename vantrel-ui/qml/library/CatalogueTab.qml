import QtQuick
import Vantrel

// A catalogue tab (effects or transitions): a one-line hint above a scrolling
// grid of tiles. The hint follows whether a clip is selected.
Item {
    id: tab
    property var catalogue
    property string hint_selected
    property string hint_unselected
    property color swatch_top
    property color swatch_bottom
    signal chosen(string clip_id, string entry_id)
    readonly property string hint_text: TimelineState.selected_clip !== "" ? hint_selected : hint_unselected
    readonly property alias grid: catalogue_grid

    Rectangle {
        id: hint_bar
        objectName: "hint_bar"
        width: tab.width
        height: 34
        color: Theme.palette.border
        Label {
            objectName: "hint_label"
            x: Theme.palette.spacing_medium
            width: Math.max(0, tab.width - 2 * Theme.palette.spacing_medium)
            height: 34
            text: tab.hint_text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            text_style: Theme.palette.text_small
            color: Theme.palette.text_secondary
        }
    }
    TileGrid {
        id: catalogue_grid
        objectName: "catalogue_grid"
        y: hint_bar.height
        width: tab.width
        height: Math.max(0, tab.height - hint_bar.height)
        model: tab.catalogue
        delegate: CatalogueTile {
            required property var model
            required property int index
            objectName: "catalogue_tile_" + entry_id
            entry_id: model.id !== undefined ? String(model.id) : ""
            label: model.label !== undefined ? model.label : ""
            swatch_top: tab.swatch_top
            swatch_bottom: tab.swatch_bottom
            x: catalogue_grid.tile_x(index)
            y: catalogue_grid.tile_y(index)
            onChosen: (clip_id, entry_id) => tab.chosen(clip_id, entry_id)
        }
    }
}
