import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The per-track rows (headers with their toggles, lanes with their clips,
// transition layers) kept in place across snapshots, and the drag overlays
// drawn from the panel's preview records. A small stand-in panel supplies
// what the real panel computes: geometry, preview records from the snap
// helpers, and the show conditions.
TestCase {
    id: test
    name: "TrackRows"
    when: windowShown
    width: 1200
    height: 500
    visible: true

    function init() {
        Probe.fresh_globals()
        ClipProbe.reset()
        TimelineState.zoom = 2.0
        TimelineInteraction.lanes_width = 1000
    }

    function clip_row(id, start, duration, extra) {
        const r = { id: id, name: "Clip " + id, start: start, base_start: start, duration: duration,
                    duration_rate_num: 25, duration_rate_den: 1, media_id: "", has_audio: false,
                    volume: 1, volume_keyframed: false, fade_in: 0, fade_out: 0, speed: 1,
                    speed_text: "", duration_text: "", kind: "", text: "" }
        for (const k in extra) r[k] = extra[k]
        return r
    }
    function track(id, kind, clips, extra) {
        const t = { id: id, name: "Track " + id, kind: kind, color: kind === 1 ? "#FFC99846" : "#FF4A6FA5",
                    enabled: true, locked: false, muted: false, duck_source: false,
                    clips: clips, transitions: [] }
        for (const k in extra) t[k] = extra[k]
        return t
    }
    function project(tracks) {
        Probe.apply_project({ timeline: { rate_num: 25, rate_den: 1, tracks: tracks } })
    }

    // What the real panel offers its rows and overlays.
    Component {
        id: host_component
        Item {
            id: host
            width: 1200
            height: 500
            readonly property real row_pitch: Theme.palette.track_height + Theme.palette.lane_gap
            readonly property real header_width: 100
            readonly property real lanes_view_width: 1000
            readonly property real content_width: 1500
            readonly property real lanes_content_width: 1500
            readonly property real body_height: 400
            readonly property real lanes_content_height: 68 * 3 + 60
            readonly property var timeline: Session.project.timeline
            readonly property var tracks: timeline.tracks
            readonly property real zoom: TimelineState.zoom
            readonly property real cull_left: -TimelineInteraction.scroll_x
            readonly property real cull_right: cull_left + lanes_view_width

            readonly property bool clip_dragging: TimelineInteraction.clip_drag_clip !== ""
            readonly property bool single_dragging: clip_dragging && !TimelineInteraction.clip_drag_group
            readonly property bool group_dragging: clip_dragging && TimelineInteraction.clip_drag_group
            readonly property bool trimming: TimelineInteraction.trim_clip !== ""
            readonly property int drag_lane: TimelineMath.drag_target_lane(
                TimelineInteraction.clip_drag_lane, TimelineInteraction.clip_drag_dy,
                Theme.palette.track_height, row_pitch)
            readonly property var move_preview: single_dragging
                ? TimelineSnap.snap_tick(TimelineInteraction.clip_drag_track, TimelineInteraction.clip_drag_clip,
                                         Math.round(TimelineInteraction.clip_drag_dx / zoom), drag_lane,
                                         TimelineState.playhead, 5, TimelineState.magnet_enabled)
                : ({ valid: false })
            readonly property var group_preview: group_dragging
                ? TimelineSnap.group_drop_targets(TimelineState.selected_clips, TimelineInteraction.clip_drag_track,
                                                  TimelineInteraction.clip_drag_clip,
                                                  Math.round(TimelineInteraction.clip_drag_dx / zoom), drag_lane,
                                                  TimelineState.playhead, 5)
                : ({ valid: false })
            readonly property var trim_preview: trimming
                ? TimelineSnap.snap_move(TimelineInteraction.trim_track, TimelineInteraction.trim_clip,
                                         Math.round(TimelineInteraction.trim_delta / zoom),
                                         TimelineState.playhead, 5,
                                         TimelineInteraction.trim_from_start, TimelineState.linkage_enabled,
                                         TimelineState.magnet_enabled)
                : ({ valid: false })
            // The tick and lane under the library pointer (the real panel
            // reads them off the pointer).
            property bool library_drag_over: false
            property real drop_tick: 0
            property int drop_lane: 0
            readonly property var drop_target: library_drag_over
                ? TimelineSnap.lane_at(AppState.library_drag_duration_ticks, drop_tick, drop_lane,
                                       TimelineState.playhead, 5,
                                       AppState.library_drag_track_kind, TimelineState.magnet_enabled)
                : ({ insert: false, snapped: false })

            readonly property bool overlay1_shown: single_dragging && !!move_preview.valid
                                                   && !move_preview.new_track && !move_preview.insert
            readonly property bool overlay2_shown: single_dragging && !!move_preview.valid && !!move_preview.new_track
            readonly property bool overlay3_shown: overlay2_shown
            readonly property bool overlay4_shown: single_dragging && !!move_preview.valid && !!move_preview.insert
            readonly property bool overlay5_shown: library_drag_over && !!drop_target.insert
            readonly property bool overlay6_shown: library_drag_over && !drop_target.insert
            readonly property bool overlay7_shown: library_drag_over && !!drop_target.snapped
            readonly property bool overlay8_shown: single_dragging && !!move_preview.valid && !!move_preview.snapped
            readonly property bool overlay9_shown: group_dragging && !!group_preview.valid && !!group_preview.snapped
            readonly property bool overlay10_shown: trimming && !!trim_preview.valid
            readonly property bool overlay11_shown: trimming && !!trim_preview.valid && !!trim_preview.snapped
            readonly property bool overlay12_shown: single_dragging
            readonly property bool overlay13_shown: TimelineInteraction.marquee_active
            readonly property bool list_layer1_shown: group_dragging && !!group_preview.valid
            readonly property bool list_layer2_shown: group_dragging
            readonly property bool list_layer3_shown: trimming && !!trim_preview.valid
            readonly property bool badge1_shown: group_dragging && !!group_preview.valid
            readonly property bool badge2_shown: trimming && !!trim_preview.valid
            readonly property bool badge3_shown: single_dragging && !!move_preview.valid
            readonly property bool badge4_shown: library_drag_over

            Repeater { objectName: "headers"; model: host.tracks; delegate: TrackHeaderRow { panel: host } }
            Item {
                x: 160
                width: 1000
                height: 500
                Repeater { objectName: "lanes"; model: host.tracks; delegate: TrackLaneRow { panel: host } }
                Repeater { objectName: "transitions"; model: host.tracks; delegate: TrackTransitionsRow { panel: host } }
                TimelineOverlays { objectName: "overlays"; panel: host; width: 1500; height: 400 }
            }
        }
    }
    function make_host() {
        const h = createTemporaryObject(host_component, test)
        verify(h)
        return h
    }
    function items_named(root, name) {
        const out = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const k = item.children[i]
                if (k.objectName === name) out.push(k)
                walk(k)
            }
        }
        walk(root)
        return out
    }
    function overlay(h, name) {
        const l = findChild(h, name)
        verify(l, name)
        return l.active ? l.item : null
    }

    // ---- headers --------------------------------------------------------

    function test_header_toggles_by_kind_data() {
        return [
            { tag: "video", kind: 0, letters: ["V", "L"] },
            { tag: "audio", kind: 1, letters: ["M", "V", "L"] },
            { tag: "text", kind: 2, letters: ["V", "L"] },
        ]
    }
    function test_header_toggles_by_kind(data) {
        project([track("t1", data.kind, [])])
        const h = make_host()
        const header = items_named(h, "track_header")[0]
        verify(header)
        compare(header.y, 68)
        compare(header.height, 60)
        const labels = items_named(header, "toggle_label").filter(l => l.visible)
            .sort((a, b) => a.mapToItem(header, 0, 0).x - b.mapToItem(header, 0, 0).x)
        compare(labels.map(l => l.text), data.letters)
        // Toggles end 4 px before the column's right edge, 18 px apart plus 2.
        const last = labels[labels.length - 1].mapToItem(header, 0, 0)
        compare(last.x, 100 - 4 - 18)
        compare(last.y, 4)
    }

    function test_header_flag_clicks_data() {
        return [
            { tag: "enable off", kind: 0, letter: "V", flag: "enabled", extra: {}, value: false },
            { tag: "enable on again", kind: 0, letter: "V", flag: "enabled", extra: { enabled: false }, value: true },
            { tag: "mute", kind: 1, letter: "M", flag: "muted", extra: {}, value: true },
            { tag: "duck source", kind: 1, letter: "V", flag: "duck-source", extra: {}, value: true },
            { tag: "unlock", kind: 0, letter: "L", flag: "locked", extra: { locked: true }, value: false },
        ]
    }
    function test_header_flag_clicks(data) {
        project([track("t1", data.kind, [], data.extra)])
        const h = make_host()
        const header = items_named(h, "track_header")[0]
        const area = items_named(header, "toggle_area").find(a => a.parent.text === data.letter)
        verify(area)
        mouseClick(area, 9, 9)
        compare(ClipProbe.last("set_track_flag"), ["t1", data.flag, data.value])
    }

    function test_disabled_track_name_is_subdued() {
        project([track("t1", 0, [], { enabled: false })])
        const h = make_host()
        const name = items_named(h, "track_name")[0]
        compare(name.color, Theme.palette.text_secondary)
    }

    function test_locking_deselects_every_clip_on_the_track_data() {
        return [
            { tag: "primary elsewhere, one on the track", selected: ["a1", "v1"], primary: "a1",
              primary_track: "t2", kept: ["a1"], kept_primary: "a1" },
            { tag: "primary on the track", selected: ["v1", "a1"], primary: "v1",
              primary_track: "t1", kept: ["a1"], kept_primary: "a1" },
            { tag: "all on the track", selected: ["v1", "v2"], primary: "v1",
              primary_track: "t1", kept: [], kept_primary: "" },
            { tag: "none on the track", selected: ["a1"], primary: "a1",
              primary_track: "t2", kept: ["a1"], kept_primary: "a1" },
        ]
    }
    function test_locking_deselects_every_clip_on_the_track(data) {
        project([track("t1", 0, [clip_row("v1", 0, 50), clip_row("v2", 100, 50)]),
                 track("t2", 1, [clip_row("a1", 0, 50)])])
        TimelineState.selected_clips = data.selected
        TimelineState.selected_clip = data.primary
        TimelineState.selected_track = data.primary_track
        const h = make_host()
        const header = items_named(h, "track_header")[0]
        const lock = items_named(header, "toggle_area").find(a => a.parent.text === "L")
        mouseClick(lock, 9, 9)
        compare(ClipProbe.last("set_track_flag"), ["t1", "locked", true])
        compare(Array.from(TimelineState.selected_clips), data.kept)
        compare(TimelineState.selected_clip, data.kept_primary)
    }

    // ---- lanes ----------------------------------------------------------

    function test_lanes_place_clips_and_keep_them_across_snapshots() {
        const v = track("t1", 0, [clip_row("v1", 0, 50), clip_row("v2", 100, 50)])
        const a = track("t2", 1, [clip_row("a1", 20, 30)])
        project([v, a])
        const h = make_host()
        const lanes = items_named(h, "track_lane")
        compare(lanes.length, 2)
        compare(lanes[1].y, 136)
        compare(lanes[0].width, 1500)
        let clips = items_named(h, "timeline_clip")
        compare(clips.length, 3)
        const v2 = clips.find(c => c.clip_id === "v2")
        compare(v2.x, 200)
        compare(v2.track_id, "t1")
        const a1 = clips.find(c => c.clip_id === "a1")
        compare(a1.track_kind, Kinds.Audio)
        compare(a1.track_index, 1)

        // An edit of one clip: the other clips keep their items, the edited
        // one is updated in place.
        const v1 = clips.find(c => c.clip_id === "v1")
        v.clips = [clip_row("v1", 0, 50), clip_row("v2", 120, 60)]
        project([v, a])
        clips = items_named(h, "timeline_clip")
        compare(clips.length, 3)
        verify(clips.indexOf(v1) >= 0)
        verify(clips.indexOf(v2) >= 0)
        compare(v2.x, 240)
        compare(v2.width, 120)
        verify(items_named(h, "track_lane")[0] === lanes[0])
    }

    // Plain clips are painted by the lane, until the pointer comes over one.
    function narrow_lane() {
        TimelineState.zoom = 0.5
        const media = { media_id: "7", has_audio: true }
        // v3 is 100 px wide and shows beat ticks: it has its item.
        project([track("t1", 0, [clip_row("v1", 0, 40, media), clip_row("v2", 100, 40, media),
                                 clip_row("v3", 200, 200, { media_id: "7", beat_ticks: [10, 20] })])])
        const h = make_host()
        return { host: h, lane: items_named(h, "track_lane")[0] }
    }
    function item_ids(h) {
        return items_named(h, "timeline_clip").filter(c => c.visible).map(c => c.clip_id).sort()
    }

    function test_narrow_clips_are_painted_until_the_pointer_comes() {
        const { host: h, lane } = narrow_lane()
        const layer = findChild(lane, "plain_clips")
        const window = findChild(lane, "clip_window")
        compare(item_ids(h), ["v3"])
        tryCompare(layer, "body_count", 2)
        compare(window.painted_count, 2)

        mouseMove(lane, 10, 30)            // over v1 (0 .. 20 px)
        compare(window.count, 2)
        compare(item_ids(h), ["v1", "v3"])
        tryCompare(layer, "body_count", 1)
        mouseMove(lane, 15, 30)            // still over it: it keeps its item
        compare(window.count, 2)
        mouseMove(lane, 60, 30)            // over v2
        compare(window.count, 2)
        verify(window.painted_at(10) === "v1")
        mouseMove(lane, 35, 30)            // the gap between them
        compare(window.count, 1)
        tryCompare(layer, "body_count", 2)

        // A selected clip keeps its item (it shows its outline).
        TimelineState.selected_clips = ["v2"]
        compare(window.count, 2)
        tryCompare(layer, "body_count", 1)
        mouseMove(h, 5, 5)
    }

    // Pictures are asked for clips up to 256 px beyond the view, so they are
    // ready when a scroll brings them in; only clips within 64 px of it are
    // drawn.
    function test_clips_near_the_view_are_asked_for_and_drawn_when_close() {
        TimelineState.zoom = 1
        project([track("t1", 0, [clip_row("v1", 0, 100, { media_id: "7" }),
                                 clip_row("v2", 1150, 100, { media_id: "8" }),
                                 clip_row("v3", 1500, 100, { media_id: "9" })])])
        const h = make_host()
        const layer = findChild(items_named(h, "track_lane")[0], "plain_clips")
        tryCompare(layer, "body_count", 1)
        compare(layer.texts, ["Clip v1"])
        const asked = () => ClipProbe.calls("filmstrip_tile").map(c => c[0]).filter((m, i, all) => all.indexOf(m) === i)
        compare(asked().sort(), ["7", "8"])
        TimelineInteraction.scroll_x = -300    // the view is 300 .. 1300 px
        tryVerify(() => layer.texts[0] === "Clip v2")
        compare(layer.body_count, 1)           // v1 ends 200 px left of it now
        compare(asked().sort(), ["7", "8", "9"])
        TimelineInteraction.scroll_x = 0
    }


    // clip item it makes for it, and the gesture goes on through the lane.
    function test_press_on_a_painted_clip_selects_moves_and_trims_it() {
        const { host: h, lane } = narrow_lane()
        const window = findChild(lane, "clip_window")
        mousePress(lane, 60, 30)           // v2 covers 50 .. 70 px
        compare(TimelineState.selected_clip, "v2")
        compare(TimelineInteraction.clip_drag_clip, "v2")
        mouseMove(lane, 90, 30)
        compare(TimelineInteraction.clip_drag_dx, 30)
        mouseRelease(lane, 90, 30)
        verify(TimelineInteraction.clip_drag_commit)
        TimelineInteraction.clip_drag_clip = ""
        TimelineInteraction.clip_drag_commit = false
        TimelineState.selected_clips = []
        TimelineState.selected_clip = ""
        compare(window.painted_at(5), "v1")

        mousePress(lane, 1, 30)            // v1's left edge
        compare(TimelineInteraction.trim_clip, "v1")
        verify(TimelineInteraction.trim_from_start)
        mouseMove(lane, 11, 30)
        compare(TimelineInteraction.trim_delta, 10)
        mouseRelease(lane, 11, 30)
        verify(TimelineInteraction.trim_commit)
        TimelineInteraction.trim_clip = ""
        TimelineInteraction.trim_commit = false
        TimelineState.selected_clips = []
        TimelineState.selected_clip = ""

        // A press in a gap, or beside a clip's body, is not the lane's.
        mousePress(lane, 35, 30)
        mouseRelease(lane, 35, 30)
        mousePress(lane, 60, 1)
        mouseRelease(lane, 60, 1)
        compare(TimelineState.selected_clip, "")
        compare(TimelineInteraction.clip_drag_clip, "")
    }

    // On a locked track the lane hands nothing on.
    function test_painted_clips_on_a_locked_track_take_no_press() {
        TimelineState.zoom = 0.5
        project([track("t1", 0, [clip_row("v1", 0, 40, { media_id: "7" })], { locked: true })])
        const h = make_host()
        const lane = items_named(h, "track_lane")[0]
        mousePress(lane, 10, 30)
        mouseRelease(lane, 10, 30)
        compare(TimelineState.selected_clip, "")
        compare(TimelineInteraction.clip_drag_clip, "")
    }

    function test_a_drag_survives_an_unrelated_snapshot() {
        const v = track("t1", 0, [clip_row("v1", 0, 50)])
        project([v])
        const h = make_host()
        const c = items_named(h, "timeline_clip")[0]
        mousePress(c, 50, 30)
        mouseMove(c, 90, 30)
        // An import finishing publishes a snapshot with the same tracks.
        Probe.apply_project({ media: [{ id: "9", name: "new.mp4", path: "/new.mp4" }],
                              timeline: { rate_num: 25, rate_den: 1, tracks: [v] } })
        verify(items_named(h, "timeline_clip")[0] === c)
        mouseMove(c, 110, 30)
        compare(TimelineInteraction.clip_drag_dx, 60)
        mouseRelease(c, 110, 30)
        verify(TimelineInteraction.clip_drag_commit)
    }

    function test_removed_clip_mid_drag_clears_the_gesture() {
        const v = track("t1", 0, [clip_row("v1", 0, 50), clip_row("v2", 100, 50)])
        project([v])
        const h = make_host()
        const c = items_named(h, "timeline_clip").find(x => x.clip_id === "v1")
        mousePress(c, 50, 30)
        mouseMove(c, 70, 30)
        v.clips = [clip_row("v2", 100, 50)]
        project([v])
        wait(0)
        compare(TimelineInteraction.clip_drag_clip, "")
        verify(!TimelineInteraction.clip_drag_commit)
        mouseRelease(h, 230, 100)
    }

    // A track's transitions are drawn by its row, until the pointer comes
    // over one: the block at the cut at tick 50 (x 100), 40 ticks long, is
    // 80 px wide (60 .. 140) and 34.1 px high (10.45 .. 44.55); its strip is
    // 133 .. 140, its button 126 .. 139 by 11.45 .. 24.45.
    function transition_host(extra_transitions) {
        const v = track("t1", 0, [clip_row("v1", 0, 50), clip_row("v2", 50, 50)],
                        { transitions: [{ label: "Dissolve", clip_id: "v1", transition_id: "dissolve",
                                          at_tick: 50, duration: 40 }].concat(extra_transitions || []) })
        project([v])
        mouseMove(test, 5, 5)                // the pointer is off the blocks
        const h = make_host()
        const row = items_named(h, "painted_transitions")[0].parent
        return { host: h, row: row, layer: findChild(row, "painted_transitions") }
    }
    function texts_become(layer, want) {
        tryVerify(() => JSON.stringify(layer.texts) === JSON.stringify(want), 1000, JSON.stringify(want))
    }
    function transition_items(row) { return items_named(row, "transition_block").map(b => b.parent) }

    function test_transitions_are_drawn_until_the_pointer_comes() {
        const { host: h, row, layer } = transition_host()
        texts_become(layer, ["Dissolve"])
        compare(layer.painted_count, 1)
        compare(transition_items(row).length, 0)
        compare(layer.at(100, 25), "v1")
        compare(layer.at(100, 5), "")          // above the block
        compare(layer.at(150, 25), "")

        mouseMove(row, 100, 25)
        const items = transition_items(row)
        compare(items.length, 1)
        compare(items[0].x + items[0].width / 2, 100)   // centred on the cut
        compare(items[0].width, 80)
        texts_become(layer, [])
        mouseMove(row, 130, 30)              // still over its item
        compare(transition_items(row).length, 1)
        mouseMove(row, 150, 25)              // gone
        compare(transition_items(row).length, 0)
        texts_become(layer, ["Dissolve"])
        mouseMove(h, 5, 5)
    }

    // A press that comes without a hover first is handed to the item made for
    // it: the strip drags the duration, the button removes, the rest of the
    // block takes the press from the clips below; beside the block the press
    // goes on to the lane. The block keeps the duration dragged to.
    function test_press_on_a_drawn_transition() {
        const { host: h, row, layer } = transition_host()
        mousePress(row, 136, 35)             // the strip, below the button
        mouseMove(row, 141, 35)
        mouseMove(row, 146, 35)              // 10 px: 5 ticks each side
        const item = transition_items(row)[0]
        verify(item.dragging)
        compare(item.live_duration, 50)
        mouseMove(row, 300, 200)             // far off: the item stays while the drag lasts
        verify(transition_items(row)[0] === item)
        mouseMove(row, 146, 35)
        mouseRelease(row, 146, 35)
        compare(Probe.calls("set_transition_duration"), [["v1", 50]])

        mouseMove(h, 5, 5)
        // Drawn as sent until the track's records hold it: 50 ticks wide,
        // with its button at its new right end.
        compare(layer.at(145, 25), "v1")
        mousePress(row, 142, 15)             // the remove button
        mouseRelease(row, 142, 15)
        compare(Probe.calls("remove_transition"), [["v1"]])
        mouseMove(h, 5, 5)
        mousePress(row, 142, 15)             // pressed on it, released off it: nothing
        mouseRelease(row, 170, 15)
        compare(Probe.count("remove_transition"), 1)

        mouseMove(h, 5, 5)
        mousePress(row, 80, 30)              // the block: not the clip below
        mouseRelease(row, 80, 30)
        compare(TimelineState.selected_clip, "")
        compare(Probe.count("set_transition_duration"), 1)
        mouseMove(h, 5, 5)
        mousePress(row, 40, 30)              // beside it: the clip
        mouseRelease(row, 40, 30)
        compare(TimelineState.selected_clip, "v1")
    }

    // The item's own gestures: a drag that ends off the item lets it go.
    function test_hovered_transition_drags_with_its_item() {
        const { host: h, row, layer } = transition_host()
        mouseMove(row, 100, 25)
        const item = transition_items(row)[0]
        mousePress(row, 136, 35)
        mouseMove(row, 141, 35)
        mouseMove(row, 146, 35)
        compare(item.live_duration, 50)
        mouseMove(row, 400, 200)
        mouseRelease(row, 400, 200)
        compare(Probe.calls("set_transition_duration").length, 1)
        mouseMove(row, 420, 30)
        tryCompare(layer, "painted_count", 1)
        compare(transition_items(row).length, 0)
    }

    function test_drawn_blocks_follow_the_zoom_and_view() {
        const { host: h, row, layer } = transition_host([{ label: "Wipe", clip_id: "v9", at_tick: 2000,
                                                          duration: 30 }])
        // The second block lies far right of the view (1000 px): not drawn.
        texts_become(layer, ["Dissolve"])
        compare(layer.at(4000, 25), "v9")
        TimelineState.zoom = 0.25
        // Both are 18 px wide: too narrow for more than the ellipsis.
        texts_become(layer, ["…", "…"])
        compare(layer.at(500, 25), "v9")     // 30 ticks: 7.5 px, so the 18-px minimum
        compare(layer.at(491.5, 25), "v9")
        compare(layer.at(490.5, 25), "")
        compare(layer.at(508.5, 25), "v9")
        compare(layer.at(509.5, 25), "")
        TimelineState.zoom = 1.5               // the second now lies at 3000 px
        texts_become(layer, ["Dissolve"])
    }

    // ---- overlays -------------------------------------------------------

    // Presses clip `id` and drags it by (dx, dy) px (2 px a tick, 68 px a lane).
    function drag_clip(h, id, dx, dy) {
        const c = items_named(h, "timeline_clip").find(x => x.clip_id === id)
        mousePress(c, 20, 30)
        mouseMove(c, 20 + dx, 30 + dy)
        return c
    }

    // v1 dragged 31 ticks to 41 and one lane down: the playhead at 40 draws it.
    function test_move_landing_box_and_snap_line() {
        project([track("t1", 0, [clip_row("v1", 10, 50)]), track("t2", 0, [])])
        TimelineState.magnet_enabled = false
        TimelineState.playhead = 40
        const h = make_host()
        const c = drag_clip(h, "v1", 62, 68)
        const box = overlay(h, "move_landing")
        verify(box)
        compare(box.x, 80)
        compare(box.y, 136)
        compare(box.width, 100)
        compare(box.height, 55)
        compare(Math.round(box.color.a * 255), 77)
        const line = overlay(h, "move_snap_line")
        compare(line.x, 80)
        compare(line.height, 400)
        const ghost = overlay(h, "move_ghost")
        compare(ghost.x, 62 + 20)
        compare(ghost.y, 68 + 68)
        compare(findChild(ghost, "move_ghost_label").text, "Clip v1")
        verify(overlay(h, "move_badge"))
        verify(!overlay(h, "new_track_line"))
        mouseRelease(c, 80, 30)
    }

    // Dragged a lane above the first: a new track is made there.
    function test_move_to_a_new_track_shows_the_gap() {
        project([track("t1", 0, [clip_row("v1", 10, 50)])])
        const h = make_host()
        const c = drag_clip(h, "v1", 0, -68)
        verify(!overlay(h, "move_landing"))
        const line = overlay(h, "new_track_line")
        compare(line.y, 63)
        compare(line.height, 2)
        compare(line.width, 1500)
        const half = overlay(h, "new_track_landing")
        compare(half.y, 50.25)
        compare(half.height, 27.5)
        mouseRelease(c, 20, -38)
    }

    // On the main track with the magnet on, v1 dragged past the middle of v2
    // goes in after it: the bar stands at v2's end, tick 200.
    function test_magnetic_insert_shows_the_bar() {
        project([track("t1", 0, [clip_row("v1", 10, 50), clip_row("v2", 100, 100)])])
        TimelineState.magnet_enabled = true
        const h = make_host()
        const c = drag_clip(h, "v1", 300, 0)
        verify(!overlay(h, "move_landing"))
        const bar = overlay(h, "move_insert_marker")
        compare(bar.x, 398.5)
        compare(bar.y, 66)
        compare(bar.height, 59)
        mouseRelease(c, 320, 30)
    }

    // v1's end dragged 11 ticks in, to 49: the playhead at 50 draws it, and
    // the linked a1 is trimmed alike.
    function test_trim_preview_with_linked_partner() {
        project([track("t1", 0, [clip_row("v1", 10, 50, { link_id: "g" })]),
                 track("t2", 1, [clip_row("a1", 10, 50, { link_id: "g" })])])
        TimelineState.playhead = 50
        const h = make_host()
        const c = items_named(h, "timeline_clip").find(x => x.clip_id === "v1")
        mousePress(c, 97, 30)
        mouseMove(c, 75, 30)
        const ghost = overlay(h, "trim_ghost")
        compare(ghost.x, 20)
        compare(ghost.width, 80)
        compare(ghost.y, 68)
        const partners = items_named(findChild(h, "linked_trim_layer"), "")
            .filter(r => r.height === 55 && r.y === 136)
        compare(partners.length, 1)
        compare(overlay(h, "trim_snap_line").x, 100)
        const badge = overlay(h, "trim_badge")
        compare(findChild(badge, "badge_caption").text, "00:00:01:15  -10")  // 40 ticks at 25 fps
        mouseRelease(c, 75, 30)
    }

    // The selection dragged 10 px, 5 ticks: v1 would start at 15.
    function test_group_move_layers() {
        project([track("t1", 0, [clip_row("v1", 10, 50)]), track("t2", 0, [clip_row("v2", 100, 50)])])
        TimelineState.selected_clips = ["v1", "v2"]
        const h = make_host()
        const c = items_named(h, "timeline_clip").find(x => x.clip_id === "v1")
        mousePress(c, 20, 30)
        mouseMove(c, 30, 30)
        verify(TimelineInteraction.clip_drag_group)
        verify(findChild(h, "group_landing_layer").active)
        verify(findChild(h, "group_ghost_layer").active)
        const g = h.group_preview
        compare(g.delta, 5)
        compare(g.ghosts.map(r => [r.start, r.lane]), [[15, 0], [105, 1]])
        verify(!overlay(h, "move_ghost"))
        verify(overlay(h, "group_move_badge"))
        compare(findChild(overlay(h, "group_move_badge"), "badge_caption").text, "00:00:00:15")
        mouseRelease(c, 30, 30)
    }

    // An item dropped at tick 30 over video, locked video, text and audio
    // lanes: a lane of its own kind that is not locked takes it (a box on that
    // lane); otherwise a new track is shown (the line in the gap) where it will
    // be made: at the lane's row, held above the audio rows, and for audio
    // below every other row.
    function test_library_drop_landing_data() {
        return [
            { tag: "video item on a video lane", kind: Kinds.Video, lane: 0, box: true, y: 68 },
            { tag: "audio item on an audio lane", kind: Kinds.Audio, lane: 3, box: true, y: 272 },
            { tag: "text item on a text lane", kind: Kinds.Text, lane: 2, box: true, y: 204 },
            { tag: "audio item on a video lane", kind: Kinds.Audio, lane: 0, box: false, new_lane: 3 },
            { tag: "audio item past the last lane", kind: Kinds.Audio, lane: 9, box: false, new_lane: 4 },
            { tag: "text item on a video lane", kind: Kinds.Text, lane: 0, box: false, new_lane: 0 },
            { tag: "sticker on a text lane", kind: Kinds.Sticker, lane: 2, box: false, new_lane: 2 },
            { tag: "sticker on an audio lane", kind: Kinds.Sticker, lane: 3, box: false, new_lane: 3 },
            { tag: "locked lane", kind: Kinds.Video, lane: 1, box: false, new_lane: 1 },
            // Just above the main track (the locked one), never below it.
            { tag: "past the last lane", kind: Kinds.Video, lane: 9, box: false, new_lane: 1 },
        ]
    }
    function test_library_drop_landing(data) {
        project([track("t1", 0, []), track("t3", 0, [], { locked: true }), track("t4", 2, []), track("t2", 1, [])])
        AppState.library_drag_active = true
        AppState.library_drag_track_kind = data.kind
        AppState.library_drag_duration_ticks = 40
        const h = make_host()
        h.drop_tick = 30
        h.drop_lane = data.lane
        h.library_drag_over = true
        const box = overlay(h, "drop_landing")
        compare(!!box, data.box)
        if (data.box) {
            compare(box.y, data.y)
            compare(box.x, 60)
            compare(box.width, 80)
        }
        const line = overlay(h, "drop_new_track_line")
        compare(!!line, !data.box)
        if (!data.box)
            compare(line.y, (data.new_lane + 1) * 68 - Theme.palette.lane_gap * 0.5 - 1)
        verify(overlay(h, "drop_badge"))
        h.library_drag_over = false
        verify(!overlay(h, "drop_landing"))
    }
    // A drop that makes a track shows that track at its row: a line in the
    // gap and a half-height box of the item's length. A text track goes no
    // lower than above the audio row.
    function test_library_drop_onto_a_new_track_data() {
        return [
            { tag: "above the first lane", lane: 0, row: 0 },
            { tag: "between lanes", lane: 1, row: 1 },
            { tag: "below the last lane", lane: 2, row: 1 },
        ]
    }
    function test_library_drop_onto_a_new_track(data) {
        project([track("t1", 0, []), track("t2", 1, [])])
        AppState.library_drag_active = true
        AppState.library_drag_track_kind = Kinds.Text
        AppState.library_drag_duration_ticks = 40
        const h = make_host()
        h.drop_tick = 30
        h.drop_lane = data.lane
        h.library_drag_over = true
        verify(!overlay(h, "drop_landing"))
        const gap = Theme.palette.lane_gap
        const line = overlay(h, "drop_new_track_line")
        compare(line.y, (data.row + 1) * 68 - gap * 0.5 - 1)
        const landing = overlay(h, "drop_new_track_landing")
        compare(landing.x, 60)
        compare(landing.width, 80)
        compare(landing.y + landing.height / 2, (data.row + 1) * 68 - gap * 0.5)
        h.library_drag_over = false
        verify(!overlay(h, "drop_new_track_line"))
    }

    // On the main track with the magnet on, an item dropped at tick 60 goes
    // in before c2 (its middle is at 100): the bar at 50, no snapping.
    function test_library_drop_insert() {
        project([track("t1", 0, [clip_row("c1", 0, 50), clip_row("c2", 50, 100)])])
        AppState.library_drag_duration_ticks = 40
        TimelineState.magnet_enabled = true
        const h = make_host()
        h.drop_tick = 60
        h.library_drag_over = true
        verify(!overlay(h, "drop_landing"))
        compare(overlay(h, "drop_insert_marker").x, 98.5)
        verify(!overlay(h, "drop_snap_line"))
        compare(findChild(overlay(h, "drop_badge"), "badge_caption").text, "00:00:02:00")
    }
    // Without the magnet an item dropped at tick 52 snaps to c1's end.
    function test_library_drop_snap() {
        project([track("t1", 0, [clip_row("c1", 0, 50)])])
        AppState.library_drag_duration_ticks = 40
        TimelineState.magnet_enabled = false
        const h = make_host()
        h.drop_tick = 52
        h.library_drag_over = true
        verify(!overlay(h, "drop_insert_marker"))
        const box = overlay(h, "drop_landing")
        compare(box.x, 100)
        compare(overlay(h, "drop_snap_line").x, 100)
        compare(findChild(overlay(h, "drop_badge"), "badge_caption").text, "00:00:02:00")
    }

    function test_marquee() {
        project([])
        const h = make_host()
        TimelineInteraction.marquee_start_x = 50
        TimelineInteraction.marquee_start_y = 80
        TimelineInteraction.marquee_end_x = 10
        TimelineInteraction.marquee_end_y = 120
        TimelineInteraction.marquee_active = true
        const band = overlay(h, "marquee")
        compare([band.x, band.y, band.width, band.height], [10, 80, 40, 40])
    }
}
