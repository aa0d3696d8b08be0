import QtQuick
import Vantrel

// The red "Missing" pill of a media tile whose file is gone. A click asks the
// program for a replacement file; any press on it is kept from the tile.
Rectangle {
    id: badge
    property string media_id
    objectName: "missing_badge"
    width: caption.implicitWidth + 8
    height: caption.implicitHeight + 4
    radius: 3
    // A translucent red, the same in every theme; the word in the theme's
    // text colour.
    color: "#e0c83a3a"

    Label {
        id: caption
        objectName: "missing_caption"
        x: 4
        y: 2
        text: "Missing"
        text_style: Theme.palette.text_label
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        onClicked: (mouse) => {
            if (mouse.button === Qt.LeftButton && badge.media_id !== "")
                Session.relink_media(badge.media_id)
        }
    }
}
