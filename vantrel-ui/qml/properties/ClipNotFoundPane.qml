import QtQuick
import Vantrel

// Shown while a clip id is selected that the project no longer holds (removed,
// or an undo took it away): it says so until the selection changes.
Item {
    id: pane

    PanelHeader {
        id: header
        width: pane.width
        height: 50
        title: "Inspector"
    }
    Label {
        objectName: "clip_not_found_text"
        x: Theme.palette.spacing_large
        y: header.height + Theme.palette.spacing_large
        width: Math.max(0, pane.width - 2 * Theme.palette.spacing_large)
        text: "Selected clip not found"
        color: Theme.palette.text_muted
        wrapMode: Text.NoWrap
    }
}
