import QtQuick
import Vantrel

// The open project's missing media files, each with "Locate…", and "Locate
// folder" for all of them at once. The list scrolls when it does not fit, so
// its last row and the buttons below stay reachable.
Rectangle {
    id: dialog
    objectName: "RelinkMediaDialog"
    color: "#a0000000"

    readonly property var media_rows: Session.project ? Session.project.media : null
    // A missing file still at its path changed rather than moved.
    readonly property bool some_changed: {
        // Read again with every version of the project.
        const version = Session.revision + Session.missing_media_count
        const rows = dialog.media_rows && dialog.media_rows.to_list ? dialog.media_rows.to_list() : []
        for (let i = 0; i < rows.length && version >= 0; ++i) {
            if (rows[i].missing === true && rows[i].missing_why) return true
        }
        return false
    }
    readonly property real inset: Theme.palette.padding_dialog
    readonly property real row_width: 520 - 2 * inset
    // Room around the card inside the dialog.
    readonly property real margin: Theme.palette.padding_dialog
    readonly property real fixed_height: 2 * inset + 3 * Theme.palette.spacing_large + title.implicitHeight
                                         + explanation.implicitHeight + 26
    readonly property real list_height: Math.max(0, Math.min(rows.implicitHeight,
                                                             dialog.height - 2 * margin - fixed_height))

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
        objectName: "relink_card"
        width: 520
        height: dialog.fixed_height + dialog.list_height
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        color: Theme.palette.surface_alt
        border.width: 1
        border.color: "#14ffffff"
        radius: Theme.palette.radius_large

        MouseArea { anchors.fill: parent }

        Column {
            x: dialog.inset
            y: dialog.inset
            width: dialog.row_width
            spacing: Theme.palette.spacing_large
            Label {
                id: title
                objectName: "relink_title"
                text: "Relink missing media"
                text_style: Theme.palette.text_title
            }
            Label {
                id: explanation
                objectName: "relink_explanation"
                width: parent.width
                text: dialog.some_changed
                      ? "Some files in this project changed, moved or were deleted. Clips stay on the timeline; locate each file to restore its preview and playback."
                      : "Some files in this project moved or were deleted. Clips stay on the timeline; locate each file to restore its preview and playback."
                text_style: Theme.palette.text_small
                color: Theme.palette.text_secondary
                wrapMode: Text.WordWrap
            }
            Item {
                objectName: "relink_list"
                width: parent.width
                height: dialog.list_height
                clip: true
                Flickable {
                    id: list_flick
                    objectName: "relink_flick"
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: rows.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.VerticalFlick
                    interactive: contentHeight > height
                    Column {
                        id: rows
                        // The bar lies over the right edge when the list scrolls.
                        width: list_flick.width - (list_flick.interactive ? Theme.palette.scrollbar_width + 4 : 0)
                        Repeater {
                            model: dialog.media_rows
                            RelinkMissingRow {
                                width: rows.width
                                media_id: model.id
                                name: model.name
                                path: model.path
                                missing: model.missing === true
                                reason: model.missing_why ? model.missing_why : ""
                            }
                        }
                    }
                }
                FadingScrollBar {
                    objectName: "relink_scroll_bar"
                    flickable: list_flick
                }
            }
            Item {
                objectName: "relink_buttons"
                width: parent.width
                height: 26
                DialogButton {
                    objectName: "locate_folder"
                    text: "Locate folder"
                    active: Session.missing_media_count > 0
                    onClicked: Session.relink_folder()
                }
                DialogButton {
                    objectName: "relink_later"
                    x: parent.width - width
                    text: "Later"
                    onClicked: AppState.show_relink_dialog = false
                }
            }
        }
    }
}
