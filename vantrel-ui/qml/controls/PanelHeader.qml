import QtQuick
import Vantrel

// The title row at the top of a panel.
TopRoundedRect {
    property string title
    height: 40
    color: Theme.palette.border

    Text {
        objectName: "panel_header_title"
        visible: text !== ""
        anchors.left: parent.left
        anchors.leftMargin: Theme.palette.spacing_medium
        anchors.verticalCenter: parent.verticalCenter
        text: parent.title
        color: Theme.palette.text_primary
        font.pixelSize: Theme.palette.text_strong.size
        font.weight: Theme.palette.text_strong.weight
    }
}
