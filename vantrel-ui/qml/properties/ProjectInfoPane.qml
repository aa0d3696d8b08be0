import QtQuick
import Vantrel

// What the inspector shows with nothing selected: the open project's name,
// path, media count, timeline, canvas and rate, as label/value rows that
// scroll when the panel is short, over a footer bar with a "Modify" button
// that opens the canvas settings, as File > "Canvas Settings…" does. The
// button takes no focus.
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
        height: Math.max(0, pane.height - header.height - footer.height)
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
                spacing: Theme.palette.spacing_huge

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

    Rectangle {
        id: footer
        objectName: "ProjectInfoFooter"
        y: Math.max(header.height, pane.height - height)
        width: pane.width
        height: 40
        color: Theme.palette.border

        Rectangle {
            objectName: "modify_button"
            x: footer.width - Theme.palette.spacing_medium - width
            y: Theme.palette.spacing_medium
            width: 70
            height: 20
            radius: 5
            color: "#FF666666"
            Label {
                objectName: "modify_label"
                x: (parent.width - width) / 2
                y: (parent.height - height) / 2
                text: "Modify"
                text_style: null
                color: WidgetPalette.foreground
            }
            MouseArea {
                objectName: "modify_area"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: AppState.show_canvas_dialog = true
            }
        }
    }
}
