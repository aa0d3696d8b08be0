import QtQuick
import Vantrel

DialogHost {
    id: host
    objectName: "canvas_dialog"
    CanvasDialog {
        width: host.width
        height: host.height
    }
}
