import QtQuick
import Vantrel

// Placeholder for a content source that is not there yet: a faint round badge
// with a tinted icon, a title and a wrapped description, centred. It takes no
// input at all.
Item {
    id: card
    property url icon
    property string title
    property string description

    Column {
        id: block
        x: Theme.palette.padding_dialog
        width: Math.max(0, card.width - 2 * Theme.palette.padding_dialog)
        y: Math.max(Theme.palette.padding_dialog, (card.height - height) / 2)
        spacing: Theme.palette.spacing_small
        Item {
            width: block.width
            height: 56
            Rectangle {
                objectName: "coming_soon_badge"
                x: (parent.width - 56) / 2
                width: 56
                height: 56
                radius: 28
                color: "#0affffff"
                TintedIcon {
                    x: 17
                    y: 17
                    width: 22
                    height: 22
                    source: card.icon
                    color: Theme.palette.text_muted
                }
            }
        }
        Item { width: block.width; height: Theme.palette.spacing_tiny }
        Label {
            objectName: "coming_soon_title"
            width: block.width
            text: card.title
            horizontalAlignment: Text.AlignHCenter
            text_style: Theme.palette.text_strong
        }
        Label {
            objectName: "coming_soon_description"
            width: block.width
            text: card.description
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text_style: Theme.palette.text_small
            color: Theme.palette.text_secondary
        }
    }
}
