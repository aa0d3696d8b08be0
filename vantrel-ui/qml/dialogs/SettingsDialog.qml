import QtQuick
import Vantrel

// The preferences: a rail of four pages and the page shown beside it. The
// pages edit SettingsState (and the theme) directly; every way of closing
// saves first, so an edit that is already live is never left out of the file.
Rectangle {
    id: dialog
    objectName: "SettingsDialog"
    color: "#a0000000"

    property int active_tab: 0
    readonly property var theme_labels: ["Graphite (default)", "Ember", "Dark blue"]
    readonly property var page_names: ["AI provider", "Appearance", "General", "Cache"]
    readonly property real inset: Theme.palette.padding_dialog
    readonly property real row_width: 760 - 2 * inset

    function done() {
        SettingsState.save()
        AppState.show_settings_dialog = false
    }
    function reveal_config() { SettingsState.reveal_config() }

    MouseArea { anchors.fill: parent; objectName: "backdrop_touch" }

    CardShadow {
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        corner_radius: card.radius
    }

    Rectangle {
        id: card
        objectName: "settings_card"
        width: 760
        height: 540
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        color: Theme.palette.surface_alt
        border.width: 1
        border.color: "#14ffffff"
        radius: Theme.palette.radius_large

        MouseArea { anchors.fill: parent }

        Item {
            objectName: "header_row"
            x: dialog.inset
            y: dialog.inset
            width: dialog.row_width
            height: 26
            Label {
                objectName: "settings_title"
                width: parent.width - 26
                height: 26
                text: "Settings"
                text_style: Theme.palette.text_title
                verticalAlignment: Text.AlignVCenter
            }
            DialogCloseButton {
                objectName: "close_button"
                x: parent.width - width
                onClicked: dialog.done()
            }
        }

        Item {
            id: body
            objectName: "body_row"
            x: dialog.inset
            y: dialog.inset + 26 + Theme.palette.spacing_large
            width: dialog.row_width
            height: card.height - 2 * dialog.inset - 2 * 26 - 2 * Theme.palette.spacing_large

            Column {
                objectName: "nav_rail"
                width: 168
                spacing: Theme.palette.spacing_tiny
                Repeater {
                    model: dialog.page_names
                    SettingsNavItem {
                        required property string modelData
                        required property int index
                        objectName: "nav_" + index
                        width: 168
                        text: modelData
                        selected: dialog.active_tab === index
                        onClicked: dialog.active_tab = index
                    }
                }
            }
            Rectangle {
                objectName: "nav_divider"
                x: 168 + Theme.palette.spacing_large
                width: 1
                height: body.height
                color: "#12ffffff"
            }
            Item {
                id: content_area
                objectName: "content_area"
                x: 168 + 1 + 2 * Theme.palette.spacing_large
                width: body.width - x
                height: body.height
                clip: true

                Flickable {
                    id: content_flick
                    objectName: "content_flick"
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: page_loader.height
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.VerticalFlick
                    interactive: contentHeight > height
                    Loader {
                        id: page_loader
                        objectName: "page_loader"
                        // The whole width: the overlay bar covers the page's
                        // rightmost strip while it shows. Another page keeps
                        // the place scrolled to, as far as the page reaches.
                        width: content_area.width
                        height: item ? item.implicitHeight : 0
                        sourceComponent: [ai_page, appearance_page, general_page, cache_page][dialog.active_tab] || null
                    }
                }
                FadingScrollBar {
                    objectName: "content_scroll_bar"
                    flickable: content_flick
                }
            }
        }

        Item {
            objectName: "footer_row"
            x: dialog.inset
            y: card.height - dialog.inset - 26
            width: dialog.row_width
            height: 26
            Label {
                objectName: "config_path"
                width: parent.width - reveal.width - done_button.width - 2 * Theme.palette.spacing_medium
                height: 26
                text: SettingsState.config_path
                mono: true
                text_style: Theme.palette.text_small
                color: Theme.palette.text_muted
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            DialogButton {
                id: reveal
                objectName: "reveal_config"
                x: done_button.x - Theme.palette.spacing_medium - width
                text: "Reveal config"
                onClicked: dialog.reveal_config()
            }
            DialogButton {
                id: done_button
                objectName: "settings_done"
                x: parent.width - width
                text: "Done"
                filled: true
                onClicked: dialog.done()
            }
        }
    }

    Component { id: ai_page; AiProviderPage {} }
    Component { id: appearance_page; AppearancePage { theme_labels: dialog.theme_labels } }
    Component { id: general_page; GeneralPage {} }
    Component { id: cache_page; CachePage {} }
}
