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
                leftPadding: Theme.palette.spacing_tiny
                rightPadding: Theme.palette.spacing_tiny
                // The tabs keep their full names: in a narrow panel the gaps
                // between them close up first (down to the smallest spacing),
                // and only a panel narrower still scrolls the strip.
                readonly property real tabs_width: tab_media.width + tab_audio.width + tab_text.width
                                                   + tab_stickers.width + tab_effects.width
                                                   + tab_transitions.width
                readonly property real room: (strip_view.width - leftPadding - rightPadding - tabs_width) / 5
                spacing: Math.max(Theme.palette.spacing_tiny, Math.min(Theme.palette.spacing_medium, room))
                height: strip_view.height
                LibraryTabButton { id: tab_media; objectName: "tab_media"; label: "Media"; key: "media"; icon: "icons/media.svg" }
                LibraryTabButton { id: tab_audio; objectName: "tab_audio"; label: "Audio"; key: "audio"; icon: "icons/audio.svg" }
                LibraryTabButton { id: tab_text; objectName: "tab_text"; label: "Text"; key: "text"; icon: "icons/text.svg" }
                LibraryTabButton { id: tab_stickers; objectName: "tab_stickers"; label: "Stickers"; key: "stickers"; icon: "icons/stickers.svg" }
                LibraryTabButton { id: tab_effects; objectName: "tab_effects"; label: "Effects"; key: "effects"; icon: "icons/effects.svg" }
                LibraryTabButton { id: tab_transitions; objectName: "tab_transitions"; label: "Transitions"; key: "transitions"; icon: "icons/transitions.svg" }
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
        height: Math.max(0, panel.height - y)

        Item {
            id: category_column
            objectName: "library_category_column"
            width: panel.category_width
            height: content_area.height
            readonly property var sources: ({
                media: [{ id: "local", label: "Local" }, { id: "stock", label: "Stock" },
                        { id: "ai", label: "AI media" }],
                audio: [{ id: "local", label: "Local" }, { id: "sfx", label: "Sound effects" },
                        { id: "stock", label: "Stock music" }, { id: "ai", label: "AI generated" }],
                text: [{ id: "titles", label: "Add text" }],
                stickers: [{ id: "shapes", label: "Shapes" }],
                effects: [{ id: "all", label: "All effects" }],
                transitions: [{ id: "all", label: "All transitions" }],
            })
            Loader {
                objectName: "MediaSourceSwitch"; anchors.fill: parent; active: panel.tab === "media"
                sourceComponent: LibraryFilterColumn {
                    items: category_column.sources.media
                    selected_id: LibraryState.media_source
                    onChip_clicked: (id) => LibraryState.media_source = id
                }
            }
            Loader {
                objectName: "AudioSourceSwitch"; anchors.fill: parent; active: panel.tab === "audio"
                sourceComponent: LibraryFilterColumn {
                    items: category_column.sources.audio
                    selected_id: LibraryState.audio_source
                    onChip_clicked: (id) => LibraryState.audio_source = id
                }
            }
            Loader {
                objectName: "TextCategoryHeader"; anchors.fill: parent; active: panel.tab === "text"
                sourceComponent: LibraryFilterColumn { items: category_column.sources.text; selected_id: "titles" }
            }
            Loader {
                objectName: "StickersCategoryHeader"; anchors.fill: parent; active: panel.tab === "stickers"
                sourceComponent: LibraryFilterColumn { items: category_column.sources.stickers; selected_id: "shapes" }
            }
            Loader {
                objectName: "EffectsCategoryHeader"; anchors.fill: parent; active: panel.tab === "effects"
                sourceComponent: LibraryFilterColumn { items: category_column.sources.effects; selected_id: "all" }
            }
            Loader {
                objectName: "TransitionsCategoryHeader"; anchors.fill: parent; active: panel.tab === "transitions"
                sourceComponent: LibraryFilterColumn { items: category_column.sources.transitions; selected_id: "all" }
            }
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
            clip: true
            readonly property string media: LibraryState.media_source
            readonly property string audio: LibraryState.audio_source
            Loader {
                objectName: "MediaTab"; anchors.fill: parent
                active: panel.tab === "media" && library_body.media === "local"
                sourceComponent: MediaTab {}
            }
            Loader {
                objectName: "StockLibraryCard"; anchors.fill: parent
                active: panel.tab === "media" && library_body.media === "stock"
                sourceComponent: ComingSoonCard {
                    icon: "icons/grid.svg"
                    title: "Stock library"
                    description: "Royalty-free clips and backgrounds, browsable without leaving the editor. Coming soon."
                }
            }
            Loader {
                objectName: "AiMediaCard"; anchors.fill: parent
                active: panel.tab === "media" && library_body.media === "ai"
                sourceComponent: ComingSoonCard {
                    icon: "icons/sparkle.svg"
                    title: "AI media"
                    description: "Generate images and video clips from a prompt, straight into the library. Coming soon."
                }
            }
            Loader {
                objectName: "AudioTab"; anchors.fill: parent
                active: panel.tab === "audio" && library_body.audio === "local"
                sourceComponent: AudioTab {}
            }
            Loader {
                objectName: "SoundEffectsCard"; anchors.fill: parent
                active: panel.tab === "audio" && library_body.audio === "sfx"
                sourceComponent: ComingSoonCard {
                    icon: "icons/waveform.svg"
                    title: "Sound effects"
                    description: "A built-in pack of whooshes, dings, and ambience. Coming soon."
                }
            }
            Loader {
                objectName: "StockMusicCard"; anchors.fill: parent
                active: panel.tab === "audio" && library_body.audio === "stock"
                sourceComponent: ComingSoonCard {
                    icon: "icons/music_notes.svg"
                    title: "Stock music"
                    description: "Royalty-free tracks to score your edit. Coming soon."
                }
            }
            Loader {
                objectName: "AiAudioCard"; anchors.fill: parent
                active: panel.tab === "audio" && library_body.audio === "ai"
                sourceComponent: ComingSoonCard {
                    icon: "icons/sparkle.svg"
                    title: "AI generated"
                    description: "Generate music and voice-overs from a prompt. Coming soon."
                }
            }
            Loader {
                objectName: "TextTab"; anchors.fill: parent; active: panel.tab === "text"
                sourceComponent: TextTab {}
            }
            Loader {
                objectName: "StickersTab"; anchors.fill: parent; active: panel.tab === "stickers"
                sourceComponent: StickersTab {}
            }
            Loader {
                objectName: "EffectsTab"; anchors.fill: parent; active: panel.tab === "effects"
                sourceComponent: EffectsTab {}
            }
            Loader {
                objectName: "TransitionsTab"; anchors.fill: parent; active: panel.tab === "transitions"
                sourceComponent: TransitionsTab {}
            }
        }
    }
}
