import QtQuick
import Vantrel

// One track's lane: a band across the lanes content holding one timeline clip
// per clip of the track that lies near the visible part of the lanes (the
// clip being dragged, trimmed or selected stays wherever it is). The clips
// model is updated in place by id, so a new snapshot keeps every clip (and a
// gesture on it) that survives it.
//
// Clips that show no more than their body, tiles, sound fades, name band,
// badges and length are drawn by one layer instead (a timeline has
// thousands). The pointer turns
// such a clip into a timeline clip as it comes over it, so hovering, pressing
// and dragging it work as on any clip; a press that arrives without a hover
// first is handed to the clip made for it, and the gesture goes on through
// the lane.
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

    readonly property int track_kind: Number(lane.track.kind) || 0
    readonly property bool track_enabled: lane.track.enabled === undefined ? true : !!lane.track.enabled
    readonly property color track_color: lane.track.color !== undefined ? lane.track.color : "#FF4A6FA5"
    // The painted clip under the pointer, which gets its timeline clip.
    property string hovered_clip: ""

    ClipWindowModel {
        id: clip_window
        objectName: "clip_window"
        source: lane.track.clips
        scroll_x: TimelineInteraction.scroll_x
        view_width: TimelineInteraction.lanes_width
        zoom: TimelineState.zoom
        pinned: [TimelineInteraction.clip_drag_clip, TimelineInteraction.trim_clip,
                 TimelineState.selected_clip]
        paint_plain: true
        track_kind: lane.track_kind
        whole: TimelineState.selected_clips.concat([lane.hovered_clip])
    }

    // The relinked medium of a painted clip shows its new pictures.
    property int media_epoch: 0
    Connections {
        target: lane.media_rows && lane.media_rows.index_of ? lane.media_rows : null
        ignoreUnknownSignals: true
        function onDataChanged() { lane.media_epoch++ }
        function onRowsInserted() { lane.media_epoch++ }
        function onRowsRemoved() { lane.media_epoch++ }
        function onModelReset() { lane.media_epoch++ }
    }

    PlainClipLayer {
        id: plain_clips
        objectName: "plain_clips"
        anchors.fill: parent
        window: clip_window
        color: lane.track_color
        dimmed: !lane.track_enabled
        clip_height: lane.clip_height
        corner_radius: lane.corner_radius
        backdrop: lane.color
        rate_num: lane.rate_num
        rate_den: lane.rate_den
        revision: StripRenderer.strip_revision
        epoch: lane.media_epoch
        text_color: Theme.palette.text_primary
        highlight: Theme.palette.highlight
    }

    // The pointer over the lane, clip items included (a hover handler sees
    // through the items above it).
    HoverHandler {
        id: lane_hover
        enabled: clip_window.painted_count > 0 || lane.hovered_clip !== ""
        onPointChanged: lane.follow_pointer(point.position.x)
        onHoveredChanged: if (!hovered) lane.hovered_clip = ""
    }
    function follow_pointer(x) {
        if (painted_zone.pressed) return
        lane.hovered_clip = clip_window.painted_at(x) || lane.hovered_clip_kept(x)
    }

    // Under the timeline clips: it takes presses only where no clip item is,
    // so on painted clips (which have none) and in the gaps, which it lets
    // through.
    MouseArea {
        id: painted_zone
        objectName: "painted_zone"
        anchors.fill: parent
        // Held while a press it took lasts: the clip it made may have been
        // the last painted one.
        enabled: (clip_window.painted_count > 0 || held) && !lane.track.locked
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        property bool held: false
        // The clip a press was handed to, and how: 1 move, 2 left trim, 3 right trim.
        property var target: null
        property int mode: 0
        function finish() {
            target = null
            mode = 0
            held = false
        }

        function clip_item(id) {
            for (let i = 0; i < lane_clips.count; ++i) {
                const item = lane_clips.itemAt(i)
                if (item && item.clip_id === id) return item
            }
            return null
        }
        function over_body(mouse) {
            const top = (lane.height - lane.clip_height) / 2
            return mouse.y >= top && mouse.y < top + lane.clip_height
        }
        onPositionChanged: (mouse) => {
            if (!target) return
            if (mode === 1) target.body_moved(mouse, painted_zone)
            else target.trim_moved(painted_zone, mouse)
        }
        onPressed: (mouse) => {
            finish()
            const id = over_body(mouse) ? clip_window.painted_at(mouse.x) : ""
            if (id === "") {
                mouse.accepted = false
                return
            }
            held = true
            lane.hovered_clip = id
            const item = clip_item(id)
            if (!item) {
                held = false
                mouse.accepted = false
                return
            }
            target = item
            const local = mouse.x - item.x
            if (local < item.trim_zone_width) {
                mode = 2
                item.begin_trim(true, painted_zone, mouse)
            } else if (local >= item.right_trim_x) {
                mode = 3
                item.begin_trim(false, painted_zone, mouse)
            } else {
                mode = 1
                item.press_scroll_x = TimelineInteraction.scroll_x
                item.press_scroll_y = TimelineInteraction.scroll_y
                item.body_pressed(mouse, painted_zone)
            }
        }
        onReleased: {
            if (target) {
                if (mode === 1) target.body_released()
                else target.end_trim(true)
            }
            finish()
        }
        onCanceled: {
            if (target) {
                if (mode === 1) { if (target.is_dragged) target.clear_move() }
                else target.end_trim(false)
            }
            finish()
        }
    }
    // The clip made for the pointer stays while the pointer is over it (it is
    // no longer painted, so the painting does not find it).
    function hovered_clip_kept(x) {
        if (hovered_clip === "") return ""
        const item = painted_zone.clip_item(hovered_clip)
        return item && x >= item.x && x < item.x + item.width ? hovered_clip : ""
    }

    Repeater {
        id: lane_clips
        objectName: "lane_clips"
        model: clip_window
        delegate: TimelineClip {
            required property var model
            row: model
            track_id: lane.track.id !== undefined ? String(lane.track.id) : ""
            track_color: lane.track_color
            track_kind: lane.track_kind
            track_enabled: lane.track_enabled
            track_locked: !!lane.track.locked
            track_index: lane.index
            rate_num: lane.rate_num
            rate_den: lane.rate_den
            media_rows: lane.media_rows
            clip_height: lane.clip_height
            track_height: lane.height
            corner_radius: lane.corner_radius
            backdrop: lane.color
        }
    }
}
