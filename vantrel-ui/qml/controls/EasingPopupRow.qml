import QtQuick
import Vantrel

// One easing of the easing menu: highlighted when it is the easing of the
// keyframe at the playhead, lit under the pointer otherwise.
Rectangle {
    id: row
    property string name
    property int index: 0
    property bool current: false
    signal picked(int index)

    height: 26
    radius: Theme.palette.radius_small
    border.width: 0
    color: current ? Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.12)
                   : touch.containsMouse ? "#10ffffff" : "transparent"

    Label {
        x: Theme.palette.spacing_small
        width: Math.max(0, row.width - 2 * Theme.palette.spacing_small)
        height: 26
        text: row.name
        text_style: Theme.palette.text_body
        color: row.current ? Theme.palette.highlight : Theme.palette.text_primary
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        clip: true
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.picked(row.index)
    }
}
