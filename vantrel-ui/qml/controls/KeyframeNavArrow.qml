import QtQuick
import QtQuick.Shapes
import Vantrel

// One arrow of the keyframe strip: moves the playhead to the neighbouring
// keyframe. Disabled (dim, inert) while there is no keyframe on its side.
Rectangle {
    id: arrow
    property bool points_right: false
    property real target_tick: -1
    readonly property bool live: target_tick >= 0
    signal jump(real tick)

    width: 14
    radius: Theme.palette.radius_small
    border.width: 0
    color: touch.containsMouse && live ? "#14ffffff" : "transparent"

    Shape {
        x: 4
        y: (arrow.height - 8) / 2
        width: 6
        height: 8
        ShapePath {
            strokeWidth: -1
            fillColor: arrow.live ? Theme.palette.text_secondary : "#24ffffff"
            startX: arrow.points_right ? 0 : 6; startY: 0
            PathLine { x: arrow.points_right ? 0 : 6; y: 8 }
            PathLine { x: arrow.points_right ? 6 : 0; y: 4 }
            PathLine { x: arrow.points_right ? 0 : 6; y: 0 }
        }
    }
    MouseArea {
        id: touch
        objectName: "arrow_touch"
        anchors.fill: parent
        enabled: arrow.live
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            arrow.jump(arrow.target_tick)
            AppState.request_focus()
        }
    }
}
