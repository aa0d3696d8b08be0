import QtQuick
import Vantrel

// The small dark read-out that floats over the lanes during a drag or a trim
// (a timecode, a tick offset). It takes the size of its text plus 6 px on the
// sides and 3 px above and below, never wraps or elides, and keeps its colours
// in every theme so that it reads the same over any clip colour.
Rectangle {
    id: badge
    property string text: ""

    width: caption.implicitWidth + 12
    height: caption.implicitHeight + 6
    color: "#D0000000"
    radius: 4

    Label {
        id: caption
        objectName: "badge_caption"
        x: (badge.width - width) / 2
        y: (badge.height - height) / 2
        width: implicitWidth
        height: implicitHeight
        text: badge.text
        color: "#FFFFFFFF"
        text_style: Theme.palette.text_body
    }
}
