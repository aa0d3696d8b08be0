import QtQuick
import Vantrel

// Confirms removing a media item that clips still use: removing it deletes
// those clips too (one undoable step).
Rectangle {
    id: dialog
    objectName: "RemoveMediaDialog"
    color: "#a0000000"

    readonly property int count: AppState.remove_media_clip_count
    readonly property string clip_count_text: count === 1 ? "1 clip" : count + " clips"
    readonly property string message_text: "\u201C" + AppState.remove_media_name + "\u201D is used by "
        + clip_count_text + " on the timeline. Removing it from the library deletes "
        + (count === 1 ? "that clip" : "those clips") + " too. You can undo this."

    function cancel() { AppState.show_remove_media_dialog = false }
    function confirm() {
        Session.delete_media(AppState.remove_media_id, true)
        AppState.show_remove_media_dialog = false
    }

    MouseArea { anchors.fill: parent; onClicked: dialog.cancel() }

    CardShadow {
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        corner_radius: card.radius
    }

    Rectangle {
        id: card
        objectName: "remove_media_card"
        width: 440
        height: column.implicitHeight + 2 * Theme.palette.padding_dialog
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        color: Theme.palette.surface_alt
        border.width: 1
        border.color: "#14ffffff"
        radius: Theme.palette.radius_large
        MouseArea { anchors.fill: parent }
        Column {
            id: column
            x: Theme.palette.padding_dialog
            y: Theme.palette.padding_dialog
            width: card.width - 2 * Theme.palette.padding_dialog
            spacing: Theme.palette.spacing_large
            Label {
                objectName: "remove_media_title"
                text: "Remove media from project?"
                text_style: Theme.palette.text_title
            }
            Label {
                objectName: "remove_media_message"
                width: parent.width
                text: dialog.message_text
                wrapMode: Text.Wrap
                color: Theme.palette.text_secondary
                text_style: Theme.palette.text_small
            }
            Row {
                anchors.right: parent.right
                spacing: Theme.palette.spacing_small
                DialogButton { objectName: "remove_media_cancel"; text: "Cancel"; onClicked: dialog.cancel() }
                DialogButton { objectName: "remove_media_confirm"; text: "Delete anyway"; danger: true; onClicked: dialog.confirm() }
            }
        }
    }
}
