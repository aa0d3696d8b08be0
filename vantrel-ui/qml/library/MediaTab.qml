import QtQuick
import Vantrel

// The Media tab: "+  Import" above a scrolling grid of the project's media.
Item {
    id: tab
    objectName: "media_tab"
    property var media_items: Session.project ? Session.project.media : null
    readonly property alias grid: media_grid

    ImportButton { id: header; width: tab.width; height: implicitHeight }
    TileGrid {
        id: media_grid
        objectName: "media_grid"
        y: header.height
        width: tab.width
        height: Math.max(0, tab.height - header.height)
        model: tab.media_items
        delegate: MediaItemCard {
            required property var model
            required property int index
            objectName: "media_card_" + media_id
            media: model
            x: media_grid.tile_x(index)
            y: media_grid.tile_y(index)
        }
    }
}
