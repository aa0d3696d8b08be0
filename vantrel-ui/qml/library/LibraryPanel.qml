import QtQuick
import Vantrel

// The library panel: a tab strip of its six sections, and below it a category
// column and the body of the selected section. The views of each section are
// hosted here and exist only while their section (and source) is selected.
PanelFrame {
    id: panel
    readonly property real strip_height: 52
    readonly property real category_width: 112
    readonly property string tab: LibraryState.active_tab

    TopRoundedRect {
        id: strip
        objectName: "library_tab_strip"
        width: panel.width
        height: panel.strip_height
        color: Theme.palette.border
        clip: true

        Flickable {
            id: strip_view
            anchors.fill: parent
            contentWidth: tabs_row.implicitWidth
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: true

            Row {
                id: tabs_row
                objectName: "library_tabs_row"
                height: strip_view.height
                LibraryTabButton { label: "Media"; key: "media"; icon: "icons/media.svg" }
                LibraryTabButton { label: "Audio"; key: "audio"; icon: "icons/audio.svg" }
                LibraryTabButton { label: "Text"; key: "text"; icon: "icons/text.svg" }
                LibraryTabButton { label: "Stickers"; key: "stickers"; icon: "icons/stickers.svg" }
                LibraryTabButton { label: "Effects"; key: "effects"; icon: "icons/effects.svg" }
                LibraryTabButton { label: "Transitions"; key: "transitions"; icon: "icons/transitions.svg" }
            }
        }

        FadingScrollBar {
            objectName: "library_tab_scroll_bar"
            flickable: strip_view
            horizontal: true
        }
    }

    Rectangle {
        id: strip_divider
        y: strip.height
        width: panel.width
        height: Theme.palette.border_width
        color: Theme.palette.panel_alt
    }

    Item {
        id: content_area
        y: strip_divider.y + strip_divider.height
        width: panel.width
        height: panel.height - y

        Item {
            id: category_column
            objectName: "library_category_column"
            width: panel.category_width
            height: content_area.height
            Loader { objectName: "MediaSourceSwitch"; anchors.fill: parent; active: panel.tab === "media" }
            Loader { objectName: "AudioSourceSwitch"; anchors.fill: parent; active: panel.tab === "audio" }
            Loader { objectName: "TextCategoryHeader"; anchors.fill: parent; active: panel.tab === "text" }
            Loader { objectName: "StickersCategoryHeader"; anchors.fill: parent; active: panel.tab === "stickers" }
            Loader { objectName: "EffectsCategoryHeader"; anchors.fill: parent; active: panel.tab === "effects" }
            Loader { objectName: "TransitionsCategoryHeader"; anchors.fill: parent; active: panel.tab === "transitions" }
        }
        Rectangle {
            id: content_divider
            x: category_column.width
            width: Theme.palette.border_width
            height: content_area.height
            color: Theme.palette.panel_alt
        }
        Item {
            id: library_body
            objectName: "library_body"
            x: content_divider.x + content_divider.width
            width: Math.max(0, content_area.width - x)
            height: content_area.height
            readonly property string media: LibraryState.media_source
            readonly property string audio: LibraryState.audio_source
            Loader { objectName: "MediaTab"; anchors.fill: parent; active: panel.tab === "media" && library_body.media === "local" }
            Loader { objectName: "StockLibraryCard"; anchors.fill: parent; active: panel.tab === "media" && library_body.media === "stock" }
            Loader { objectName: "AiMediaCard"; anchors.fill: parent; active: panel.tab === "media" && library_body.media === "ai" }
            Loader { objectName: "AudioTab"; anchors.fill: parent; active: panel.tab === "audio" && library_body.audio === "local" }
            Loader { objectName: "SoundEffectsCard"; anchors.fill: parent; active: panel.tab === "audio" && library_body.audio === "sfx" }
            Loader { objectName: "StockMusicCard"; anchors.fill: parent; active: panel.tab === "audio" && library_body.audio === "stock" }
            Loader { objectName: "AiAudioCard"; anchors.fill: parent; active: panel.tab === "audio" && library_body.audio === "ai" }
            Loader { objectName: "TextTab"; anchors.fill: parent; active: panel.tab === "text" }
            Loader { objectName: "StickersTab"; anchors.fill: parent; active: panel.tab === "stickers" }
            Loader { objectName: "EffectsTab"; anchors.fill: parent; active: panel.tab === "effects" }
            Loader { objectName: "TransitionsTab"; anchors.fill: parent; active: panel.tab === "transitions" }
        }
    }
}
