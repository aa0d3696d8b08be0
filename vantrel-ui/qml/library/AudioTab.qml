import QtQuick
import Vantrel

// The Audio tab's local source: "+  Import" above the project's sound files
// as tiles, or a short note while there are none.
Item {
    id: tab
    objectName: "audio_tab"
    property var audio_items: Session.project ? Session.project.audio_media : null
    readonly property bool has_audio: !!audio_items && audio_items.count > 0

    ImportButton { id: header; width: tab.width; height: implicitHeight }
    // The note sits in the middle of the area below the button, 24 px from
    // every edge of it; an area too low for it keeps the note 24 px under
    // the button.
    Column {
        objectName: "audio_empty_state"
        readonly property real area_height: Math.max(0, tab.height - header.height)
        visible: !tab.has_audio
        x: Theme.palette.padding_dialog
        y: header.height + Math.max(Theme.palette.padding_dialog, (area_height - height) / 2)
        width: Math.max(0, tab.width - 2 * Theme.palette.padding_dialog)
        spacing: Theme.palette.spacing_small
        Label {
            width: parent.width
            text: "No audio yet"
            horizontalAlignment: Text.AlignHCenter
            text_style: Theme.palette.text_strong
        }
        Label {
            width: parent.width
            text: "Audio files you import show up here, ready to drag onto the timeline."
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text_style: Theme.palette.text_small
            color: Theme.palette.text_secondary
        }
    }
    TileGrid {
        id: audio_grid
        objectName: "audio_grid"
        visible: tab.has_audio
        y: header.height
        width: tab.width
        height: Math.max(0, tab.height - header.height)
        model: tab.has_audio ? tab.audio_items : null
        delegate: MediaItemCard {
            required property var model
            required property int index
            objectName: "audio_card_" + media_id
            media: model
            x: audio_grid.tile_x(index)
            y: audio_grid.tile_y(index)
        }
    }
}
