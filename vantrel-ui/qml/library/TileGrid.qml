import QtQuick
import Vantrel

// The scrolled grid of 100-px tiles shared by the library tabs: as many
// columns as fit the width, 10-px padding and gaps, one delegate per row of
// `model`. Delegates read their place from `tile_x(index)` and `tile_y(index)`.
PanelScrollView {
    id: grid
    property var model
    property alias delegate: tiles.delegate
    property int count: tiles.count
    readonly property real grid_padding: Theme.palette.spacing_medium
    readonly property real grid_gap: Theme.palette.spacing_medium
    readonly property int columns: LibraryLayout.columns(width, grid_gap)
    readonly property int rows: LibraryLayout.rows(count, columns)

    content_width: LibraryLayout.content_length(columns, grid_gap, grid_padding)
    content_height: LibraryLayout.content_length(rows, grid_gap, grid_padding)

    function tile_x(index) { return LibraryLayout.tile_position(index, columns, grid_padding, grid_gap).x }
    function tile_y(index) { return LibraryLayout.tile_position(index, columns, grid_padding, grid_gap).y }

    Repeater { id: tiles; model: grid.model }
}
