import QtQuick
import Vantrel

// One track's lane: a band across the lanes content holding one timeline clip
// per clip of the track that lies near the visible part of the lanes (the
// clip being dragged, trimmed or selected stays wherever it is). The clips
// model is updated in place by id, so a new snapshot keeps every clip (and a
// gesture on it) that survives it.
Rectangle {
    id: lane
    objectName: "track_lane"
    // The TrackRow, its index in the tracks model, and the hosting panel.
    required property var model
    required property int index
    property var panel

    readonly property var track: model
    readonly property int rate_num: Session.project.timeline.rate_num
    readonly property int rate_den: Session.project.timeline.rate_den
    readonly property var media_rows: Session.project.media
    readonly property real clip_height: Theme.palette.track_height - 5
    readonly property real corner_radius: Theme.palette.clip_radius
    readonly property real pitch: panel ? panel.row_pitch : Theme.palette.track_height + Theme.palette.lane_gap

    x: 0
    y: (index + 1) * pitch
    width: panel ? panel.lanes_content_width : 0
    height: Theme.palette.track_height
    color: Theme.palette.control

    ClipWindowModel {
        id: clip_window
        objectName: "clip_window"
        source: lane.track.clips
        scroll_x: TimelineInteraction.scroll_x
        view_width: TimelineInteraction.lanes_width
        zoom: TimelineState.zoom
        pinned: [TimelineInteraction.clip_drag_clip, TimelineInteraction.trim_clip,
                 TimelineState.selected_clip]
    }

    Repeater {
        objectName: "lane_clips"
        model: clip_window
        delegate: TimelineClip {
            required property var model
            row: model
            track_id: lane.track.id !== undefined ? String(lane.track.id) : ""
            track_color: lane.track.color !== undefined ? lane.track.color : "#FF4A6FA5"
            track_kind: Number(lane.track.kind) || 0
            track_enabled: lane.track.enabled === undefined ? true : !!lane.track.enabled
            track_locked: !!lane.track.locked
            track_index: lane.index
            rate_num: lane.rate_num
            rate_den: lane.rate_den
            media_rows: lane.media_rows
            clip_height: lane.clip_height
            track_height: lane.height
            corner_radius: lane.corner_radius
        }
    }
}
