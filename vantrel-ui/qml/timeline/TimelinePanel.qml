import QtQuick
import Vantrel

// The timeline panel: a rounded frame stacking the toolbar (40 px), the ruler
// row (30 px) and the body, in which a 100-px column of track headers stands,
// 60 px apart, beside the lanes. Headers and lanes share one vertical offset;
// the lanes and the ruler share one horizontal mapping: tick t lies at
// x = scroll_x + zoom × t from the lanes' (and the ruler's) left edge.
//
// The panel turns gesture state (TimelineInteraction, AppState's library drag)
// into ticks and lanes, asks the program's snap helpers for the outcome, shows
// it through the overlays and commits it when the gesture ends. It scrolls by
// wheel and by auto-scroll near the lanes' edges while something is dragged,
// and draws a rubber band on empty lanes.
//
// The per-track rows are separate components, repeated over the tracks model:
// TrackHeaderRow, TrackLaneRow and TrackTransitionsRow each get the row
// (`model`), its lane (`index`) and this panel (`panel`), and place themselves
// at y = (index + 1) × row_pitch; items whose content x range lies outside
// [cull_left, cull_right] need not be drawn. TimelineOverlays draws the drag
// feedback from the `*_shown` conditions and the preview records below.
Rectangle {
    id: root
    objectName: "timeline_panel_frame"
    color: Theme.palette.surface_alt
    radius: Theme.palette.radius_panel
    border.width: 0

    // The colour around the panel (the window's), which its corners show.
    property color backdrop: Theme.palette.surface

    // Geometry
    readonly property real bar_height: Theme.palette.bar_height
    readonly property real minimum_width: toolbar.minimum_width
    readonly property real ruler_height: 30
    readonly property real header_width: 100
    readonly property real column_gap: 60
    readonly property real lanes_x: header_width + column_gap
    readonly property real row_height: Theme.palette.track_height
    readonly property real row_spacing: Theme.palette.lane_gap
    readonly property real row_pitch: row_height + row_spacing
    readonly property real body_height: height - bar_height - ruler_height
    readonly property real lanes_view_width: Math.max(0, width - lanes_x)

    // Content
    readonly property var timeline: Session.project.timeline
    readonly property var tracks: timeline.tracks
    readonly property int track_count: tracks ? tracks.count : 0
    readonly property real zoom: TimelineState.zoom
    // The helpers read the program's projection themselves; reading the record
    // here asks them again with every snapshot.
    readonly property real end_tick: Session.project ? EditorActions.timeline_end() : 0
    readonly property real content_width: TimelineMath.content_width(end_tick, timeline.rate_num,
                                                                     timeline.rate_den, zoom)
    readonly property real rows_height: TimelineMath.rows_height(track_count, row_height, row_spacing)
    readonly property real lanes_content_width: Math.max(content_width, lanes_view_width)
    readonly property real lanes_content_height: Math.max(body_height, rows_height)
    readonly property real min_scroll_x: TimelineMath.min_scroll(lanes_view_width, content_width)
    readonly property real min_scroll_y: TimelineMath.min_scroll(body_height, rows_height)
    readonly property real playhead_content_x: zoom * TimelineState.playhead
    // The stretch of lanes content worth drawing: the view and one view width
    // on either side, moved in half-view steps, so that rows can leave out
    // what lies far off screen without re-deciding on every scrolled pixel.
    readonly property real cull_step: Math.max(lanes_view_width / 2, 1)
    readonly property real cull_left: Math.floor((-TimelineInteraction.scroll_x - lanes_view_width)
                                                 / cull_step) * cull_step
    readonly property real cull_right: cull_left + 3 * lanes_view_width + 2 * cull_step

    // Keeps the view inside the content when the content shrinks or the view
    // grows; the offsets themselves are clamped by whoever writes them.
    onMin_scroll_xChanged: TimelineInteraction.scroll_x =
        TimelineMath.clamp_scroll(TimelineInteraction.scroll_x, min_scroll_x)
    onMin_scroll_yChanged: TimelineInteraction.scroll_y =
        TimelineMath.clamp_scroll(TimelineInteraction.scroll_y, min_scroll_y)
    Binding {
        target: TimelineInteraction
        property: "lanes_width"
        value: root.lanes_view_width
    }

    // Gesture state
    readonly property real snap_threshold: TimelineMath.snap_threshold(zoom, TimelineState.snap_enabled)
    readonly property bool clip_dragging: TimelineInteraction.clip_drag_clip !== ""
    readonly property bool group_dragging: clip_dragging && TimelineInteraction.clip_drag_group
    readonly property bool single_dragging: clip_dragging && !TimelineInteraction.clip_drag_group
    readonly property bool trimming: TimelineInteraction.trim_clip !== ""
    readonly property real drag_delta_ticks: TimelineMath.px_to_ticks(TimelineInteraction.clip_drag_dx, zoom)
    readonly property int drag_target_lane: TimelineMath.drag_target_lane(
        TimelineInteraction.clip_drag_lane, TimelineInteraction.clip_drag_dy, row_height, row_pitch)
    readonly property real trim_delta_ticks: TimelineMath.px_to_ticks(TimelineInteraction.trim_delta, zoom)

    // What the snap helpers answer while nothing of that kind is dragged.
    readonly property var no_move: ({ track_id: "", insert_tick: 0, duration: 0, start: 0,
                                       snap_target: 0, lane: 0, snapped: false, insert: false,
                                       new_track: false, unchanged: true, valid: false, sent: -1 })
    readonly property var no_trim: ({ linked: [], duration: 0, start: 0, ghost_start: 0, snap_target: 0,
                                       snapped: false, unchanged: true, valid: false, blocked: "" })
    readonly property var no_group: ({ ghosts: [], moves: [], delta: 0, lane_offset: 0,
                                        snap_target: 0, snapped: false, unchanged: true,
                                        valid: false })
    readonly property var no_drop: ({ track_id: "", insert_tick: 0, start: 0, snap_target: 0,
                                       lane: 0, snapped: false, insert: false })

    // The gesture's flag is tested first, so nothing is asked of the program
    // while nothing is dragged.
    readonly property var move_preview: single_dragging && Session.project
        ? TimelineSnap.snap_tick(TimelineInteraction.clip_drag_track,
                                 TimelineInteraction.clip_drag_clip, drag_delta_ticks,
                                 drag_target_lane, TimelineState.playhead, snap_threshold,
                                 TimelineState.magnet_enabled)
        : no_move
    readonly property var group_preview: group_dragging && Session.project
        ? TimelineSnap.group_drop_targets(TimelineState.selected_clips,
                                          TimelineInteraction.clip_drag_track,
                                          TimelineInteraction.clip_drag_clip, drag_delta_ticks,
                                          drag_target_lane, TimelineState.playhead, snap_threshold)
        : no_group
    readonly property var trim_preview: trimming && Session.project
        ? TimelineSnap.snap_move(TimelineInteraction.trim_track,
                                 TimelineInteraction.trim_clip, trim_delta_ticks,
                                 TimelineState.playhead, snap_threshold,
                                 TimelineInteraction.trim_from_start,
                                 TimelineState.linkage_enabled, TimelineState.magnet_enabled)
        : no_trim

    // Library drags count only over the lanes: a release over the toolbar,
    // the ruler or the headers drops nothing. The lanes' window position is
    // read afresh whenever a drag starts or its pointer moves.
    function lanes_origin() { return lanes_area.mapToItem(null, 0, 0) }
    readonly property bool library_drag_over: {
        if (!AppState.library_drag_active) return false
        const px = AppState.library_drag_x
        const py = AppState.library_drag_y
        const o = lanes_origin()
        return px >= o.x && px < o.x + lanes_area.width && py >= o.y && py < o.y + lanes_area.height
    }
    readonly property real drop_tick: library_drag_over
        ? TimelineMath.drop_tick(AppState.library_drag_x, lanes_origin().x,
                                 TimelineInteraction.scroll_x, zoom) : 0
    readonly property int drop_lane: library_drag_over
        ? TimelineMath.drop_lane(AppState.library_drag_y, lanes_origin().y,
                                 TimelineInteraction.scroll_y, row_pitch) : 0
    readonly property var drop_target: library_drag_over && Session.project
        ? TimelineSnap.lane_at(AppState.library_drag_duration_ticks, drop_tick, drop_lane,
                               TimelineState.playhead, snap_threshold,
                               AppState.library_drag_track_kind, TimelineState.magnet_enabled)
        : no_drop
    // Where the library drag last was while it lasted: the drop uses it once
    // the drag has ended.
    property bool drop_inside: false
    property var last_drop_target: no_drop
    onLibrary_drag_overChanged: if (AppState.library_drag_active) drop_inside = library_drag_over
    onDrop_targetChanged: if (library_drag_over) last_drop_target = drop_target
    Binding {
        target: AppState
        property: "library_drag_over_timeline"
        value: root.library_drag_over
    }

    // Drag feedback, by the overlay it shows (numbered as the overlays are).
    readonly property bool overlay1_shown: single_dragging && !!move_preview.valid   // move landing box
                                           && !move_preview.new_track && !move_preview.insert
    readonly property bool overlay2_shown: single_dragging && !!move_preview.valid   // new-track line
                                           && !!move_preview.new_track
    readonly property bool overlay3_shown: overlay2_shown                          // new-track landing box
    readonly property bool overlay4_shown: single_dragging && !!move_preview.valid   // move insertion bar
                                           && !!move_preview.insert
    readonly property bool overlay5_shown: library_drag_over && !!drop_target.insert  // drop insertion bar
    readonly property bool overlay6_shown: library_drag_over && !drop_target.insert // drop landing box
    readonly property bool overlay7_shown: library_drag_over && !!drop_target.snapped // drop snap line
    readonly property bool overlay8_shown: single_dragging && !!move_preview.valid   // move snap line
                                           && !!move_preview.snapped
    readonly property bool overlay9_shown: group_dragging && !!group_preview.valid   // group snap line
                                           && !!group_preview.snapped
    readonly property bool overlay10_shown: trimming && !!trim_preview.valid         // trim ghost
    readonly property bool overlay11_shown: trimming && !!trim_preview.valid         // trim snap line
                                            && !!trim_preview.snapped
    readonly property bool overlay12_shown: single_dragging                        // move ghost
    // The move ghost is drawn red where the program would refuse the drop for
    // a linked partner brought along (it runs into a clip, a locked track).
    readonly property bool move_held: single_dragging && !!move_preview.held
                                      && TimelineState.linkage_enabled
    readonly property bool overlay13_shown: TimelineInteraction.marquee_active     // rubber band
    readonly property bool list_layer1_shown: group_dragging && !!group_preview.valid // group landing boxes
    readonly property bool list_layer2_shown: group_dragging                        // group ghosts
    readonly property bool list_layer3_shown: trimming && !!trim_preview.valid        // linked trim rows
    readonly property bool badge1_shown: group_dragging && !!group_preview.valid      // group move badge
    readonly property bool badge2_shown: trimming && !!trim_preview.valid             // trim badge
    readonly property bool badge3_shown: single_dragging && !!move_preview.valid      // move badge
    readonly property bool badge4_shown: library_drag_over                          // drop badge

    // Auto-scroll while a clip, a trim edge or a library item is dragged near
    // an edge of the lanes. Trims scroll only horizontally.
    readonly property bool drag_active: clip_dragging || trimming || library_drag_over
    readonly property bool vertical_autoscroll: clip_dragging || library_drag_over
    readonly property real active_pointer_x: library_drag_over ? AppState.library_drag_x
                                                               : TimelineInteraction.pointer_x
    readonly property real active_pointer_y: library_drag_over ? AppState.library_drag_y
                                                               : TimelineInteraction.pointer_y
    readonly property real autoscroll_speed_x: drag_active
        ? TimelineMath.autoscroll_speed(active_pointer_x, lanes_origin().x, lanes_view_width) : 0
    readonly property real autoscroll_speed_y: drag_active && vertical_autoscroll
        ? TimelineMath.autoscroll_speed(active_pointer_y, lanes_origin().y, body_height) : 0
    readonly property bool autoscroll_running: drag_active
        && (Math.abs(autoscroll_speed_x) >= 1e-6 || Math.abs(autoscroll_speed_y) >= 1e-6)

    // The step applied by one tick; the dragged clip's (or edge's) travel is
    // corrected by it so that the item stays under the pointer while the
    // content moves beneath it.
    function autoscroll_tick() {
        const sx = TimelineInteraction.scroll_x
        const sy = TimelineInteraction.scroll_y
        const step_x = TimelineMath.autoscroll_step(sx, autoscroll_speed_x, min_scroll_x)
        const step_y = TimelineMath.autoscroll_step(sy, autoscroll_speed_y, min_scroll_y)
        TimelineInteraction.scroll_x = sx + step_x
        TimelineInteraction.scroll_y = sy + step_y
        if (clip_dragging) {
            TimelineInteraction.clip_drag_dx -= step_x
            TimelineInteraction.clip_drag_dy -= step_y
        }
        if (trimming) TimelineInteraction.trim_delta -= step_x
    }
    Timer {
        id: autoscroll_timer
        objectName: "autoscroll_timer"
        interval: 16
        repeat: true
        running: root.autoscroll_running
        onTriggered: root.autoscroll_tick()
    }

    // Wheel over the lanes: Ctrl or Meta zooms around the pointer, Shift
    // scrolls sideways, otherwise the larger delta's axis scrolls. A notch
    // counts as 60 px.
    function wheel_pixels(angle, pixels) { return pixels !== 0 ? pixels : angle / 2 }
    function on_wheel(wheel) {
        const dx = wheel_pixels(wheel.angleDelta.x, wheel.pixelDelta.x)
        const dy = wheel_pixels(wheel.angleDelta.y, wheel.pixelDelta.y)
        const sx = TimelineInteraction.scroll_x
        const sy = TimelineInteraction.scroll_y
        if (wheel.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) {
            EditorActions.set_zoom(TimelineMath.wheel_zoom(zoom, dy),
                                   TimelineMath.anchor_under(wheel.x, sx, zoom))
        } else if (wheel.modifiers & Qt.ShiftModifier) {
            TimelineInteraction.scroll_x = TimelineMath.clamp_scroll(sx + dy, min_scroll_x)
        } else if (Math.abs(dx) > Math.abs(dy)) {
            TimelineInteraction.scroll_x = TimelineMath.clamp_scroll(sx + dx, min_scroll_x)
        } else {
            TimelineInteraction.scroll_y = TimelineMath.clamp_scroll(sy + dy, min_scroll_y)
        }
        wheel.accepted = true
    }

    // Rubber band: armed by a press on empty lanes; it starts once the pointer
    // has travelled more than 3 px and then selects what it covers on every
    // move. A click without a band clears the selection.
    property bool marquee_armed: false
    function lanes_pressed(mouse) {
        AppState.request_focus()
        marquee_armed = true
        const cx = mouse.x - TimelineInteraction.scroll_x
        const cy = mouse.y - TimelineInteraction.scroll_y
        TimelineInteraction.marquee_active = false
        TimelineInteraction.marquee_start_x = cx
        TimelineInteraction.marquee_start_y = cy
        TimelineInteraction.marquee_end_x = cx
        TimelineInteraction.marquee_end_y = cy
    }
    function lanes_moved(mouse) {
        if (!marquee_armed) return
        const ti = TimelineInteraction
        ti.marquee_end_x = mouse.x - ti.scroll_x
        ti.marquee_end_y = mouse.y - ti.scroll_y
        if (!ti.marquee_active
                && TimelineMath.marquee_started(ti.marquee_start_x, ti.marquee_start_y,
                                                ti.marquee_end_x, ti.marquee_end_y))
            ti.marquee_active = true
        if (!ti.marquee_active) return
        const first_tick = TimelineMath.px_to_ticks(Math.min(ti.marquee_start_x, ti.marquee_end_x), zoom)
        const last_tick = TimelineMath.px_to_ticks(Math.max(ti.marquee_start_x, ti.marquee_end_x), zoom)
        const first_lane = TimelineMath.lane_at_y(Math.min(ti.marquee_start_y, ti.marquee_end_y), row_pitch)
        const last_lane = TimelineMath.lane_at_y(Math.max(ti.marquee_start_y, ti.marquee_end_y), row_pitch)
        apply_selection(ModelLookup.rows_matching(first_tick, last_tick, first_lane, last_lane,
                                                  TimelineState.linkage_enabled))
    }
    function lanes_released(completed) {
        if (completed && marquee_armed && !TimelineInteraction.marquee_active)
            EditorActions.clear_selection()
        marquee_armed = false
        TimelineInteraction.marquee_active = false
    }
    function apply_selection(s) {
        TimelineState.selected_clips = s.clip_ids ? s.clip_ids : []
        TimelineState.selected_track = s.track_id
        TimelineState.selected_clip = s.clip_id
    }

    // Ends of gestures: a released clip drag moves the clip (or the selection),
    // a released trim trims, a library drag released over the lanes drops.
    // Nothing is sent for an outcome that is invalid or unchanged, except a
    // move or a trim a locked track holds: it goes out as asked, and the
    // program refuses it and says why where the user acted. The gesture
    // state is cleared either way.
    function commit_move() {
        const ti = TimelineInteraction
        if (!ti.clip_drag_group) {
            const p = move_preview
            if (p.valid && !p.unchanged)
                Session.move_clip(ti.clip_drag_clip, p.track_id, p.sent >= 0 ? p.sent : p.start, p.lane, p.insert)
        } else {
            const g = group_preview
            if ((g.valid || g.locked) && !g.unchanged) Session.move_clip_group(g.moves)
            // The ghosts showed it could not land there: said, not dropped silently.
            else if (!g.valid && !g.locked)
                Session.show_passing_notice("Couldn't move the clips: there is no room for them where they were dropped")
        }
        ti.clip_drag_track = ""
        ti.clip_drag_clip = ""
        ti.clip_drag_group = false
        ti.clip_drag_dx = 0
        ti.clip_drag_dy = 0
        ti.clip_drag_commit = false
    }
    function commit_trim() {
        const ti = TimelineInteraction
        const p = trim_preview
        if ((p.valid || p.locked) && !p.unchanged) Session.trim_clip(ti.trim_clip, p.start, p.duration)
        // An edge the pointer pulled that found no room: said, not dropped silently.
        else if (p.valid && !!p.blocked && Math.abs(root.trim_delta_ticks) >= 1)
            Session.show_passing_notice("Couldn't trim the clip: " + p.blocked)
        ti.trim_track = ""
        ti.trim_clip = ""
        ti.trim_delta = 0
        ti.trim_commit = false
    }
    function commit_drop() {
        const d = last_drop_target
        const inside = drop_inside
        last_drop_target = no_drop
        drop_inside = false
        if (!inside) return
        if (AppState.library_drag_generator_key === "")
            Session.drop_media(AppState.library_drag_media_id, d.track_id, d.start, d.lane, d.insert)
        else
            Session.drop_generator(AppState.library_drag_generator_key, d.track_id, d.start,
                                   AppState.library_drag_duration_ticks, d.lane)
    }
    Connections {
        target: TimelineInteraction
        function onClip_drag_commitChanged() { if (TimelineInteraction.clip_drag_commit) root.commit_move() }
        function onTrim_commitChanged() { if (TimelineInteraction.trim_commit) root.commit_trim() }
    }
    Connections {
        target: AppState
        function onLibrary_drag_activeChanged() { if (!AppState.library_drag_active) root.commit_drop() }
    }

    Item {
        id: panel_clip
        objectName: "timeline_panel_clip"
        anchors.fill: parent
        clip: true

        TimelineToolbar {
            id: toolbar
            objectName: "timeline_toolbar"
            x: 0
            y: 0
            width: root.width
            bar_height: root.bar_height
        }

        Item {
            id: ruler_row
            objectName: "ruler_row"
            x: 0
            y: root.bar_height
            width: root.width
            height: root.ruler_height

            Item {
                id: ruler_corner
                x: 0
                width: root.header_width
                height: root.ruler_height
            }
            Item {
                id: ruler_clip
                objectName: "ruler_clip"
                x: root.lanes_x
                width: root.lanes_view_width
                height: root.ruler_height
                clip: true
                TimelineRuler {
                    id: ruler
                    objectName: "timeline_ruler"
                    x: 0
                    y: 0
                    width: root.lanes_view_width
                    height: root.ruler_height
                }
            }
        }

        Item {
            id: body
            objectName: "timeline_body"
            x: 0
            y: root.bar_height + root.ruler_height
            width: root.width
            height: Math.max(0, root.body_height)

            Item {
                id: header_column
                objectName: "header_column"
                x: 0
                width: root.header_width
                height: body.height

                Flickable {
                    id: header_list
                    objectName: "header_list"
                    anchors.fill: parent
                    interactive: true
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    flickableDirection: Flickable.VerticalFlick
                    contentWidth: root.header_width
                    contentHeight: root.lanes_content_height
                    onContentYChanged: {
                        const s = TimelineMath.clamp_scroll(-contentY, root.min_scroll_y)
                        if (s !== TimelineInteraction.scroll_y) TimelineInteraction.scroll_y = s
                    }

                    Repeater {
                        id: header_rows
                        objectName: "header_rows"
                        model: root.tracks
                        delegate: TrackHeaderRow { panel: root }
                    }
                }
                Rectangle {
                    id: column_divider
                    objectName: "column_divider"
                    x: root.header_width - Theme.palette.border_width_thick
                    width: Theme.palette.border_width_thick
                    height: body.height
                    color: Theme.palette.panel_alt
                }
            }

            MouseArea {
                id: lanes_area
                objectName: "lanes_area"
                x: root.lanes_x
                width: root.lanes_view_width
                height: body.height
                acceptedButtons: Qt.LeftButton
                preventStealing: true
                onPressed: (mouse) => root.lanes_pressed(mouse)
                onPositionChanged: (mouse) => root.lanes_moved(mouse)
                onReleased: root.lanes_released(true)
                onCanceled: root.lanes_released(false)
                onWheel: (wheel) => root.on_wheel(wheel)

                Flickable {
                    id: lanes_list
                    objectName: "lanes_list"
                    anchors.fill: parent
                    interactive: false
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    contentWidth: root.lanes_content_width
                    contentHeight: root.lanes_content_height
                    onContentXChanged: {
                        const s = TimelineMath.clamp_scroll(-contentX, root.min_scroll_x)
                        if (s !== TimelineInteraction.scroll_x) TimelineInteraction.scroll_x = s
                    }
                    onContentYChanged: {
                        const s = TimelineMath.clamp_scroll(-contentY, root.min_scroll_y)
                        if (s !== TimelineInteraction.scroll_y) TimelineInteraction.scroll_y = s
                    }

                    Repeater {
                        id: lane_rows
                        objectName: "lane_rows"
                        model: root.tracks
                        delegate: TrackLaneRow { panel: root }
                    }
                    Repeater {
                        id: transition_rows
                        objectName: "transition_rows"
                        model: root.tracks
                        delegate: TrackTransitionsRow { panel: root }
                    }
                    TimelineOverlays {
                        id: overlays
                        objectName: "timeline_overlays"
                        panel: root
                        width: root.lanes_content_width
                        height: root.lanes_content_height
                    }
                    Rectangle {
                        id: lanes_playhead_line
                        objectName: "lanes_playhead"
                        x: root.playhead_content_x
                        y: 0
                        width: 1
                        height: root.lanes_content_height
                        color: "#FFFFFFFF"
                    }
                }
                FadingScrollBar {
                    objectName: "lanes_scroll_x"
                    flickable: lanes_list
                    horizontal: true
                }
                FadingScrollBar {
                    objectName: "lanes_scroll_y"
                    flickable: lanes_list
                }
            }
        }
    }

    // The content is clipped to the panel's rectangle; outside its rounded
    // outline the corners show the colour around the panel, so the rows,
    // lanes and bars that reach them keep to the frame's shape.
    CornerMask {
        objectName: "timeline_panel_corners"
        anchors.fill: parent
        radius: root.radius
        color: root.backdrop
    }

    // The offsets live in TimelineInteraction; both lists follow them.
    function sync_views() {
        const cx = -TimelineInteraction.scroll_x
        const cy = -TimelineInteraction.scroll_y
        if (lanes_list.contentX !== cx) lanes_list.contentX = cx
        if (lanes_list.contentY !== cy) lanes_list.contentY = cy
        if (header_list.contentY !== cy) header_list.contentY = cy
    }
    Connections {
        target: TimelineInteraction
        function onScroll_xChanged() { root.sync_views() }
        function onScroll_yChanged() { root.sync_views() }
    }
    Component.onCompleted: sync_views()
}
