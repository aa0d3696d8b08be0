import QtQuick
import Vantrel

// "+  Import": asks the program to open its media import dialog.
Item {
    id: root
    readonly property real button_width: caption.implicitWidth + 2 * Theme.palette.spacing_large
    implicitWidth: button_width + 2 * Theme.palette.spacing_small
    implicitHeight: 42

    Rectangle {
        id: frame
        objectName: "import_button"
        x: Theme.palette.spacing_small
        y: Theme.palette.spacing_small
        width: root.button_width
        height: 26
        radius: Theme.palette.radius_small
        color: touch.containsMouse ? "#14ffffff" : "transparent"
        border.width: 1
        border.color: "#22ffffff"
        Label {
            id: caption
            width: root.button_width
            height: 26
            text: "+  Import"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text_style: Theme.palette.text_label
        }
        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            onClicked: Session.import_media()
        }
    }
}
