import QtQuick
import Vantrel

// The centre guides of a move drag: a line through the canvas centre on each
// axis the moved clip has snapped to. Drawn over the picture, under the gizmo.
Item {
    id: guides
    required property Item panel
    anchors.fill: parent
    // An invalid update carries no snap flags, so it hides the lines too.
    readonly property bool live: panel.drag_changed
    readonly property var result: panel.drag_result

    Rectangle {
        objectName: "preview_guide_vertical"
        visible: guides.live && guides.result.snapped_x === true
        x: Number(guides.result.guide_x) - 0.5
        y: 0
        width: 1
        height: guides.height
        color: "#3d8bff"
    }
    Rectangle {
        objectName: "preview_guide_horizontal"
        visible: guides.live && guides.result.snapped_y === true
        x: 0
        y: Number(guides.result.guide_y) - 0.5
        width: guides.width
        height: 1
        color: "#3d8bff"
    }
}
