import QtQuick
import Vantrel

// One track's lane: a band across the lanes content holding the track's clips.
// Stand-in drawing each clip as a plain box with its name, until the timeline
// clip component takes its place.
Rectangle {
    id: lane
    required property var model
    required property int index
    property var panel
    readonly property color track_color: model.color
    readonly property real zoom: TimelineState.zoom
    readonly property real cull_left: panel ? panel.cull_left : 0
    readonly property real cull_right: panel ? panel.cull_right : 0

    x: 0
    y: (index + 1) * (panel ? panel.row_pitch : 68)
    width: panel ? panel.lanes_content_width : 0
    height: Theme.palette.track_height
    color: Theme.palette.control

    Repeater {
        model: lane.model.clips
        delegate: Rectangle {
            id: box
            required property int start
            required property int duration
            required property string name
            x: start * lane.zoom
            y: 2.5
            width: Math.max(1, duration * lane.zoom)
            height: Theme.palette.clip_height
            visible: x + width >= lane.cull_left && x <= lane.cull_right
            radius: Theme.palette.clip_radius
            color: lane.track_color
            Label {
                visible: box.visible && box.width > 24
                x: 6
                y: 4
                width: box.width - 12
                text: box.name
                elide: Text.ElideRight
                color: Theme.palette.text_primary
                text_style: Theme.palette.text_small
            }
        }
    }
}
