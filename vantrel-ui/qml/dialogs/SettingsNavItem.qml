import QtQuick
import Vantrel

// One entry of the settings dialog's navigation rail. It does not select
// itself: the dialog binds `selected` to the page it shows.
Rectangle {
    id: item
    property string text: ""
    property bool selected: false
    signal clicked()

    height: 32
    radius: Theme.palette.radius_small
    // The selected look wins over hover.
    color: selected ? Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.14)
         : touch.containsMouse ? "#10ffffff" : "#00000000"
    Label {
        objectName: "nav_caption"
        x: Theme.palette.spacing_medium
        width: item.width - 2 * Theme.palette.spacing_medium
        height: 32
        text: item.text
        text_style: Theme.palette.text_label
        color: item.selected ? Theme.palette.highlight : Theme.palette.text_secondary
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        onClicked: item.clicked()
    }
}
