import QtQuick
import Vantrel

// One track's transitions, laid over its lane: one block per transition whose
// left clip is on this track, centred on the cut.
Item {
    id: layer
    required property var model
    required property int index
    property var panel

    x: 0
    y: (index + 1) * panel.row_pitch
    width: panel.lanes_content_width
    height: Theme.palette.track_height - 5

    Repeater {
        model: layer.model.transitions
        delegate: TransitionItem {
            visible: !layer.panel || (x + width >= layer.panel.cull_left && x <= layer.panel.cull_right)
        }
    }
}
