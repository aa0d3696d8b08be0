import QtQuick
import QtQuick.Layouts
import Vantrel

// One recent project: a tile, the name over the full path, and "Open" while
// the pointer is over the row. A click asks to open the stored path.
Rectangle {
    id: row
    property string name: ""
    property string path: ""
    signal clicked()

    readonly property bool hovered: row_touch.containsMouse
    height: 52
    implicitHeight: 52
    color: hovered ? "#0affffff" : "#00000000"
    radius: Theme.palette.radius_medium
    border.width: 0

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.palette.spacing_small
        anchors.rightMargin: Theme.palette.spacing_medium
        spacing: Theme.palette.spacing_medium

        Item {
            objectName: "icon_cell"
            Layout.preferredWidth: 56
            Layout.minimumWidth: 56
            Layout.maximumWidth: 56
            Layout.fillHeight: true
            Rectangle {
                objectName: "icon_box"
                x: 0
                y: 9
                width: 56
                height: 34
                color: "#ff1c1c1c"
                border.color: "#14ffffff"
                border.width: Theme.palette.border_width
                radius: Theme.palette.radius_small
                Label {
                    objectName: "icon_glyph"
                    anchors.fill: parent
                    text: "\u25B6"
                    color: Theme.palette.text_muted
                    text_style: Theme.palette.text_small
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
            }
        }
        Item {
            objectName: "text_column"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 100000
            Column {
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Label {
                    objectName: "name_label"
                    width: parent.width
                    text: row.name
                    text_style: Theme.palette.text_body
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "path_label"
                    width: parent.width
                    text: row.path
                    text_style: Theme.palette.text_small
                    color: Theme.palette.text_muted
                    elide: Text.ElideRight
                }
            }
        }
        Label {
            id: open_label
            objectName: "open_label"
            Layout.alignment: Qt.AlignVCenter
            text: "Open"
            color: Theme.palette.highlight
            text_style: Theme.palette.text_label
            // Hidden, not removed, so the texts keep their width and elision.
            opacity: row.hovered ? 1.0 : 0.0
        }
    }
    MouseArea {
        id: row_touch
        objectName: "row_touch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
        // The second click of a double click must not open the project again.
        onDoubleClicked: {}
    }
}
