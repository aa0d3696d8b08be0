import QtQuick
import Vantrel

// One entry of a library tab's source or category column. It never selects
// itself: the host feeds the chosen id back as `selected`.
Rectangle {
    id: chip
    property string label
    property bool selected: false
    signal clicked()

    height: 30
    radius: Theme.palette.radius_small
    color: selected ? "#14ffffff" : (touch.containsMouse ? "#0affffff" : "transparent")

    Label {
        objectName: "chip_caption"
        x: Theme.palette.spacing_small
        width: chip.width - 2 * Theme.palette.spacing_small
        height: chip.height
        text: chip.label
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text_style: Theme.palette.text_label
        color: chip.selected ? Theme.palette.highlight
             : touch.containsMouse ? Theme.palette.text_primary : Theme.palette.text_secondary
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        onClicked: chip.clicked()
    }
}
