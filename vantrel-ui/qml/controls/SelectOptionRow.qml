import QtQuick
import Vantrel

// One option of a select popup: its text is the value it reports. The option
// equal to the dropdown's value (exactly) is marked in the highlight colour.
Rectangle {
    id: row
    objectName: "select_option"
    property string option
    property bool current: false
    signal picked(string option)

    height: 26
    radius: Theme.palette.radius_small
    border.width: 0
    color: current ? Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.12)
                   : touch.containsMouse ? "#10ffffff" : "transparent"

    Label {
        x: Theme.palette.spacing_small
        width: Math.max(0, row.width - 2 * Theme.palette.spacing_small)
        height: 26
        text: row.option
        text_style: Theme.palette.text_body
        color: row.current ? Theme.palette.highlight : Theme.palette.text_primary
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.picked(row.option)
    }
}
