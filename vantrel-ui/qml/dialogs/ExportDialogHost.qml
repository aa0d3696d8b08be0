import QtQuick
import Vantrel

DialogHost {
    id: host
    objectName: "export_dialog"
    // Opening shows a cleared job unless an export is running, whose progress
    // the program keeps posting.
    Component.onCompleted: {
        if (!ExportState.running) ExportState.reset_job()
    }
    ExportDialog {
        width: host.width
        height: host.height
    }
}
