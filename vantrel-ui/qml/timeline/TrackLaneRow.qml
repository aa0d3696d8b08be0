import QtQuick
import Vantrel

// One track's lane: a band across the lanes content holding one timeline clip
// per clip of the track. The clips model is updated in place by id, so a new
// snapshot keeps every clip (and a gesture on it) that survives it.
Rectangle {
    id: lane
    objectName: "track_lane"
    // The TrackRow, its index in the tracks model, and the hosting panel.
    required property var model
    required property int index
    property var panel

    readonly property var track: model
    readonly property real pitch: panel ? panel.row_pitch : Theme.palette.track_height + Theme.palette.lane_gap

    x: 0
    y: (index + 1) * pitch
    width: panel ? panel.lanes_content_width : 0
    height: Theme.palette.track_height
    color: Theme.palette.control

    Repeater {
        objectName: "lane_clips"
        model: lane.track.clips
        delegate: TimelineClip {
            required property var model
            row: model
            track_id: lane.track.id !== undefined ? String(lane.track.id) : ""
            track_color: lane.track.color !== undefined ? lane.track.color : "#FF4A6FA5"
            track_kind: Number(lane.track.kind) || 0
            track_enabled: lane.track.enabled === undefined ? true : !!lane.track.enabled
            track_locked: !!lane.track.locked
            track_index: lane.index
            clip_height: Theme.palette.track_height - 5
            // Clips far outside the view are not drawn (the panel's culling
            // range moves in steps, so this is not re-decided per pixel).
            visible: !lane.panel || lane.panel.cull_right === undefined
                     || (x + width >= lane.panel.cull_left && x <= lane.panel.cull_right)
        }
    }
}
