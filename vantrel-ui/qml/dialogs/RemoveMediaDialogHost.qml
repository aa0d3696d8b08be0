import QtQuick
import Vantrel

DialogHost {
    id: host
    objectName: "remove_media_dialog"
    RemoveMediaDialog {
        width: host.width
        height: host.height
    }
}
