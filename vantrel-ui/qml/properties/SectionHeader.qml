import QtQuick
import Vantrel

// The header line of an inspector section: the title at the left and a
// "reset" note at the right. Display only: neither text takes the pointer.
Item {
    id: header
    property string title
    height: 24
    implicitHeight: 24

    Label {
        objectName: "section_title"
        height: header.height
        width: Math.max(0, header.width - reset.width - Theme.palette.spacing_small)
        text: header.title
        color: Theme.palette.text_primary
        text_style: Theme.palette.text_strong
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    Label {
        id: reset
        objectName: "section_reset"
        x: header.width - width
        width: implicitWidth + Theme.palette.spacing_small
        y: (header.height - height) / 2
        text: "reset"
        color: Theme.palette.text_muted
        text_style: Theme.palette.text_small
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
    }
}
