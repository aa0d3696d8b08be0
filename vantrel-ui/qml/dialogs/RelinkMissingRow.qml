import QtQuick
import Vantrel

// One media item of the relink list: its name, its old path, what changed in
// a file still at that path, and "Locate…". An item that is not missing
// takes no room and draws nothing.
Item {
    id: row
    property string media_id: ""
    property string name: ""
    property string path: ""
    property bool missing: false
    property string reason: ""
    readonly property real full_height: reason.length > 0 ? 64 : 48

    height: missing ? full_height : 0
    visible: missing
    clip: true

    Column {
        y: (row.full_height - height) / 2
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
        Label {
            objectName: "missing_reason"
            width: parent.width
            visible: row.reason.length > 0
            text: row.reason
            text_style: Theme.palette.text_small
            color: Theme.palette.text_secondary
            elide: Text.ElideRight
        }
    }
    DialogButton {
        id: locate
        objectName: "locate_button"
        x: row.width - width
        y: (row.full_height - height) / 2
        text: "Locate\u2026"
        filled: true
        onClicked: Session.relink_media(row.media_id)
    }
}
