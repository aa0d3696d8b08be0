import QtQuick
import Vantrel

// A bar that resizes a panel by dragging. `position` is the size being edited,
// bound to the window's pane size; a drag reports the new size through
// `resized`, which the page writes back to that pane size. "left" grows the
// panel on its left when dragged right, "right" the panel on its right when
// dragged left, "timeline" the panel below when dragged up.
Rectangle {
    id: splitter
    property string kind: "left"
    property real position: 0
    signal resized(real value)
    property real drag_origin: 0
    property real drag_start_position: 0
    readonly property bool vertical_bar: kind !== "timeline"
    readonly property real minimum: vertical_bar ? Theme.palette.side_panel_min_width
                                                 : Theme.palette.timeline_min_height
    readonly property real maximum: vertical_bar ? Theme.palette.side_panel_max_width
                                                 : Theme.palette.timeline_max_height

    color: touch.containsMouse || touch.pressed ? Theme.palette.backdrop_top : Theme.palette.surface

    // The pointer in window coordinates along the splitter's axis.
    function absolute(mouse) {
        const p = touch.mapToItem(null, mouse.x, mouse.y)
        return vertical_bar ? p.x : p.y
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        cursorShape: splitter.vertical_bar ? Qt.SplitHCursor : Qt.SplitVCursor
        onPressed: (mouse) => {
            splitter.drag_start_position = splitter.position
            splitter.drag_origin = splitter.absolute(mouse)
        }
        onPositionChanged: (mouse) => {
            if (!pressed) return
            const delta = splitter.absolute(mouse) - splitter.drag_origin
            // Always from the press point, so a drag past a limit and back
            // resumes where the pointer is; sizes are single precision.
            let next = Math.fround(splitter.kind === "left" ? splitter.drag_start_position + delta
                                                            : splitter.drag_start_position - delta)
            if (next < splitter.minimum) next = splitter.minimum
            if (next > splitter.maximum) next = splitter.maximum
            splitter.resized(next)
        }
    }
}
