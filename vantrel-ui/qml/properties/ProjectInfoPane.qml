import QtQuick
import Vantrel

// What the inspector shows with nothing selected: the open project's name,
// path, media count, timeline, canvas and rate, as label/value rows that
// scroll when the panel is short.
Item {
    id: pane
    property var rows: []

    PanelHeader {
        id: header
        objectName: "ProjectInfoHeader"
        width: pane.width
        height: 50
        title: "Inspector"
    }

    Item {
        id: body
        y: header.height
        width: pane.width
        height: Math.max(0, pane.height - header.height)
        clip: true

        Flickable {
            id: view
            objectName: "ProjectInfoView"
            anchors.fill: parent
            contentWidth: width
            contentHeight: list.height + 2 * Theme.palette.spacing_large
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: list
                x: Theme.palette.spacing_large
                y: Theme.palette.spacing_large
                width: view.width - 2 * Theme.palette.spacing_large
                spacing: Theme.palette.spacing_small

                Repeater {
                    model: pane.rows
                    ProjectInfoRow {
                        required property var modelData
                        width: list.width
                        entry: modelData
                    }
                }
            }
        }
        FadingScrollBar { flickable: view }
    }
}
