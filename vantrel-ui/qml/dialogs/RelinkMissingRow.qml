import QtQuick
import Vantrel

// One media item of the relink list: its name, its old path and "Locate…".
// An item that is not missing takes no room and draws nothing.
Item {
    id: row
    property string media_id: ""
    property string name: ""
    property string path: ""
    property bool missing: false

    height: missing ? 48 : 0
    visible: missing
    clip: true

    Column {
        y: (48 - height) / 2
        width: row.width - locate.width - Theme.palette.spacing_small
        spacing: 2
        Label {
            objectName: "missing_name"
            width: parent.width
            text: row.name
            text_style: Theme.palette.text_label
            elide: Text.ElideRight
        }
        Label {
            objectName: "missing_path"
            width: parent.width
            text: row.path
            text_style: Theme.palette.text_small
            color: Theme.palette.text_muted
            elide: Text.ElideRight
        }
    }
    DialogButton {
        id: locate
        objectName: "locate_button"
        x: row.width - width
        y: (48 - height) / 2
        text: "Locate\u2026"
        filled: true
        onClicked: Session.relink_media(row.media_id)
    }
}
