import QtQuick
import Vantrel

// The fixed caption at the left end of an inspector row naming the control to
// its right. Text only: it takes no input.
Item {
    property alias text: chip_label.text
    width: 96
    height: 28
    clip: true

    Label {
        id: chip_label
        objectName: "chip_label"
        anchors.fill: parent
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.NoWrap
        elide: Text.ElideNone
        color: Theme.palette.text_secondary
        text_style: Theme.palette.text_label
    }
}
