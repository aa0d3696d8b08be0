import QtQuick
import QtQuick.Shapes
import QtTest
import Vantrel
import VantrelTest

// The timeline clip: geometry and layers, selection and the move and trim
// gestures it hands to the panel (with their cancel paths), fades, keyframe
// retiming, tiles and badges.
TestCase {
    id: test
    name: "TimelineClip"
    when: windowShown
    width: 1200
    height: 400
    visible: true

    function init() {
        Probe.fresh_globals()
        ClipProbe.reset()
        TimelineState.zoom = 2.0
        TimelineInteraction.lanes_width = 1000
    }

    Component { id: clip_component; TimelineClip {} }
    Component { id: lanes_component; Item { width: 1; height: 400 } }

    function row_of(extra) {
        const r = {
            id: "c1", name: "Beach", base_start: 50, start: 50, duration: 100,
            duration_rate_num: 25, duration_rate_den: 1, media_id: "7", has_audio: false,
            volume: 1, volume_keyframed: false, fade_in: 0, fade_out: 0, speed: 1,
            speed_text: "", duration_text: "4s", kind: "", text: "", source_start_seconds: 0,
            beat_ticks: [], position_keyframes: [], anchor_keyframes: [], scale_keyframes: [],
            rotation_keyframes: [], opacity_keyframes: [],
        }
        for (const k in extra) r[k] = extra[k]
        return r
    }
    function make_clip(extra, props) {
        const p = { row: row_of(extra || {}), track_id: "t1", track_kind: Kinds.Video,
                    track_color: "#FF4A6FA5", track_index: 1 }
        for (const k in props) p[k] = props[k]
        const c = createTemporaryObject(clip_component, test, p)
        verify(c)
        return c
    }
    function part(c, name) { return findChild(c, name) }
    // A layer that a loader further up let go of lingers until the event
    // loop deletes it, hidden: shown means loaded and visible.
    function shown(c, name) {
        const l = part(c, name)
        return !!l && l.active === true && l.visible
    }

    // ---- geometry and layers -------------------------------------------

    function test_geometry_data() {
        return [
            { tag: "plain", duration: 100, zoom: 2, x: 100, width: 200, trim: 6, radius: 4 },
            { tag: "12 px wide", duration: 6, zoom: 2, x: 100, width: 12, trim: 4, radius: 4 },
            { tag: "zero length", duration: 0, zoom: 2, x: 100, width: 0, trim: 0, radius: 4 },
            // However long, a clip keeps its rounded ends.
            { tag: "4096 px", duration: 2048, zoom: 2, x: 100, width: 4096, trim: 6, radius: 4 },
            { tag: "40,000 px", duration: 20000, zoom: 2, x: 100, width: 40000, trim: 6, radius: 4 },
        ]
    }
    function test_geometry(data) {
        TimelineState.zoom = data.zoom
        const c = make_clip({ duration: data.duration })
        compare(c.x, data.x)
        compare(c.y, 2.5)
        compare(c.width, data.width)
        compare(c.height, 55)
        compare(c.radius, data.radius)
        compare(part(c, "left_trim_zone").width, data.trim)
        compare(part(c, "right_trim_zone").x, data.width - data.trim)
        compare(part(c, "body_zone").width, data.width)
    }

    function test_layers_by_kind_data() {
        return [
            { tag: "video with sound", track: Kinds.Video, extra: { has_audio: true },
              on: ["filmstrip_strip", "audio_band_strip"], off: ["waveform_strip", "text_label"] },
            { tag: "video without sound", track: Kinds.Video, extra: {},
              on: ["filmstrip_strip"], off: ["audio_band_strip", "waveform_strip"] },
            { tag: "audio", track: Kinds.Audio, extra: { has_audio: true },
              on: ["waveform_strip"], off: ["filmstrip_strip", "audio_band_strip"] },
            { tag: "text clip", track: Kinds.Text, extra: { media_id: "", kind: "text", text: "Hello" },
              on: ["text_label"], off: ["filmstrip_strip", "waveform_strip", "solid_fill"] },
            { tag: "solid", track: Kinds.Video, extra: { media_id: "", kind: "solid", generator_color: "#FF00FF00" },
              on: ["solid_fill"], off: ["filmstrip_strip", "shape_swatch"] },
            { tag: "ellipse", track: Kinds.Sticker, extra: { media_id: "", kind: "ellipse", generator_color: "#FFFF0000" },
              on: ["shape_swatch"], off: ["solid_fill", "filmstrip_strip"] },
            { tag: "media on a sticker track", track: Kinds.Sticker, extra: {},
              on: [], off: ["filmstrip_strip", "waveform_strip", "audio_band_strip"] },
        ]
    }
    function test_layers_by_kind(data) {
        const c = make_clip(data.extra, { track_kind: data.track })
        for (const n of data.on) verify(shown(c, n), n + " should exist")
        for (const n of data.off) verify(!shown(c, n), n + " should not exist")
    }

    function test_dimmed_and_locked() {
        const c = make_clip({ base_start: 400 }, { track_enabled: false })
        verify(c.dimmed)
        compare(Math.round(c.color.a * 255), 89)
        const locked = make_clip({}, { track_locked: true })
        verify(!part(locked, "body_zone").enabled)
        verify(!part(locked, "left_trim_zone").enabled)
        mousePress(locked, 100, 20)
        mouseRelease(locked, 100, 20)
        compare(TimelineState.selected_clips, [])
        compare(TimelineInteraction.clip_drag_clip, "")
    }

    function test_text_label_falls_back_to_name() {
        const c = make_clip({ media_id: "", kind: "text", text: "", name: "Text" }, { track_kind: Kinds.Text })
        const label = findChild(c, "clip_text_label")
        verify(label)
        compare(label.text, "Text")
    }

    // ---- selection and moves --------------------------------------------

    // ---- marks over the body --------------------------------------------

    function items_named(root, name) {
        const out = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const k = item.children[i]
                if (k.objectName === name && k.visible) out.push(k)
                walk(k)
            }
        }
        walk(root)
        return out.sort((a, b) => a.x - b.x)
    }

    // Grips are short bars 2 px inside the edges, half the clip's height and
    // centred; on a very narrow clip they land where those numbers put them.
    function test_selection_grips_and_outline_data() {
        return [
            { tag: "200 px", duration: 100, left: 2, right: 196 },
            { tag: "5 px: right grip left of the left one", duration: 2.5, left: 2, right: 1 },
            { tag: "3 px: right grip left of the origin", duration: 1.5, left: 2, right: -1 },
        ]
    }
    function test_selection_grips_and_outline(data) {
        TimelineState.selected_clips = ["c1"]
        const c = make_clip({ duration: data.duration })
        const grips = items_named(c, "trim_grip")
        compare(grips.length, 2)
        const xs = grips.map(g => g.x).sort((a, b) => a - b)
        compare(xs, [Math.min(data.left, data.right), Math.max(data.left, data.right)])
        for (const g of grips) {
            compare(g.width, 2)
            compare(g.height, 27.5)
            compare(g.y, 13.75)
            compare(g.radius, 1)
            compare(g.color, Theme.palette.text_primary)
        }
        const outline = part(c, "selection_outline").item
        compare(outline.border.width, 1)
        compare(outline.border.color, Theme.palette.text_primary)
        compare(outline.width, c.clip_width)
    }

    function test_dimmed_outline_fades_but_grips_do_not() {
        TimelineState.selected_clips = ["c1"]
        const c = make_clip({}, { track_enabled: false })
        verify(c.dimmed)
        const ink = Theme.palette.text_primary
        const border = part(c, "selection_outline").item.border.color
        compare(Math.round(border.a * 255), 0x59)
        compare([border.r, border.g, border.b], [ink.r, ink.g, ink.b])
        for (const g of items_named(c, "trim_grip")) {
            compare(g.color, ink)
            compare(g.opacity, 1)
        }
    }

    // One dot per volume keyframe, centred on its tick and on the height the
    // line gives its value; values beyond 0..2 sit on the edges.
    function test_volume_envelope_dots() {
        const c = make_clip({ has_audio: true, volume_keyframed: true, volume_path: "M 0.0 500.0 L 1000.0 500.0",
                              volume_keyframes: [{ tick: 50, value: 1.0 }, { tick: 100, value: 0.5 },
                                                 { tick: 140, value: 3.0 }, { tick: 200, value: -1 }] },
                            { track_kind: Kinds.Audio })
        verify(shown(c, "volume_envelope"))
        const dots = items_named(c, "volume_dot")
        compare(dots.map(d => [d.x, d.y]), [[-3, 24.5], [97, 38.25], [177, -3], [297, 52]])
        for (const d of dots) {
            compare([d.width, d.height, d.radius, d.border.width], [6, 6, 3, 1])
            compare(d.color, Theme.palette.highlight)
            compare(d.border.color, Qt.color("#FFFFFFFF"))
        }
        const layer = part(c, "volume_envelope").item
        compare(layer.opacity, 0.9)
        c.track_enabled = false
        compare(layer.opacity, 0.4)
        // A video clip with the same keyframes shows no envelope.
        const v = make_clip({ has_audio: true, volume_keyframed: true, volume_keyframes: [{ tick: 50, value: 1 }] })
        verify(!shown(v, "volume_envelope"))
    }

    function test_beat_ticks() {
        const c = make_clip({ beat_ticks: [50, 80, 149] })
        const ticks = items_named(c, "beat_tick")
        compare(ticks.map(t => t.x), [-1, 59, 197])
        for (const t of ticks) {
            compare([t.y, t.width, t.height, t.radius], [55 - 9, 2, 8, 1])
            compare(t.color, Qt.color("#FFFFD34D"))
        }
        const layer = part(c, "beat_ticks").item
        compare(layer.opacity, 0.95)
        c.track_enabled = false
        compare(layer.opacity, 0.4)
    }

    function test_plain_press_selects_and_starts_a_move() {
        const c = make_clip()
        mousePress(c, 100, 30)
        compare(TimelineState.selected_clips, ["c1"])
        compare(TimelineState.selected_clip, "c1")
        compare(TimelineInteraction.clip_drag_clip, "c1")
        compare(TimelineInteraction.clip_drag_track, "t1")
        compare(TimelineInteraction.clip_drag_start, 50)
        compare(TimelineInteraction.clip_drag_duration, 100)
        compare(TimelineInteraction.clip_drag_lane, 1)
        compare(TimelineInteraction.clip_drag_label, "Beach")
        verify(!TimelineInteraction.clip_drag_group)
        verify(AppState.interaction_counter > 0)
        verify(c.dimmed)
        mouseMove(c, 140, 10)
        compare(TimelineInteraction.clip_drag_dx, 40)
        compare(TimelineInteraction.clip_drag_dy, -20)
        mouseRelease(c, 140, 10)
        verify(TimelineInteraction.clip_drag_commit)
    }

    // c1 on t1 and its sound a1 on t2, linked.
    function linked_project() {
        Probe.apply_project({ timeline: { rate_num: 25, rate_den: 1, tracks: [
            { id: "t1", kind: 0, clips: [row_of({ link_id: "g" })] },
            { id: "t2", kind: 1, clips: [row_of({ id: "a1", link_id: "g" })] } ] } })
    }

    // The press selects the clip with its sound, and drags the clip as one
    // (the program brings its sound by as much): only a selection of more
    // than the clip's own group moves as a group.
    function test_linked_press_selects_the_group_and_drags_the_clip() {
        linked_project()
        const c = make_clip()
        mousePress(c, 100, 30)
        compare(TimelineState.selected_clips, ["c1", "a1"])
        verify(!TimelineInteraction.clip_drag_group)
        mouseRelease(c, 100, 30)
        // Pressed again, the selection it made stays and still drags one clip.
        mousePress(c, 100, 30)
        compare(TimelineState.selected_clips, ["c1", "a1"])
        verify(!TimelineInteraction.clip_drag_group)
        mouseRelease(c, 100, 30)
    }

    function test_press_in_a_multi_selection_keeps_it() {
        TimelineState.selected_clips = ["x", "c1", "y"]
        TimelineState.selected_clip = "x"
        const c = make_clip()
        mousePress(c, 100, 30)
        compare(TimelineState.selected_clips, ["x", "c1", "y"])
        compare(TimelineState.selected_clip, "c1")
        compare(TimelineState.selected_track, "t1")
        verify(TimelineInteraction.clip_drag_group)
        mouseRelease(c, 100, 30)
    }

    function test_shift_press_toggles_without_a_drag() {
        TimelineState.selected_clips = ["x"]
        const c = make_clip()
        mousePress(c, 100, 30, Qt.LeftButton, Qt.ShiftModifier)
        compare(TimelineState.selected_clips, ["x", "c1"])
        compare(TimelineInteraction.clip_drag_clip, "")
        mouseMove(c, 150, 30)
        compare(TimelineInteraction.clip_drag_dx, 0)
        mouseRelease(c, 150, 30)
        verify(!TimelineInteraction.clip_drag_commit)
        mouseClick(c, 100, 30, Qt.LeftButton, Qt.ShiftModifier)
        compare(TimelineState.selected_clips, ["x"])
    }

    function test_right_press_does_nothing() {
        const c = make_clip()
        mousePress(c, 100, 30, Qt.RightButton)
        mouseRelease(c, 100, 30, Qt.RightButton)
        compare(AppState.interaction_counter, 0)
        compare(TimelineState.selected_clips, [])
    }

    function test_cancelled_move_clears_without_commit() {
        const c = make_clip()
        mousePress(c, 100, 30)
        mouseMove(c, 160, 30)
        part(c, "body_zone").canceled()
        mouseRelease(c, 160, 30)
        compare(TimelineInteraction.clip_drag_clip, "")
        compare(TimelineInteraction.clip_drag_dx, 0)
        verify(!TimelineInteraction.clip_drag_commit)
        verify(!c.dimmed)
    }

    function test_clip_destroyed_mid_move_clears_the_gesture() {
        const c = make_clip()
        mousePress(c, 100, 30)
        mouseMove(c, 160, 30)
        c.destroy()
        wait(0)
        mouseRelease(test, 260, 30)
        compare(TimelineInteraction.clip_drag_clip, "")
        verify(!TimelineInteraction.clip_drag_commit)
    }

    function test_group_edit_dims_every_selected_clip() {
        TimelineState.selected_clips = ["c1", "c2"]
        const a = make_clip()
        const b = make_clip({ id: "c2", base_start: 300 })
        verify(!b.dimmed)
        mousePress(a, 100, 30)
        verify(b.dimmed)
        mouseRelease(a, 100, 30)
        TimelineInteraction.clip_drag_clip = ""
        TimelineInteraction.clip_drag_track = ""
        verify(!b.dimmed)
    }

    // ---- trims ----------------------------------------------------------

    function test_trim_edges_data() {
        return [
            { tag: "start edge", x: 2, from_start: true },
            { tag: "end edge", x: 197, from_start: false },
        ]
    }
    function test_trim_edges(data) {
        linked_project()
        TimelineState.selected_clips = ["x", "y"]
        const c = make_clip()
        mousePress(c, data.x, 30)
        // A trim always reselects the pressed clip (with its linked partner).
        compare(TimelineState.selected_clips, ["c1", "a1"])
        compare(TimelineInteraction.trim_clip, "c1")
        compare(TimelineInteraction.trim_from_start, data.from_start)
        compare(TimelineInteraction.trim_duration, 100)
        compare(TimelineInteraction.trim_lane, 1)
        verify(c.dimmed)
        mouseMove(c, data.x - 30, 30)
        compare(TimelineInteraction.trim_delta, -30)
        mouseRelease(c, data.x - 30, 30)
        verify(TimelineInteraction.trim_commit)
    }

    function test_cancelled_trim_aborts() {
        const c = make_clip()
        mousePress(c, 197, 30)
        mouseMove(c, 230, 30)
        part(c, "right_trim_zone").canceled()
        mouseRelease(c, 230, 30)
        verify(!TimelineInteraction.trim_commit)
        compare(TimelineInteraction.trim_clip, "")
        compare(TimelineInteraction.trim_delta, 0)
    }

    // ---- fades ----------------------------------------------------------

    function audio_clip(extra) {
        TimelineState.selected_clips = ["c1"]
        return make_clip(Object.assign({ has_audio: true }, extra || {}), { track_kind: Kinds.Audio })
    }
    function handle(c, name) { return findChild(c, name) }

    function test_fade_drag_commits_seconds() {
        // 100 ticks at 25/s = 4 s over 200 px: 1 s of fade-in = 50 px.
        const c = audio_clip({ fade_in: 1, fade_out: 0.5 })
        const h = handle(c, "fade_in_handle")
        verify(h)
        compare(h.x, 50 - 7)
        mousePress(h, 7, 7)
        compare(c.fade_drag_mode, 1)
        mouseMove(h, 57, 7)
        compare(c.fade_in_shown_px, 100)
        verify(shown(c, "fade_in_curve"))
        mouseRelease(h, 57, 7)
        compare(ClipProbe.count("set_clip_fades"), 1)
        const args = ClipProbe.last("set_clip_fades")
        compare(args[0], "c1")
        fuzzyCompare(args[1], 2.0, 1e-5)
        fuzzyCompare(args[2], 0.5, 1e-6)
        compare(c.fade_drag_mode, 0)
        compare(c.fade_drag_dx, 0)
    }

    // Before the version that holds a fade the inspector sent, a drag of the
    // other handle keeps it, and what the drag sends is kept in turn.
    function test_fade_drag_keeps_the_fade_sent_before_the_version() {
        const c = audio_clip({ fade_in: 1, fade_out: 0.5 })
        AppState.keep_sent("audio", "c1", { volume: 0.5, fade_in: 1, fade_out: 2 })
        const h = handle(c, "fade_in_handle")
        mousePress(h, 7, 7)
        mouseMove(h, 57, 7)
        mouseRelease(h, 57, 7)
        const args = ClipProbe.last("set_clip_fades")
        fuzzyCompare(args[1], 2.0, 1e-5)
        fuzzyCompare(args[2], 2.0, 1e-6)
        const kept = AppState.sent("audio", "c1")
        fuzzyCompare(kept.fade_in, 2.0, 1e-5)
        fuzzyCompare(kept.fade_out, 2.0, 1e-6)
        compare(kept.volume, 0.5)
    }

    function test_fade_out_drag_is_clamped_to_the_clip() {
        const c = audio_clip({ fade_out: 1 })
        const h = handle(c, "fade_out_handle")
        mousePress(h, 7, 7)
        mouseMove(h, -400, 7)
        compare(c.fade_out_shown_px, 200)
        mouseRelease(h, -400, 7)
        fuzzyCompare(ClipProbe.last("set_clip_fades")[2], 4.0, 1e-5)
    }

    function test_fade_click_without_change_sends_nothing() {
        const c = audio_clip({ fade_in: 1 })
        mouseClick(handle(c, "fade_in_handle"), 7, 7)
        compare(ClipProbe.count("set_clip_fades"), 0)
        compare(c.fade_drag_mode, 0)
    }

    function test_cancelled_fade_drag_sends_nothing() {
        const c = audio_clip({ fade_in: 1 })
        const h = handle(c, "fade_in_handle")
        mousePress(h, 7, 7)
        mouseMove(h, 40, 7)
        findChild(h, "fade_hit_area").canceled()
        mouseRelease(h, 40, 7)
        compare(ClipProbe.count("set_clip_fades"), 0)
        compare(c.fade_drag_mode, 0)
        compare(c.fade_in_shown_px, 50)
    }

    function test_fade_handles_only_on_selected_undimmed_audio() {
        const c = audio_clip({})
        verify(shown(c, "fade_handles"))
        TimelineState.selected_clips = []
        verify(!shown(c, "fade_handles"))
        const v = make_clip({}, { track_kind: Kinds.Video })
        TimelineState.selected_clips = ["c1"]
        verify(!shown(v, "fade_handles"))
    }

    // ---- keyframes ------------------------------------------------------

    function keyed_clip() {
        TimelineState.selected_clips = ["c1"]
        return make_clip({
            position_keyframes: [{ tick: 60, value: 0 }, { tick: 100, value: 1 }],
            opacity_keyframes: [{ tick: 100, value: 1 }],
        })
    }
    function markers(c) {
        const out = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const k = item.children[i]
                if (k.objectName === "keyframe_marker") out.push(k)
                walk(k)
            }
        }
        walk(c)
        return out.sort((a, b) => a.tick - b.tick)
    }

    function test_one_marker_per_keyframe_tick() {
        const c = keyed_clip()
        const m = markers(c)
        compare(m.length, 2)
        compare(m[0].tick, 60)
        compare(m[0].x, (60 - 50) * 2 - 7)
        compare(m[1].tick, 100)
        TimelineState.selected_clips = []
        compare(markers(c).length, 0)
    }

    function test_keyframe_retime_data() {
        return [
            { tag: "forward 20 px = 10 ticks", dx: 20, sent: [60, 70] },
            { tag: "half a tick goes away from zero", dx: 3, sent: [60, 62] },
            { tag: "past the end stops at the last tick", dx: 1000, sent: [60, 149] },
            { tag: "before the start stops at the start", dx: -100, sent: [60, 50] },
            { tag: "back where it began sends nothing", dx: 0, sent: null },
        ]
    }
    function test_keyframe_retime(data) {
        TimelineState.zoom = 2
        const c = keyed_clip()
        const m = markers(c)[0]
        mousePress(m, 7, 7)
        compare(c.keyframe_drag_tick, 60)
        verify(shown(c, "keyframe_drop_marker"))
        mouseMove(m, 7 + data.dx, 7)
        mouseRelease(m, 7 + data.dx, 7)
        if (data.sent === null) {
            compare(ClipProbe.count("retime_keyframes"), 0)
        } else {
            compare(ClipProbe.last("retime_keyframes"), ["c1", data.sent[0], data.sent[1]])
        }
        compare(c.keyframe_drag_tick, -1)
        verify(!shown(c, "keyframe_drop_marker"))
    }

    // On a long timeline the dragged keyframe's landing tick stays whole: the
    // drop marker is drawn where the retime sends it.
    function test_keyframe_retime_past_thirty_two_bits() {
        const far = 8589934592
        TimelineState.zoom = 2
        TimelineState.selected_clips = ["c1"]
        // The lanes' content scrolled to the clip, so the pointer can reach it.
        const lanes = createTemporaryObject(lanes_component, test, { x: -2 * far })
        const c = clip_component.createObject(lanes, {
            row: row_of({ base_start: far, start: far, position_keyframes: [{ tick: far + 10, value: 0 }] }),
            track_id: "t1", track_kind: Kinds.Video, track_color: "#FF4A6FA5", track_index: 1 })
        const m = markers(c)[0]
        compare(m.tick, far + 10)
        mousePress(m, 7, 7)
        mouseMove(m, 7 + 20, 7)
        compare(c.keyframe_drag_target, far + 20)
        const drop = part(c, "keyframe_drop_marker").item
        compare(drop.x + 4.5, m.x + 7 + 20)
        mouseRelease(m, 7 + 20, 7)
        compare(ClipProbe.last("retime_keyframes"), ["c1", far + 10, far + 20])
    }

    function test_keyframe_right_press_removes_and_cancel_sends_nothing() {
        const c = keyed_clip()
        const m = markers(c)[1]
        mousePress(m, 7, 7, Qt.RightButton)
        compare(ClipProbe.last("remove_keyframes"), ["c1", 100])
        compare(c.keyframe_drag_tick, -1)
        mouseRelease(m, 7, 7, Qt.RightButton)
        const first = markers(c)[0]
        mousePress(first, 7, 7)
        mouseMove(first, 40, 7)
        findChild(first, "keyframe_hit_area").canceled()
        mouseRelease(first, 40, 7)
        compare(ClipProbe.count("retime_keyframes"), 0)
        compare(c.keyframe_drag_tick, -1)
    }

    function test_keyframe_markers_inert_on_a_locked_track() {
        TimelineState.selected_clips = ["c1"]
        const c = make_clip({ position_keyframes: [{ tick: 60, value: 0 }] }, { track_locked: true })
        const m = markers(c)
        compare(m.length, 1)
        mousePress(m[0], 7, 7, Qt.RightButton)
        mouseRelease(m[0], 7, 7, Qt.RightButton)
        compare(ClipProbe.count("remove_keyframes"), 0)
    }

    // ---- badges ---------------------------------------------------------

    function test_badges_data() {
        return [
            { tag: "muted", extra: { volume: 0 }, on: ["muted_badge"], text: null },
            { tag: "volume", extra: { volume: 0.5 }, on: ["volume_badge"], text: "50%" },
            // Exact halves go to the even neighbour.
            { tag: "volume 12.5 %", extra: { volume: 0.125 }, on: ["volume_badge"], text: "12%" },
            { tag: "volume 112.5 %", extra: { volume: 1.125 }, on: ["volume_badge"], text: "112%" },
            { tag: "volume 37.5 %", extra: { volume: 0.375 }, on: ["volume_badge"], text: "38%" },
            { tag: "fade", extra: { fade_in: 1 }, on: ["fade_badge"], text: null },
            { tag: "volume keyframes win", extra: { volume: 0, volume_keyframed: true },
              on: ["volume_keys_badge"], text: null },
            { tag: "speed", extra: { speed_text: "2x" }, on: ["speed_badge"], text: "2x" },
            { tag: "reversed", extra: { speed_text: "2x R" }, on: ["speed_badge"], text: "2x R" },
            { tag: "reversed at normal speed", extra: { speed_text: "R" }, on: ["speed_badge"], text: "R" },
            { tag: "plain", extra: {}, on: [], text: null },
        ]
    }
    function test_badges(data) {
        const all = ["muted_badge", "volume_badge", "fade_badge", "volume_keys_badge", "speed_badge"]
        const c = make_clip(data.extra)
        const row = findChild(c, "clip_badge_row")
        verify(row)
        for (const n of all) compare(shown(row, n), data.on.indexOf(n) >= 0, n)
        verify(shown(row, "duration_badge"))
        if (data.text !== null) {
            const label = findChild(part(row, data.on[0]), "badge_label")
            compare(label.text, data.text)
        }
        if (data.tag === "muted") {
            // A speaker from x 0.8 to 5.8 and a cross from 7 to 9.4 in its
            // 10 x 10 box, with flat ends and mitred corners.
            const stroke = findChild(part(row, "muted_badge"), "badge_icon").data[0]
            compare(stroke.pathElements[0].path,
                    "M0.8 3.4 L3 3.4 L5.8 1 L5.8 9 L3 6.6 L0.8 6.6 Z M7 3.6 L9.4 6.4 M9.4 3.6 L7 6.4")
            compare(stroke.capStyle, ShapePath.FlatCap)
            compare(stroke.joinStyle, ShapePath.MiterJoin)
            compare(stroke.fillRule, ShapePath.WindingFill)
        }
        const duration = findChild(row, "duration_label")
        compare(duration.text, "4s")
        // The length is the text colour at alpha 191.
        compare(Math.round(duration.color.a * 255), 191)
        compare(findChild(row, "clip_name").text, "Beach")
    }

    function test_badge_thresholds_data() {
        return [
            { tag: "40 px: no band", width_ticks: 20, band: false, badge: false, duration: false },
            { tag: "50 px: band, no badge", width_ticks: 25, band: true, badge: false, duration: false },
            { tag: "60 px: badges", width_ticks: 30, band: true, badge: true, duration: false },
            { tag: "91 px: duration", width_ticks: 45.5, band: true, badge: true, duration: true },
        ]
    }
    function test_badge_thresholds(data) {
        const c = make_clip({ duration: data.width_ticks, speed_text: "2x" })
        compare(shown(c, "badge_row"), data.band)
        if (!data.band) return
        const row = findChild(c, "clip_badge_row")
        compare(shown(row, "speed_badge"), data.badge)
        compare(shown(row, "duration_badge"), data.duration)
    }

    function test_missing_media_clip_keeps_its_name_and_asks_no_sound() {
        // A clip whose medium is missing: the projection gives it no sound.
        Probe.apply_project({ media: [{ id: "7", name: "gone.mp4", path: "/x/gone.mp4", missing: true }] })
        const c = make_clip({ has_audio: false })
        verify(shown(c, "filmstrip_strip"))
        verify(!shown(c, "audio_band_strip"))
        compare(findChild(c, "clip_name").text, "Beach")
    }

    // ---- tiles ----------------------------------------------------------

    function tiles_of(c) {
        const out = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const k = item.children[i]
                if (k.objectName === "clip_tile") out.push(k)
                walk(k)
            }
        }
        walk(c)
        return out
    }

    function test_tiles_follow_the_renderer_revision() {
        Probe.apply_project({ media: [{ id: "7", name: "a.mp4", path: "/a.mp4", missing: false }] })
        const c = make_clip()
        const asked = ClipProbe.count("filmstrip_tile")
        verify(asked >= 1)
        compare(ClipProbe.last("filmstrip_tile")[0], "7")
        compare(tiles_of(c).length, 4)        // 200 px in 64-px tiles
        ClipProbe.deliver_tiles()
        verify(ClipProbe.count("filmstrip_tile") > asked)
    }

    function test_relinked_medium_asks_for_tiles_again() {
        const media = { id: "7", name: "a.mp4", path: "/old/a.mp4", missing: true }
        const track = { id: "t1", name: "Video", kind: 0, color: "#FF4A6FA5", enabled: true,
                        locked: false, muted: false, duck_source: false,
                        clips: [row_of({})], transitions: [] }
        Probe.apply_project({ media: [media], timeline: { rate_num: 25, rate_den: 1, tracks: [track] } })
        const c = make_clip()
        const before = ClipProbe.count("filmstrip_tile")
        // The relink changes the medium only; the clip's row stays the same.
        Probe.apply_project({ media: [{ id: "7", name: "a.mp4", path: "/new/a.mp4", missing: false }],
                              timeline: { rate_num: 25, rate_den: 1, tracks: [track] } })
        verify(ClipProbe.count("filmstrip_tile") > before)
    }

    function test_far_scroll_does_not_ask_again() {
        const c = make_clip()
        const asked = ClipProbe.count("filmstrip_tile")
        TimelineInteraction.scroll_x = -20000
        TimelineInteraction.scroll_x = -40000
        compare(ClipProbe.count("filmstrip_tile"), asked + 1)
    }
}
