import QtQuick
import Vantrel

// A project is being opened: the notice takes every click, key and turn of
// the wheel until the new project shows. What it draws (a dimmed window, a
// card naming the project and a bar sweeping to and fro, so that the window
// is seen to be alive) comes after a moment, so that a project that opens at
// once does not flash it. It is drawn from plain shapes only, with no shadow
// under its card: the first drawing of a blur on a software renderer holds
// the window for most of a second.
Item {
    id: notice
    objectName: "OpeningNotice"
    property bool shown: false

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }
    Timer {
        interval: 150
        running: true
        onTriggered: notice.shown = true
    }

    Rectangle {
        objectName: "opening_backdrop"
        anchors.fill: parent
        visible: notice.shown
        color: "#a0000000"

        Rectangle {
            id: panel
            objectName: "opening_panel"
            width: 360
            height: column.implicitHeight + 2 * Theme.palette.padding_dialog
            x: (notice.width - width) / 2
            y: (notice.height - height) / 2
            color: Theme.palette.surface_alt
            border.width: 1
            border.color: "#14ffffff"
            radius: Theme.palette.radius_large
            Column {
                id: column
                x: Theme.palette.padding_dialog
                y: Theme.palette.padding_dialog
                width: panel.width - 2 * Theme.palette.padding_dialog
                spacing: Theme.palette.spacing_large
                Label {
                    objectName: "opening_text"
                    width: parent.width
                    elide: Text.ElideMiddle
                    text: "Opening \u201C" + (Session.opening_title !== "" ? Session.opening_title : "Untitled project")
                          + "\u201D\u2026"
                    text_style: Theme.palette.text_title
                }
                Rectangle {
                    objectName: "opening_track"
                    width: parent.width
                    height: 4
                    radius: 2
                    clip: true
                    color: "#14ffffff"
                    Rectangle {
                        id: sweep
                        objectName: "opening_sweep"
                        width: parent.width / 3
                        height: parent.height
                        radius: parent.radius
                        color: Theme.palette.accent
                        SequentialAnimation on x {
                            running: notice.shown
                            loops: Animation.Infinite
                            NumberAnimation { from: 0; to: 2 * sweep.width; duration: 700; easing.type: Easing.InOutQuad }
                            NumberAnimation { from: 2 * sweep.width; to: 0; duration: 700; easing.type: Easing.InOutQuad }
                        }
                    }
                }
            }
        }
    }
}
