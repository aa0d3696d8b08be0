import QtQuick
import Vantrel

// One keyframe of the speed curve: dragged up or down to change its factor,
// sent when the pointer is released. The drag keeps between 0.1 near the
// curve area's bottom and 4 at its top, so the factor sent is always the one
// the handle shows. Once let go, the handle shows the factor its section last
// sent (`sent_value`, NaN for none) until the keyframe holds it.
Rectangle {
    id: handle
    property var point: ({})
    property int index: 0
    property real area_width: 0
    property bool dragging: false
    property real drag_value: 0
    property real sent_value: NaN
    readonly property real stored_value: isNaN(sent_value) ? Number(point.value) || 0 : sent_value
    readonly property real shown_value: dragging ? drag_value : stored_value
    signal released_at(int index, real value)

    readonly property real min_factor: 0.1
    readonly property real max_factor: 4

    x: area_width * (Number(point.tick) || 0) / 1000 - 6
    y: (1 - Math.min(shown_value, max_factor) / max_factor) * 104 - 6
    width: 12
    height: 12
    radius: 6
    border.width: 2
    border.color: Theme.palette.highlight
    color: dragging ? Theme.palette.highlight : "#ffffffff"

    MouseArea {
        objectName: "speed_point_touch"
        anchors.fill: parent
        cursorShape: Qt.SizeVerCursor
        preventStealing: true
        // Whichever button is let go ends the drag and sends it.
        acceptedButtons: Qt.AllButtons
        onPositionChanged: (mouse) => {
            if (!pressed) return
            // The pointer in the curve area; the handle follows it within the area.
            const p = handle.y + mouse.y
            const v = handle.max_factor * (1 - p / 104)
            handle.drag_value = Math.max(handle.min_factor, Math.min(handle.max_factor, v))
            handle.dragging = true
        }
        onReleased: {
            if (!handle.dragging) return
            handle.dragging = false
            handle.released_at(handle.index, handle.drag_value)
        }
        onCanceled: handle.dragging = false
    }
}
