import QtQuick
import Vantrel

DialogHost {
    id: host
    objectName: "relink_dialog"
    // Closes by itself once the last missing file has been relinked; a count
    // that is already 0 when the dialog opens does not close it.
    Connections {
        target: Session
        function onMissing_media_countChanged() {
            if (Session.missing_media_count === 0) AppState.show_relink_dialog = false
        }
    }
    RelinkMediaDialog {
        width: host.width
        height: host.height
    }
}
