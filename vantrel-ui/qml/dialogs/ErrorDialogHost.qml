import QtQuick
import Vantrel

DialogHost {
    id: host
    objectName: "error_dialog"
    ErrorDialog {
        width: host.width
        height: host.height
    }
}
