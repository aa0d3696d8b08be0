import QtQuick
import Vantrel

DialogHost {
    objectName: "canvas_dialog"
    // The ratio the dialog opens with: the project's canvas aspect (0 auto,
    // 1 16:9, 2 9:16, 3 1:1, 4 4:5, 5 21:9), read once.
    property int initial_aspect: 0
    Component.onCompleted: initial_aspect = Session.project.timeline.aspect
}
