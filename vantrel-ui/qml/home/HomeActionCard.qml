import QtQuick
import QtQuick.Layouts
import Vantrel

// A large start card: an icon tile at the top left, the title and a short
// description at the bottom, the whole card one click target.
Rectangle {
    id: card
    property string title: ""
    property string description: ""
    property bool primary: false
    signal clicked()

    readonly property bool hovered: card_touch.containsMouse
    readonly property real pad: Theme.palette.spacing_large
    readonly property real content_width: width - 2 * pad

    implicitWidth: Math.max(40, title_label.implicitWidth) + 2 * pad
    implicitHeight: 40 + title_label.implicitHeight + description_label.implicitHeight
                    + 3 * Theme.palette.spacing_tiny + 2 * pad
    color: hovered ? Theme.palette.border : Theme.palette.surface_alt
    border.width: Theme.palette.border_width
    radius: Theme.palette.radius_large
    border.color: primary ? (hovered ? Theme.palette.highlight : "#24ffffff")
                          : (hovered ? "#33ffffff" : "#14ffffff")

    ColumnLayout {
        id: column
        x: card.pad
        y: card.pad
        width: card.content_width
        height: card.height - 2 * card.pad
        spacing: Theme.palette.spacing_tiny

        Rectangle {
            id: icon_tile
            objectName: "icon_tile"
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Layout.minimumHeight: 40
            Layout.maximumHeight: 40
            Layout.alignment: Qt.AlignLeft | Qt.AlignTop
            radius: Theme.palette.radius_medium
            border.width: 0
            color: card.primary ? Theme.palette.highlight : "#12ffffff"

            Loader {
                objectName: "plus_host"
                active: card.primary
                anchors.fill: parent
                sourceComponent: Label {
                    objectName: "plus_glyph"
                    text: "+"
                    text_style: ({ size: 24, weight: 600, italic: false })
                    color: Theme.palette.on_accent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            Loader {
                objectName: "folder_host"
                active: !card.primary
                x: 10
                y: 13
                width: 20
                height: 16
                sourceComponent: Item {
                    objectName: "folder_icon"
                    Rectangle { x: 0; y: 0; width: 9; height: 5; radius: 1; color: Theme.palette.text_secondary }
                    Rectangle { x: 0; y: 4; width: 20; height: 12; radius: 2; color: Theme.palette.text_secondary }
                }
            }
        }
        Item {
            objectName: "card_spacer"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        Label {
            id: title_label
            objectName: "title_label"
            Layout.fillWidth: true
            text: card.title
            text_style: Theme.palette.text_title
            wrapMode: Text.NoWrap
            clip: true
        }
        Label {
            id: description_label
            objectName: "description_label"
            Layout.fillWidth: true
            text: card.description
            text_style: Theme.palette.text_small
            color: Theme.palette.text_secondary
            wrapMode: Text.WordWrap
        }
    }
    MouseArea {
        id: card_touch
        objectName: "card_touch"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }
}
