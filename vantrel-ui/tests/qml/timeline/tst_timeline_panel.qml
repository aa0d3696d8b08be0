import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The timeline panel: its bands and columns, the scroll bounds, the wheel,
// auto-scroll that carries what is dragged, the rubber band, drag previews and
// what a finished gesture sends, and which drag feedback shows when.
TestCase {
    id: test
    name: "TimelinePanel"
    when: windowShown
    visible: true
    width: 1000
    height: 420

    Component {
        id: panel_component
        TimelinePanel { width: 1000; height: 400 }
    }
    property var panel: null

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function track(id, clips) {
        return { id: id, name: "Track " + id, color: "#FF4A6FA5", kind: 0, enabled: true,
                 locked: false, muted: false, duck_source: false, clips: clips || [],
                 transitions: [] }
    }
    // Every clip is timed at the timeline's 30 fps.
    function project(tracks) {
        for (const t of tracks) {
            t.clips = t.clips.map(c => Object.assign({ start_rate_num: 30, start_rate_den: 1,
                                                       duration_rate_num: 30, duration_rate_den: 1 }, c))
        }
        return { timeline: { rate_num: 30, rate_den: 1, tracks: tracks, markers: [] } }
    }
    // Clip 10 over ticks 0 .. 300; with `end`, a last clip on track 3 makes
    // the timeline end there instead.
    function three_tracks(end) {
        return project([track("1", [{ id: "10", name: "A", start: 0, duration: 300 }]),
                        track("2"),
                        track("3", end ? [{ id: "20", name: "Z", start: end - 1000, duration: 1000 }] : [])])
    }
    // Clip 10 on track 1 and clip 11 on track 2; track 3, the last video
    // track, is the main track and empty.
    function two_clips() {
        return project([track("1", [{ id: "10", name: "A", start: 0, duration: 300 }]),
                        track("2", [{ id: "11", name: "B", start: 400, duration: 60 }]), track("3")])
    }
    function lanes() { return find(panel, "lanes_area") }
    function window_of(item, x, y) { return item.mapToItem(null, x, y) }

    function init() {
        Probe.fresh_globals()
        TimelineState.zoom = 3
        TimelineState.playhead = 0
        TimelineState.snap_enabled = true
        TimelineState.magnet_enabled = true
        TimelineState.linkage_enabled = true
        TimelineState.selected_clip = ""
        TimelineState.selected_track = ""
        TimelineState.selected_clips = []
        const ti = TimelineInteraction
        ti.scroll_x = 0; ti.scroll_y = 0
        ti.clip_drag_clip = ""; ti.clip_drag_track = ""; ti.clip_drag_group = false
        ti.clip_drag_dx = 0; ti.clip_drag_dy = 0; ti.clip_drag_lane = 0; ti.clip_drag_commit = false
        ti.trim_clip = ""; ti.trim_track = ""; ti.trim_delta = 0; ti.trim_commit = false
        ti.marquee_active = false
        AppState.library_drag_active = false
        AppState.library_drag_generator_key = ""
        AppState.library_drag_media_id = ""
        Probe.apply_project(three_tracks())
        panel = createTemporaryObject(panel_component, test)
        wait(0)
        Probe.clear()
    }

    function test_bands_and_columns() {
        const at = (name) => find(panel, name).mapToItem(panel, 0, 0)
        compare(at("timeline_toolbar").y, 0)
        compare(at("ruler_row").y, 40)
        compare(at("timeline_body").y, 70)
        compare(find(panel, "timeline_body").height, 330)
        compare(at("timeline_ruler").x, 160)
        compare(find(panel, "timeline_ruler").width, 840)
        compare(at("lanes_area").x, 160)
        compare(lanes().width, 840)
        compare(at("column_divider").x, 98)
        compare(find(panel, "column_divider").width, 2)
        compare(TimelineInteraction.lanes_width, 840)
    }

    function test_track_rows_stand_level_in_both_columns() {
        const rows = find(panel, "lane_rows")
        const headers = find(panel, "header_rows")
        compare(rows.count, 3)
        compare(headers.count, 3)
        for (let i = 0; i < 3; ++i) {
            compare(rows.itemAt(i).y, (i + 1) * 68)
            compare(rows.itemAt(i).height, 60)
            compare(headers.itemAt(i).y, (i + 1) * 68)
        }
        // A new snapshot updates the rows in place.
        const first = rows.itemAt(0)
        Probe.apply_project(project([track("1", [{ id: "10", name: "B", start: 0, duration: 300 }]),
                                     track("2"), track("3")]))
        verify(rows.itemAt(0) === first)
    }

    function test_content_size_and_scroll_bounds() {
        // 300 ticks + 5 s at 30 fps, at zoom 3.
        compare(panel.content_width, 3 * 450)
        compare(panel.min_scroll_x, 840 - 1350)
        compare(panel.rows_height, 4 * 60 + 3 * 8)
        compare(panel.min_scroll_y, 0)                   // 264 fit in the 330-px body
        Probe.apply_project(project([]))
        compare(panel.content_width, 450)
        compare(panel.min_scroll_x, 0)
        compare(panel.rows_height, 60)
    }

    function test_shrinking_content_pulls_the_view_back() {
        TimelineInteraction.scroll_x = -500
        Probe.apply_project(project([]))
        compare(TimelineInteraction.scroll_x, 0)
        // Many tracks: the vertical bound follows, and scrolling the headers
        // scrolls the lanes.
        const many = []
        for (let i = 0; i < 8; ++i) many.push(track(String(i + 1)))
        Probe.apply_project(project(many))
        compare(panel.min_scroll_y, 330 - (9 * 60 + 8 * 8))
        TimelineInteraction.scroll_y = -100
        compare(find(panel, "lanes_list").contentY, 100)
        compare(find(panel, "header_list").contentY, 100)
        Probe.apply_project(project([]))
        compare(TimelineInteraction.scroll_y, 0)
    }

    function test_wheel_data() {
        return [
            { tag: "vertical scrolls the tracks", dx: 0, dy: -120, mods: Qt.NoModifier, sx: 0, sy: -60, zoom: 3, tracks: 6 },
            { tag: "vertical stops at the last track", dx: 0, dy: -360, mods: Qt.NoModifier, sx: 0, sy: -138, zoom: 3, tracks: 6 },
            { tag: "horizontal delta scrolls sideways", dx: -120, dy: 0, mods: Qt.NoModifier, sx: -60, sy: 0, zoom: 3 },
            { tag: "ties scroll vertically", dx: -120, dy: -120, mods: Qt.NoModifier, sx: 0, sy: 0, zoom: 3 },
            { tag: "shift scrolls sideways by the vertical delta", dx: 0, dy: -120, mods: Qt.ShiftModifier, sx: -60, sy: 0, zoom: 3 },
            { tag: "shift ignores a horizontal delta", dx: -120, dy: 0, mods: Qt.ShiftModifier, sx: 0, sy: 0, zoom: 3 },
            { tag: "never past the start", dx: 120, dy: 0, mods: Qt.NoModifier, sx: 0, sy: 0, zoom: 3 },
        ]
    }
    function test_wheel(data) {
        if (data.tracks) {
            const many = []
            for (let i = 0; i < data.tracks; ++i) many.push(track(String(i + 1)))
            Probe.apply_project(project(many))
        }
        mouseWheel(lanes(), 200, 100, data.dx, data.dy, Qt.NoButton, data.mods)
        compare(TimelineInteraction.scroll_x, data.sx)
        compare(TimelineInteraction.scroll_y, data.sy)
        compare(TimelineState.zoom, data.zoom)
    }

    function test_ctrl_wheel_zooms_around_the_pointer_within_limits() {
        Probe.apply_project(three_tracks(100000))
        TimelineInteraction.scroll_x = -300
        TimelineState.zoom = 2
        const tick_under = (200 + 300) / 2           // 250
        mouseWheel(lanes(), 200, 100, 0, 120, Qt.NoButton, Qt.ControlModifier)
        verify(TimelineState.zoom > 2)
        fuzzyCompare(tick_under * TimelineState.zoom + TimelineInteraction.scroll_x, 200, 0.05)
        TimelineState.zoom = 40
        const before = TimelineInteraction.scroll_x
        mouseWheel(lanes(), 200, 100, 0, 120, Qt.NoButton, Qt.ControlModifier)
        compare(TimelineState.zoom, 40)
        compare(TimelineInteraction.scroll_x, before)
        TimelineState.zoom = 0.05
        mouseWheel(lanes(), 200, 100, 0, -120, Qt.NoButton, Qt.MetaModifier)
        compare(TimelineState.zoom, 0.05)
    }

    function test_autoscroll_carries_the_dragged_clip() {
        Probe.apply_project(three_tracks(100000))
        const ti = TimelineInteraction
        const right = window_of(lanes(), lanes().width - 8, 100)   // 8 px inside the right edge
        ti.clip_drag_track = "1"
        ti.clip_drag_clip = "10"
        ti.pointer_x = right.x
        ti.pointer_y = right.y
        ti.clip_drag_dx = 500
        compare(panel.autoscroll_speed_x, -12)
        compare(panel.autoscroll_speed_y, 0)
        tryVerify(() => ti.scroll_x <= -36, 2000)
        ti.pointer_x = window_of(lanes(), 400, 100).x      // out of the band: stops
        const scrolled = -ti.scroll_x
        wait(50)
        compare(-ti.scroll_x, scrolled)
        // The clip's travel grew by exactly what the view scrolled, so it is
        // still under the pointer over the content that moved beneath it.
        compare(ti.clip_drag_dx, 500 + scrolled)
        compare(panel.drag_delta_ticks, Math.round((500 + scrolled) / 3))
        ti.clip_drag_clip = ""
        verify(!panel.autoscroll_running)
    }

    function test_autoscroll_stops_at_the_bounds_and_trims_scroll_only_sideways() {
        const ti = TimelineInteraction
        ti.trim_clip = "10"
        ti.trim_track = "1"
        const corner = window_of(lanes(), 2, 2)            // left and top bands
        ti.pointer_x = corner.x
        ti.pointer_y = corner.y
        compare(panel.autoscroll_speed_x, 15)
        compare(panel.autoscroll_speed_y, 0)               // a trim never scrolls vertically
        // Already at the start: the timer runs but nothing moves.
        wait(60)
        compare(ti.scroll_x, 0)
        compare(ti.trim_delta, 0)
        const right = window_of(lanes(), lanes().width - 1, 100)
        ti.pointer_x = right.x
        tryVerify(() => ti.scroll_x === panel.min_scroll_x, 3000)
        compare(ti.trim_delta, -panel.min_scroll_x)
        const at_bound = ti.trim_delta
        wait(50)
        compare(ti.trim_delta, at_bound)
        ti.trim_clip = ""
    }

    function test_library_drag_scrolls_near_the_left_edge() {
        Probe.apply_project(three_tracks(100000))
        TimelineInteraction.scroll_x = -1000
        const p = window_of(lanes(), 4, 100)
        AppState.library_drag_x = p.x
        AppState.library_drag_y = p.y
        AppState.library_drag_active = true
        verify(panel.library_drag_over)
        tryVerify(() => TimelineInteraction.scroll_x > -990, 2000)
        AppState.library_drag_x = window_of(lanes(), 400, 100).x
        AppState.library_drag_active = false
    }

    // Clip 10 on lane 0 over ticks 0 .. 300, clip 20 on lane 1 over 90 .. 120;
    // at zoom 3 a tick is 3 px, and lane 0 starts 68 px down.
    function test_rubber_band_selects_beyond_three_pixels_and_a_click_clears() {
        Probe.apply_project(project([track("1", [{ id: "10", name: "A", start: 0, duration: 300 }]),
                                     track("2", [{ id: "20", name: "B", start: 90, duration: 30 }]),
                                     track("3")]))
        mousePress(lanes(), 300, 150)
        mouseMove(lanes(), 303, 153)
        verify(!TimelineInteraction.marquee_active)
        compare(TimelineState.selected_clips, [])
        // Ticks 100 .. 101 of lane 1: clip 20.
        mouseMove(lanes(), 303.5, 153)
        verify(TimelineInteraction.marquee_active)
        compare(TimelineState.selected_clip, "20")
        compare(TimelineState.selected_track, "2")
        compare(TimelineState.selected_clips, ["20"])
        verify(find(panel, "marquee").visible)
        // Back to lane 0 and tick 6: both clips, the top lane's first.
        mouseMove(lanes(), 20, 10)
        compare(TimelineState.selected_clips, ["10", "20"])
        compare(TimelineState.selected_clip, "10")
        compare(TimelineState.selected_track, "1")
        mouseRelease(lanes(), 20, 10)
        verify(!TimelineInteraction.marquee_active)
        compare(TimelineState.selected_clip, "10")      // a finished band keeps its selection
        mouseClick(lanes(), 500, 200)
        compare(TimelineState.selected_clip, "")
        compare(TimelineState.selected_clips.length, 0)
    }

    function test_rubber_band_in_scrolled_content() {
        Probe.apply_project(three_tracks(100000))
        TimelineInteraction.scroll_x = -300
        // Lane 1 (track 2) is empty: the press starts a band there. (Lane 0
        // holds clip 10 under this point, where a press moves the clip.)
        mousePress(lanes(), 0, 150)
        mouseMove(lanes(), 30, 150)
        verify(TimelineInteraction.marquee_active)
        compare(TimelineInteraction.clip_drag_clip, "")
        // The band lives in content coordinates: the scroll is added back.
        compare(TimelineInteraction.marquee_start_x, 300)
        compare(TimelineInteraction.marquee_end_x, 330)
        compare(TimelineState.selected_clips, [])   // ticks 100 .. 110 of the empty lane 1
        mouseRelease(lanes(), 30, 150)
        verify(!TimelineInteraction.marquee_active)
    }

    // Clip 11 (at 400 on lane 1) dragged 31 px, 10 ticks at zoom 3, and by
    // `dy` towards another lane: where the program lands it.
    function test_drag_target_lane_data() {
        return [
            { tag: "37 px down stays", dy: 37, lane: 1, track: "2", start: 410, insert: false },
            { tag: "38 px down is the main track", dy: 38, lane: 2, track: "3", start: 0, insert: true },
            { tag: "30 px up stays", dy: -30, lane: 1, track: "2", start: 410, insert: false },
            { tag: "30.5 px up is the lane above", dy: -30.5, lane: 0, track: "1", start: 410, insert: false },
        ]
    }
    function test_drag_target_lane(data) {
        Probe.apply_project(two_clips())
        const ti = TimelineInteraction
        ti.clip_drag_lane = 1
        ti.clip_drag_track = "2"
        ti.clip_drag_clip = "11"
        ti.clip_drag_dx = 31
        ti.clip_drag_dy = data.dy
        const p = panel.move_preview
        verify(p.valid)
        compare(p.lane, data.lane)
        compare(p.track_id, data.track)
        // The magnet packs a clip dropped on the empty main track to its front.
        compare(p.start, data.start)
        compare(p.insert, data.insert)
        ti.clip_drag_clip = ""
    }

    function test_previews_answer_only_during_their_gesture() {
        Probe.apply_project(two_clips())
        const ti = TimelineInteraction
        TimelineState.playhead = 8
        ti.clip_drag_dx = 30
        ti.trim_delta = 30
        verify(!panel.move_preview.valid)
        verify(!panel.trim_preview.valid)
        verify(!panel.group_preview.valid)
        // The start edge trimmed by 30 px, 10 ticks: with snapping off the
        // playhead 2 ticks away does not pull it.
        TimelineState.snap_enabled = false
        ti.trim_track = "1"
        ti.trim_from_start = true
        ti.trim_clip = "10"
        let t = panel.trim_preview
        verify(t.valid)
        compare(t.start, 10)
        compare(t.duration, 290)
        verify(!t.snapped)
        // With snapping on (10 px, 3 ticks at zoom 3) it lands on the playhead.
        TimelineState.snap_enabled = true
        t = panel.trim_preview
        compare(t.start, 8)
        compare(t.duration, 292)
        verify(t.snapped)
        compare(t.snap_target, 8)
        verify(!panel.move_preview.valid)
        ti.trim_clip = ""
        verify(!panel.trim_preview.valid)
        // A group drag moves the whole selection by the 10 ticks; the single
        // clip's preview stays empty.
        TimelineState.playhead = 0
        TimelineState.selected_clips = ["10", "11"]
        ti.clip_drag_group = true
        ti.clip_drag_track = "1"
        ti.clip_drag_clip = "10"
        verify(!panel.move_preview.valid)
        const g = panel.group_preview
        verify(g.valid)
        compare(g.delta, 10)
        compare(g.moves.length, 2)
        compare([g.moves[0].clip_id, g.moves[0].track_id, g.moves[0].start], ["10", "1", 10])
        compare([g.moves[1].clip_id, g.moves[1].track_id, g.moves[1].start], ["11", "2", 410])
        ti.clip_drag_clip = ""
    }

    // Clip 10 (0 .. 300 on track 1) released after a drag of dx, dy pixels
    // (3 px a tick, 68 px a lane).
    function test_a_released_move_commits_once_and_clears_the_drag_data() {
        return [
            { tag: "to the next track", clip: "10", dx: 360, dy: 68, sent: ["10", "2", 120, 1, false] },
            { tag: "back where it was", clip: "10", dx: 1, dy: 0, sent: null },
            { tag: "a clip no longer there", clip: "99", dx: 360, dy: 0, sent: null },
            // A new picture track goes just above the main track, never below it.
            { tag: "below the last track", clip: "10", dx: 360, dy: 204, sent: ["10", "", 120, 2, false] },
            { tag: "onto the main track", clip: "10", dx: 360, dy: 136, sent: ["10", "3", 0, 2, true] },
        ]
    }
    function test_a_released_move_commits_once_and_clears_the_drag(data) {
        const ti = TimelineInteraction
        ti.clip_drag_track = "1"
        ti.clip_drag_clip = data.clip
        ti.clip_drag_dx = data.dx
        ti.clip_drag_dy = data.dy
        ti.clip_drag_commit = true
        compare(Probe.count("move_clip"), data.sent ? 1 : 0)
        if (data.sent)
            compare(Probe.last("move_clip"), data.sent)
        compare(ti.clip_drag_clip, "")
        compare(ti.clip_drag_track, "")
        compare(ti.clip_drag_dx, 0)
        verify(!ti.clip_drag_commit)
    }

    // A selection let go where it cannot land (its ghosts red: clip 10 would
    // run into clip 12) moves nothing, and the window says so.
    function test_a_group_that_cannot_land_is_said() {
        Probe.apply_project(project([track("1", [{ id: "10", name: "A", start: 0, duration: 300 },
                                                 { id: "12", name: "C", start: 300, duration: 100 }]),
                                     track("2", [{ id: "11", name: "B", start: 400, duration: 60 }]), track("3")]))
        const ti = TimelineInteraction
        TimelineState.snap_enabled = false
        TimelineState.selected_clips = ["10", "11"]
        ti.clip_drag_group = true
        ti.clip_drag_track = "1"
        ti.clip_drag_clip = "10"
        ti.clip_drag_dx = 30
        verify(!panel.group_preview.valid)
        Session.passing_notice = ""
        ti.clip_drag_commit = true
        compare(Probe.count("move_clip_group"), 0)
        compare(Session.passing_notice, "Couldn't move the clips: there is no room for them where they were dropped")
        verify(!ti.clip_drag_group)
    }

    function test_group_move_and_trim_commits() {
        Probe.apply_project(two_clips())
        const ti = TimelineInteraction
        TimelineState.selected_clips = ["10", "11"]
        ti.clip_drag_group = true
        ti.clip_drag_track = "1"
        ti.clip_drag_clip = "10"
        ti.clip_drag_dx = 90
        ti.clip_drag_commit = true
        compare(Probe.count("move_clip_group"), 1)
        compare(Probe.count("move_clip"), 0)
        const moves = Probe.last("move_clip_group")[0]
        compare(moves.length, 2)
        compare([moves[0].clip_id, moves[0].track_id, moves[0].start], ["10", "1", 30])
        compare([moves[1].clip_id, moves[1].track_id, moves[1].start], ["11", "2", 430])
        verify(!ti.clip_drag_group)
        // A group released where it started sends nothing.
        ti.clip_drag_group = true
        ti.clip_drag_track = "1"
        ti.clip_drag_clip = "10"
        ti.clip_drag_commit = true
        compare(Probe.count("move_clip_group"), 1)
        // The start edge trimmed by 45 px, 15 ticks.
        ti.trim_track = "1"
        ti.trim_from_start = true
        ti.trim_clip = "10"
        ti.trim_delta = 45
        ti.trim_commit = true
        compare(Probe.last("trim_clip"), ["10", 15, 285])
        compare(ti.trim_clip, "")
        compare(ti.trim_delta, 0)
        verify(!ti.trim_commit)
    }

    function test_library_drop_over_the_lanes_only_data() {
        return [
            // The pointer is at tick 133 (400 px at zoom 3) over lane 0, the
            // video track holding clip 10 (0 .. 300), the first of three video
            // tracks. A preset makes a new track at that row, audio media one
            // below the video rows, where audio tracks are kept; a video item
            // goes into the first gap that holds it.
            { tag: "audio media over the lanes", over: "lanes", key: "", media: "m7", kind: Kinds.Audio,
              sent: ["drop_media", ["m7", "", 133, 3, false]] },
            { tag: "video media over the lanes", over: "lanes", key: "", media: "m7", kind: Kinds.Video,
              sent: ["drop_media", ["m7", "1", 300, 0, false]] },
            { tag: "preset over the lanes", over: "lanes", key: "text", media: "", kind: Kinds.Text,
              sent: ["drop_generator", ["text", "", 133, 150, 0]] },
            { tag: "released over the ruler", over: "ruler", key: "", media: "m7", kind: Kinds.Video, sent: null },
            { tag: "released over the headers", over: "headers", key: "", media: "m7", kind: Kinds.Video, sent: null },
        ]
    }
    function test_library_drop_over_the_lanes_only(data) {
        AppState.library_drag_media_id = data.media
        AppState.library_drag_generator_key = data.key
        AppState.library_drag_track_kind = data.kind
        AppState.library_drag_duration_ticks = 150
        const where = data.over === "lanes" ? window_of(lanes(), 400, 110)
                    : data.over === "ruler" ? window_of(find(panel, "timeline_ruler"), 400, 15)
                    : window_of(find(panel, "header_column"), 50, 110)
        AppState.library_drag_x = where.x
        AppState.library_drag_y = where.y
        AppState.library_drag_active = true
        compare(panel.library_drag_over, data.over === "lanes")
        compare(AppState.library_drag_over_timeline, data.over === "lanes")
        AppState.library_drag_active = false
        compare(Probe.count("drop_media") + Probe.count("drop_generator"), data.sent ? 1 : 0)
        if (data.sent)
            compare(Probe.last(data.sent[0]), data.sent[1])
    }

    // Each gesture over two_clips(): clip 10 (0 .. 300) on track 1, clip 11
    // (400 .. 460) on track 2, the empty main track 3. 3 px a tick, 68 px a
    // lane; the snap reach is 3 ticks. The library pointer is at tick 133.
    function test_drag_feedback_conditions_data() {
        return [
            { tag: "move, no target", set: { single: true, clip: "99", dx: 360 }, shown: ["overlay12"] },
            { tag: "move, ordinary", set: { single: true, dx: 360 }, shown: ["overlay1", "overlay12", "badge3"] },
            // 101 ticks puts its end 1 tick past clip 11's start.
            { tag: "move, snapped", set: { single: true, dx: 303 }, shown: ["overlay1", "overlay8", "overlay12", "badge3"] },
            { tag: "move, new track", set: { single: true, dx: 360, dy: 204 }, shown: ["overlay2", "overlay3", "overlay12", "badge3"] },
            { tag: "move, insertion", set: { single: true, dx: 360, dy: 136 }, shown: ["overlay4", "overlay12", "badge3"] },
            { tag: "group", set: { group: true, dx: 303, playhead: 100 }, shown: ["overlay9", "list_layer1", "list_layer2", "badge1"] },
            { tag: "group, no target", set: { group: true, clip: "99", dx: 303 }, shown: ["list_layer2"] },
            { tag: "trim", set: { trim: true, delta: -30 }, shown: ["overlay10", "list_layer3", "badge2"] },
            { tag: "trim, snapped", set: { trim: true, from_start: true, delta: 303, playhead: 100 }, shown: ["overlay10", "overlay11", "list_layer3", "badge2"] },
            { tag: "library drop", set: { drop: true, drop_y: 110 }, shown: ["overlay6", "badge4"] },
            // Lane 1 is free at 133; the playhead 1 tick later draws it.
            { tag: "library drop, snapped", set: { drop: true, drop_y: 178, playhead: 134 }, shown: ["overlay6", "overlay7", "badge4"] },
            { tag: "library insertion", set: { drop: true, drop_y: 246 }, shown: ["overlay5", "badge4"] },
            { tag: "rubber band", set: { marquee: true }, shown: ["overlay13"] },
            { tag: "nothing", set: {}, shown: [] },
        ]
    }
    function test_drag_feedback_conditions(data) {
        Probe.apply_project(two_clips())
        const s = data.set
        const ti = TimelineInteraction
        if (s.playhead !== undefined) TimelineState.playhead = s.playhead
        if (s.single || s.group) {
            TimelineState.selected_clips = ["10", "11"]
            ti.clip_drag_group = !!s.group
            ti.clip_drag_track = "1"
            ti.clip_drag_dx = s.dx
            ti.clip_drag_dy = s.dy || 0
            ti.clip_drag_clip = s.clip || "10"
        }
        if (s.trim) {
            ti.trim_track = "1"
            ti.trim_from_start = !!s.from_start
            ti.trim_delta = s.delta
            ti.trim_clip = "10"
        }
        if (s.drop) {
            AppState.library_drag_media_id = "m7"
            AppState.library_drag_track_kind = Kinds.Video
            AppState.library_drag_duration_ticks = 30
            const p = window_of(lanes(), 400, s.drop_y)
            AppState.library_drag_x = p.x
            AppState.library_drag_y = p.y
            AppState.library_drag_active = true
        }
        if (s.marquee) ti.marquee_active = true
        const names = []
        for (let i = 1; i <= 13; ++i) names.push("overlay" + i)
        for (let i = 1; i <= 3; ++i) names.push("list_layer" + i)
        for (let i = 1; i <= 4; ++i) names.push("badge" + i)
        for (const n of names)
            compare(panel[n + "_shown"], data.shown.indexOf(n) >= 0, n)
        ti.clip_drag_clip = ""
        ti.trim_clip = ""
        ti.marquee_active = false
        AppState.library_drag_x = -1000
        AppState.library_drag_active = false
    }

    // On a timeline past 2^31 ticks the drag badges name the clip's own time:
    // clip 10 at 2^33 dragged 120 ticks later lands at 2^33 + 120.
    function test_drag_badges_past_thirty_two_bits_data() {
        return [
            { tag: "move", group: false, badge: "move_badge" },
            { tag: "group move", group: true, badge: "group_move_badge" },
        ]
    }
    function test_drag_badges_past_thirty_two_bits(data) {
        const far = 8589934592
        Probe.apply_project(project([track("1", [{ id: "10", name: "A", start: far, duration: 300 }]),
                                     track("2", [{ id: "11", name: "B", start: far + 1000, duration: 60 }]),
                                     track("3")]))
        const ti = TimelineInteraction
        TimelineState.selected_clips = ["10", "11"]
        ti.clip_drag_group = data.group
        ti.clip_drag_track = "1"
        ti.clip_drag_start = far
        ti.clip_drag_dx = 360
        ti.clip_drag_clip = "10"
        const badge = find(panel, data.badge)
        verify(badge.active)
        compare(badge.item.text, TimelineMath.format_timecode(far + 120, 30, 1, false))
        compare(badge.item.text, "79536:25:57:02")
        ti.clip_drag_clip = ""
    }

    // The frame is rounded, and so is what it holds: with four tracks the
    // header rows, the lanes and their clips reach the bottom of the panel,
    // and its corners still show what lies around it, in every theme.
    Component {
        id: framed_panel_component
        Rectangle {
            property alias panel: framed
            width: 1000
            height: 400
            color: Theme.palette.surface
            TimelinePanel { id: framed; anchors.fill: parent }
        }
    }
    function test_rows_are_cut_to_the_rounded_frame_data() {
        return [{ tag: "graphite", theme: 0 }, { tag: "ember", theme: 1 }, { tag: "dark blue", theme: 2 }]
    }
    function test_rows_are_cut_to_the_rounded_frame(data) {
        Theme.theme = data.theme
        const clip = (id) => [{ id: id, name: id, start: 0, duration: 600 }]
        Probe.apply_project(project([track("1", clip("10")), track("2", clip("11")),
                                     track("3", clip("12")), track("4", clip("13"))]))
        const host = createTemporaryObject(framed_panel_component, test)
        waitForRendering(host)
        const shot = grabImage(host)
        const same = (c, want) => Math.abs(c.r - want.r) < 0.02 && Math.abs(c.g - want.g) < 0.02
                                  && Math.abs(c.b - want.b) < 0.02
        // The fourth track's header row and lane run to the bottom edge.
        const header = find(host.panel, "header_rows").itemAt(3)
        compare(header.mapToItem(host, 0, 0).y + header.height, 70 + 4 * 68 + 60)
        verify(!same(shot.pixel(50, 399), Theme.palette.surface), "a header row at the bottom edge")
        verify(!same(shot.pixel(600, 399), Theme.palette.surface), "a clip at the bottom edge")
        // The frame's corners: outside the rounded outline, what is around it.
        for (const at of [[0, 0], [999, 0], [0, 399], [999, 399]])
            verify(same(shot.pixel(at[0], at[1]), Theme.palette.surface), "corner " + at + ": " + shot.pixel(at[0], at[1]))
        // A few pixels in from both edges lies inside the outline.
        verify(!same(shot.pixel(3, 396), Theme.palette.surface), "inside the bottom-left corner")
    }

    function test_playhead_line_spans_the_lanes() {
        TimelineState.playhead = 40
        const line = find(panel, "lanes_playhead")
        compare(line.x, 120)
        compare(line.width, 1)
        compare(line.height, 330)
        compare(line.color, Qt.color("#FFFFFFFF"))
    }
}
