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

    x: 0
    y: (index + 1) * panel.row_pitch
    width: panel.lanes_content_width
    height: Theme.palette.track_height
    color: Theme.palette.control

    Repeater {
        model: lane.model.clips
        delegate: Rectangle {
            required property var model
            x: Number(model.start) * TimelineState.zoom
            y: 2.5
            width: Math.max(1, Number(model.duration) * TimelineState.zoom)
            height: Theme.palette.clip_height
            radius: Theme.palette.clip_radius
            color: lane.model.color
            Text {
                x: 6
                y: 4
                width: parent.width - 12
                text: model.name ? String(model.name) : ""
                elide: Text.ElideRight
                color: Theme.palette.text_primary
                font.pixelSize: Theme.palette.text_small.size
            }
        }
    }
}
