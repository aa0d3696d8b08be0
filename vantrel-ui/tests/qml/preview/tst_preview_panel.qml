import QtQuick
import QtTest
import Vantrel
import VantrelTest
import "../fixtures/timeline_end.js" as TimelineEnd

// The player panel: canvas fit, view limits, the transform box with its drags
// and commands, the transport bar, and the panel header and resize handles.
TestCase {
    id: test
    name: "PreviewPanel"
    when: windowShown
    width: 900
    height: 800
    visible: true

    // 820 x 714 gives a viewport of exactly 800 x 600 (50 header, 24 gap,
    // 30 transport bar, 10 padding around).
    Component {
        id: panel_component
        PreviewPanel { width: 820; height: 714 }
    }

    function init() {
        Probe.fresh_globals()
        Theme.theme = 0
    }

    function make_panel(canvas_w, canvas_h) {
        Probe.apply_project({ timeline: { canvas_width: canvas_w === undefined ? 1920 : canvas_w,
                                          canvas_height: canvas_h === undefined ? 1080 : canvas_h } })
        const panel = createTemporaryObject(panel_component, test)
        verify(panel)
        return panel
    }
    function part(panel, name) {
        const item = findChild(panel, name)
        verify(item, name)
        return item
    }
    function make_transform(fields) {
        const r = { anchor_x: 0.5, anchor_y: 0.5, guide_x: 0, guide_y: 0, opacity: 1,
                    position_x: 0, position_y: 0, rotation: 0, scale: 1, changed: true,
                    snapped_x: false, snapped_y: false, valid: true }
        for (const k in fields) r[k] = fields[k]
        return r
    }
    // An 800 x 600 canvas fills the 800 x 600 viewport at a scale of 1, so
    // canvas and view pixels agree. c1 is a 200 x 100 rectangle on t1 from
    // (100, 100) to (300, 200), anchored in its middle (200, 150), its
    // rotation handle 26 px under its bottom edge at (200, 226). c2 is a
    // 100 x 100 rectangle on t2 from (450, 400) to (550, 500), linked to the
    // sound clip a2.
    function rect_clip(id, left, top, w, h, fields) {
        const r = { id: id, kind: "rect", start: 0, duration: 100, content_width: w, content_height: h,
                    position_x: (left + w / 2 - 400) / 800, position_y: (top + h / 2 - 300) / 600,
                    anchor_x: 0.5, anchor_y: 0.5, scale: 1, rotation: 0, opacity: 1 }
        for (const k in fields) r[k] = fields[k]
        return r
    }
    function stage_project(c1_fields, canvas_w, canvas_h) {
        return { timeline: {
            canvas_width: canvas_w === undefined ? 800 : canvas_w,
            canvas_height: canvas_h === undefined ? 600 : canvas_h,
            tracks: [
                { id: "t1", kind: 0, clips: [rect_clip("c1", 100, 100, 200, 100, c1_fields)] },
                { id: "t2", kind: 0, clips: [rect_clip("c2", 450, 400, 100, 100, { link_id: "g" })] },
                { id: "t3", kind: 1, clips: [{ id: "a2", link_id: "g", media_id: "m1", start: 0,
                                               duration: 100 }] },
            ] } }
    }
    function make_stage(c1_fields, canvas_w, canvas_h) {
        Probe.apply_project(stage_project(c1_fields, canvas_w, canvas_h))
        const panel = createTemporaryObject(panel_component, test)
        verify(panel)
        return panel
    }
    function select_box(panel) {
        TimelineState.selected_clip = "c1"
        TimelineState.selected_track = "t1"
        TimelineState.selected_clips = ["c1"]
        tryCompare(panel.gizmo, "valid", true)
    }
    function box_of(panel) {
        const g = panel.gizmo
        return [g.corner_x0, g.corner_y0, g.corner_x2, g.corner_y2]
    }

    // --- fit and frame placement -------------------------------------------

    function test_layout_of_an_800_by_700_panel() {
        const panel = make_panel()
        panel.width = 800
        panel.height = 700
        const header = part(panel, "preview_header")
        compare(header.height, 50)
        compare(header.width, 800)
        const viewport = part(panel, "preview_viewport")
        const origin = viewport.mapToItem(panel, 0, 0)
        compare(origin.x, 10)
        compare(origin.y, 50)
        compare(viewport.width, 780)
        compare(viewport.height, 586)
        const bar = part(panel, "preview_transport_bar")
        compare(bar.mapToItem(panel, 0, 0).y, 50 + 610)
        compare(bar.height, 30)
        compare(bar.width, 780)
    }

    function test_canvas_fit_and_frame_placement_data() {
        return [
            { tag: "landscape letterboxed", cw: 1920, ch: 1080, zoom: 1, px: 0, py: 0,
              fit: [800, 450], frame: [0, 75, 800, 450] },
            { tag: "portrait pillarboxed", cw: 1080, ch: 1920, zoom: 1, px: 0, py: 0,
              fit: [337.5, 600], frame: [231.25, 0, 337.5, 600] },
            { tag: "zoomed twice", cw: 1920, ch: 1080, zoom: 2, px: 0, py: 0,
              fit: [800, 450], frame: [-400, -150, 1600, 900] },
            { tag: "panned", cw: 1920, ch: 1080, zoom: 2, px: 30, py: -20,
              fit: [800, 450], frame: [-370, -170, 1600, 900] },
            // No canvas size: nothing is fitted (no division by zero).
            { tag: "zero height", cw: 1920, ch: 0, zoom: 1, px: 0, py: 0,
              fit: [0, 0], frame: [400, 300, 0, 0] },
            { tag: "zero size", cw: 0, ch: 0, zoom: 1, px: 0, py: 0,
              fit: [0, 0], frame: [400, 300, 0, 0] },
        ]
    }
    function test_canvas_fit_and_frame_placement(data) {
        const panel = make_panel(data.cw, data.ch)
        PreviewState.zoom = data.zoom
        PreviewState.pan_x = data.px
        PreviewState.pan_y = data.py
        compare(panel.fitted_width, data.fit[0])
        compare(panel.fitted_height, data.fit[1])
        const frame = part(panel, "preview_frame")
        compare(frame.x, data.frame[0])
        compare(frame.y, data.frame[1])
        compare(frame.width, data.frame[2])
        compare(frame.height, data.frame[3])
    }

    function test_frame_follows_the_published_picture() {
        const panel = make_panel()
        const frame = part(panel, "preview_frame")
        verify(!frame.has_frame)
        Probe.publish_frame(1920, 1080, "#ff0000")
        verify(frame.has_frame)
        compare(frame.frame_size, Qt.size(1920, 1080))
        const taken = frame.frames_taken
        Probe.publish_frame(1920, 1080, "#00ff00")
        compare(frame.frames_taken, taken + 1)
        Probe.publish_no_frame()
        verify(!frame.has_frame)
    }

    // --- pan and zoom ------------------------------------------------------

    function test_ctrl_wheel_zooms_about_the_pointer_within_limits() {
        const panel = make_panel()
        const area = part(panel, "preview_canvas_area")
        mouseWheel(area, 400, 300, 0, 100, Qt.NoButton, Qt.ControlModifier)
        fuzzyCompare(PreviewState.zoom, Math.pow(1.0015, 100), 1e-6)
        // The canvas centre was under the pointer, so it stays centred.
        fuzzyCompare(PreviewState.pan_x, 0, 1e-6)
        mouseWheel(area, 400, 300, 0, -100, Qt.NoButton, Qt.ControlModifier)
        fuzzyCompare(PreviewState.zoom, 1, 1e-6)
        for (let i = 0; i < 30; ++i)
            mouseWheel(area, 100, 100, 0, 400, Qt.NoButton, Qt.ControlModifier)
        compare(PreviewState.zoom, 8)
        for (let i = 0; i < 40; ++i)
            mouseWheel(area, 100, 100, 0, -400, Qt.NoButton, Qt.ControlModifier)
        compare(PreviewState.zoom, 0.1)
        verify(AppState.interaction_counter > 0)
    }

    function test_pan_by_right_or_alt_drag_within_the_overhang_data() {
        return [
            { tag: "right button", button: Qt.RightButton, modifiers: Qt.NoModifier },
            { tag: "alt + left", button: Qt.LeftButton, modifiers: Qt.AltModifier },
        ]
    }
    function test_pan_by_right_or_alt_drag_within_the_overhang(data) {
        const panel = make_panel()
        const area = part(panel, "preview_canvas_area")
        // At zoom 1 the fitted canvas never exceeds the viewport: nothing pans.
        mousePress(area, 400, 300, data.button, data.modifiers)
        mouseMove(area, 450, 320, -1, data.button)
        compare(PreviewState.pan_x, 0)
        compare(PreviewState.pan_y, 0)
        mouseRelease(area, 450, 320, data.button, data.modifiers)
        verify(!panel.panning)
        // At zoom 2 the 1600 x 900 canvas may move 400 x 150 px each way.
        PreviewState.zoom = 2
        mousePress(area, 400, 300, data.button, data.modifiers)
        verify(panel.panning)
        mouseMove(area, 450, 320, -1, data.button)
        compare(PreviewState.pan_x, 50)
        compare(PreviewState.pan_y, 20)
        mouseMove(area, 10, 590, -1, data.button)
        compare(PreviewState.pan_x, -390)
        compare(PreviewState.pan_y, 150)
        mouseRelease(area, 10, 590, data.button, data.modifiers)
        verify(!panel.panning)
        // Ending a pan never commits a transform.
        compare(Probe.count("set_transform"), 0)
        compare(Probe.count("clear_transform_preview"), 0)
    }

    function test_plain_wheel_pans_and_a_smaller_viewport_reclamps() {
        const panel = make_panel()
        const area = part(panel, "preview_canvas_area")
        PreviewState.zoom = 2
        mouseWheel(area, 400, 300, 120, -120, Qt.NoButton, Qt.NoModifier)
        compare(PreviewState.pan_x, 120)
        compare(PreviewState.pan_y, -120)
        compare(PreviewState.zoom, 2)
        // A 400 x 400 viewport at zoom 2 shows a 800 x 450 canvas: 200 x 25 of room.
        panel.width = 420
        panel.height = 514
        tryCompare(PreviewState, "pan_y", -25)
        compare(PreviewState.pan_x, 120)
        // 200 px wide: the zoomed canvas is 400 px wide, 100 px of room.
        panel.width = 220
        tryCompare(PreviewState, "pan_x", 100)
    }

    function test_pinch_scales_the_zoom_at_its_start() {
        const panel = make_panel()
        PreviewState.zoom = 2
        panel.pinch_started()
        panel.pinch_updated(600, 300, 1.5)
        fuzzyCompare(PreviewState.zoom, 3, 1e-6)
        // The canvas point under the gesture's centre, 200 px right of the
        // view's centre, stays there.
        fuzzyCompare(PreviewState.pan_x, 200 - 1.5 * 200, 1e-3)
        compare(PreviewState.pan_y, 0)
        panel.pinch_updated(600, 300, 10)
        compare(PreviewState.zoom, 8)
        fuzzyCompare(PreviewState.pan_x, 200 - 8 / 3 * (200 + 100), 1e-3)
    }

    // --- transform box -----------------------------------------------------

    function test_gizmo_frames_the_selected_clip_and_follows_a_live_override() {
        const panel = make_stage()
        compare(panel.gizmo.valid, false)
        verify(!part(panel, "preview_gizmo").visible)
        select_box(panel)
        verify(part(panel, "preview_gizmo").visible)
        compare(box_of(panel), [100, 100, 300, 200])
        compare([panel.gizmo.anchor_x, panel.gizmo.anchor_y], [200, 150])
        compare([panel.gizmo.handle_x, panel.gizmo.handle_y], [200, 226])
        // An override of another clip, or an invalid one, is not used; the
        // selected clip's draws the box twice as large about its anchor.
        PreviewState.transform_override = make_transform({ position_x: -0.25, position_y: -0.25, scale: 2 })
        PreviewState.transform_override_clip = "c9"
        PreviewState.transform_override_active = true
        compare(box_of(panel), [100, 100, 300, 200])
        PreviewState.transform_override_clip = "c1"
        compare(box_of(panel), [0, 50, 400, 250])
        PreviewState.transform_override = make_transform({ valid: false, scale: 2 })
        compare(box_of(panel), [100, 100, 300, 200])
        // A zoomed and panned view moves the box with the canvas.
        PreviewState.zoom = 2
        PreviewState.pan_x = 30
        compare(box_of(panel), [-170, -100, 230, 100])
        PreviewState.zoom = 1
        PreviewState.pan_x = 0
        // Corner handles and rings sit on their points, at a fixed size.
        const corner = part(panel, "gizmo_corner_2")
        compare(corner.x, 295)
        compare(corner.y, 195)
        compare(corner.width, 10)
        const ring = part(panel, "gizmo_rotation_handle")
        compare(ring.x, 194)
        compare(ring.y, 220)
        compare(ring.width, 12)
        // A clip not on screen at the playhead has no box.
        TimelineState.playhead = 100
        compare(panel.gizmo.valid, false)
    }

    function test_no_canvas_size_never_reaches_the_gizmo() {
        const panel = make_stage({}, 0, 0)
        TimelineState.selected_clip = "c1"
        compare(panel.gizmo.valid, false)
        const area = part(panel, "preview_canvas_area")
        mousePress(area, 500, 450)
        mouseMove(area, 520, 450, -1, Qt.LeftButton)
        mouseRelease(area, 520, 450)
        compare(TimelineState.selected_clip, "c1")
        compare(panel.drag_mode, 0)
        mouseWheel(area, 400, 300, 0, 100, Qt.NoButton, Qt.ControlModifier)
        compare(PreviewState.zoom, 1)
        compare(Probe.count("preview_transform"), 0)
    }

    function test_hit_handle_data() {
        return [
            { tag: "corner 0 at 10 px", x: 110, y: 100, handle: 1 },
            { tag: "corner 0 beyond 10 px", x: 110.01, y: 100, handle: 0 },
            { tag: "corner 1", x: 300, y: 92, handle: 2 },
            { tag: "corner 2", x: 305, y: 205, handle: 3 },
            { tag: "corner 3", x: 100, y: 200, handle: 4 },
            { tag: "rotation", x: 200, y: 230, handle: 5 },
            { tag: "anchor", x: 203, y: 150, handle: 6 },
            { tag: "inside the box", x: 150, y: 150, handle: 0 },
        ]
    }
    function test_hit_handle(data) {
        const panel = make_stage()
        select_box(panel)
        compare(panel.hit_handle(data.x, data.y), data.handle)
    }

    function test_rotation_and_anchor_win_over_a_near_point_data() {
        return [
            // The anchor is a point of the rectangle's canvas-sized layer: here
            // on the box's top-left corner, at (100, 100).
            { tag: "anchor over a corner", fields: { anchor_x: 0.375, anchor_y: 0.5 - 50 / 600, position_x: -0.375,
                                                     position_y: -200 / 600 },
              x: 101, y: 101, handle: 6 },
            // The anchor 26 px under the bottom edge, where the handle is.
            { tag: "rotation over the anchor", fields: { anchor_y: 0.5 + 76 / 600, position_y: -74 / 600 },
              x: 200, y: 227, handle: 5 },
        ]
    }
    function test_rotation_and_anchor_win_over_a_near_point(data) {
        const panel = make_stage(data.fields)
        select_box(panel)
        compare(panel.hit_handle(data.x, data.y), data.handle)
    }

    function test_corner_drag_previews_then_commits_one_edit() {
        const panel = make_stage({ opacity: 0.75 })
        select_box(panel)
        TimelineState.playhead = 12
        const area = part(panel, "preview_canvas_area")
        mousePress(area, 300, 200)
        compare(panel.drag_mode, 2)
        compare(panel.drag_handle, 3)
        compare(area.cursorShape, Qt.SizeFDiagCursor)
        // Twice as far from the anchor: twice the scale.
        mouseMove(area, 400, 250, -1, Qt.LeftButton)
        compare(Probe.last("preview_transform"), ["c1", -0.25, -0.25, 0.5, 0.5, 2, 0, 0.75, 12])
        verify(PreviewState.transform_override_active)
        compare(PreviewState.transform_override_clip, "c1")
        compare(PreviewState.transform_override.scale, 2)
        compare(box_of(panel), [0, 50, 400, 250])
        mouseRelease(area, 400, 250)
        compare(Probe.count("set_transform"), 1)
        compare(Probe.last("set_transform"), ["c1", -0.25, -0.25, 0.5, 0.5, 2, 0, 0.75, 12])
        compare(Probe.count("clear_transform_preview"), 0)
        // The committed values stay shown until the edited project comes back.
        verify(PreviewState.transform_override_active)
        verify(PreviewState.transform_commit_pending)
        compare(panel.drag_mode, 0)
        compare(panel.drag_changed, false)
    }

    function test_a_refused_commit_releases_the_override() {
        const panel = make_stage()
        select_box(panel)
        const area = part(panel, "preview_canvas_area")
        mousePress(area, 100, 100)
        mouseMove(area, 60, 60, -1, Qt.LeftButton)
        mouseRelease(area, 60, 60)
        verify(PreviewState.transform_commit_pending)
        Session.error_message = "The clip is on a locked track."
        tryCompare(PreviewState, "transform_override_active", false)
        compare(PreviewState.transform_commit_pending, false)
        compare(Probe.count("clear_transform_preview"), 1)
    }

    function test_closing_the_panel_mid_drag_releases_the_override() {
        const panel = make_stage()
        select_box(panel)
        const area = part(panel, "preview_canvas_area")
        mousePress(area, 100, 100)
        mouseMove(area, 60, 60, -1, Qt.LeftButton)
        verify(PreviewState.transform_override_active)
        panel.destroy()
        tryCompare(PreviewState, "transform_override_active", false)
        compare(Probe.count("clear_transform_preview"), 1)
        compare(Probe.count("set_transform"), 0)
        mouseRelease(test, 60, 110)
    }

    function test_drag_endings_without_an_edit_data() {
        return [
            { tag: "press and release", moves: [], cancel: false, gone: false, clears: 0 },
            { tag: "back where it began", moves: [[210, 150], [200, 150]], cancel: false, gone: false,
              clears: 1 },
            { tag: "cancelled", moves: [[210, 150], [211, 150]], cancel: true, gone: false, clears: 1 },
            { tag: "the clip is gone", moves: [[210, 150], [211, 150]], cancel: false, gone: true,
              clears: 0 },
        ]
    }
    function test_drag_endings_without_an_edit(data) {
        const panel = make_stage()
        select_box(panel)
        const area = part(panel, "preview_canvas_area")
        mousePress(area, 200, 150)
        compare(panel.drag_mode, 4)
        if (data.gone) Probe.apply_project({ timeline: { canvas_width: 800, canvas_height: 600 } })
        for (const m of data.moves) mouseMove(area, m[0], m[1], -1, Qt.LeftButton)
        const last = data.moves.length ? data.moves[data.moves.length - 1] : [200, 150]
        if (data.cancel) panel.commit_transform(false)
        else mouseRelease(area, last[0], last[1])
        compare(Probe.count("set_transform"), 0)
        compare(Probe.count("clear_transform_preview"), data.clears)
        verify(!PreviewState.transform_override_active)
        verify(!PreviewState.transform_commit_pending)
        compare(panel.drag_mode, 0)
        if (data.cancel) mouseRelease(area, last[0], last[1])
    }

    // A drag whose selection changes under it (Escape clears the selection,
    // the timeline selects another clip) ends there: it commits nothing, the
    // preview shows the stored transform again, and neither a later move nor
    // the release sends anything.
    function test_a_drag_ends_when_the_selection_changes_data() {
        return [
            { tag: "move, Escape", from: [150, 130], mode: 1, how: "escape" },
            { tag: "corner scale, Escape", from: [300, 200], mode: 2, how: "escape" },
            { tag: "rotate, Escape", from: [200, 226], mode: 3, how: "escape" },
            { tag: "move, another clip selected", from: [150, 130], mode: 1, how: "other" },
            { tag: "rotate, another clip selected", from: [200, 226], mode: 3, how: "other" },
        ]
    }
    function test_a_drag_ends_when_the_selection_changes(data) {
        const panel = make_stage()
        select_box(panel)
        const area = part(panel, "preview_canvas_area")
        const [x, y] = data.from
        mousePress(area, x, y)
        compare(panel.drag_mode, data.mode)
        mouseMove(area, x + 40, y + 30, -1, Qt.LeftButton)
        verify(PreviewState.transform_override_active)
        compare(Probe.count("preview_transform"), 1)
        if (data.how === "escape") {
            EditorActions.clear_selection()  // what Escape does in the editor
        } else {
            TimelineState.selected_clip = "c2"
            TimelineState.selected_track = "t2"
            TimelineState.selected_clips = ["c2"]
        }
        verify(!PreviewState.transform_override_active)
        verify(!PreviewState.transform_commit_pending)
        compare(Probe.calls("clear_transform_preview"), [[0]])
        compare(panel.drag_mode, 0)
        verify(!part(panel, "preview_rotation_readout").visible)
        mouseMove(area, x + 60, y + 40, -1, Qt.LeftButton)
        mouseRelease(area, x + 60, y + 40)
        compare(Probe.count("set_transform"), 0)
        compare(Probe.count("preview_transform"), 1)
        compare(Probe.count("clear_transform_preview"), 1)
        verify(!PreviewState.transform_override_active)
    }

    function test_press_on_an_unselected_clip_selects_and_moves_it() {
        const panel = make_stage()
        TimelineState.linkage_enabled = true
        const area = part(panel, "preview_canvas_area")
        mousePress(area, 500, 450)
        compare(TimelineState.selected_clip, "c2")
        compare(TimelineState.selected_track, "t2")
        compare(TimelineState.selected_clips, ["c2", "a2"])
        compare(panel.drag_mode, 1)
        // 3 px right of the canvas centre line: the move snaps onto it.
        mouseMove(area, 403, 470, -1, Qt.LeftButton)
        compare(Probe.last("preview_transform").slice(0, 3), ["c2", 0, 0.25 + 20 / 600])
        // Snapped on x only: the vertical guide through the canvas centre.
        const vertical = part(panel, "preview_guide_vertical")
        verify(vertical.visible)
        compare(vertical.x, 399.5)
        compare(vertical.height, 600)
        verify(!part(panel, "preview_guide_horizontal").visible)
        verify(!part(panel, "preview_rotation_readout").visible)
        mouseRelease(area, 403, 470)
        verify(!vertical.visible)
        compare(Probe.last("set_transform").slice(0, 3), ["c2", 0, 0.25 + 20 / 600])
    }

    function test_press_off_every_clip_data() {
        // At zoom 0.5 the canvas spans (200, 150) to (600, 450) of the view,
        // and c1, moved half a canvas left, reaches out of it: its box spans
        // (150, 200) to (250, 250).
        return [
            { tag: "nothing selected", selected: "", x: 700, y: 50, mode: 0, cleared: true },
            { tag: "inside the selected box, off the canvas", selected: "c1", x: 175, y: 225, mode: 1,
              cleared: false },
            { tag: "outside the selected box", selected: "c1", x: 700, y: 50, mode: 0, cleared: true },
        ]
    }
    function test_press_off_every_clip(data) {
        const panel = make_stage({ position_x: -0.5 })
        PreviewState.zoom = 0.5
        TimelineState.selected_clip = data.selected
        TimelineState.selected_clips = data.selected === "" ? [] : [data.selected]
        const area = part(panel, "preview_canvas_area")
        mousePress(area, data.x, data.y)
        compare(panel.drag_mode, data.mode)
        compare(TimelineState.selected_clip, data.cleared ? "" : data.selected)
        if (data.mode === 1) compare(panel.drag_clip_id, data.selected)
        mouseRelease(area, data.x, data.y)
    }

    function test_rotation_readout_data() {
        // The pointer lands on whole pixels, so the angle is what it sweeps
        // from there; within 3 degrees of a quarter turn it snaps.
        return [
            { tag: "44 degrees", degrees: 44.2, text: "44\u00B0", snapped: false },
            { tag: "-31 degrees", degrees: -30.6, text: "-31\u00B0", snapped: false },
            { tag: "92 snaps to 90", degrees: 92, text: "90\u00B0", snapped: true },
            { tag: "half a turn", degrees: 180, text: "180\u00B0", snapped: true },
        ]
    }
    function test_rotation_readout(data) {
        const panel = make_stage()
        select_box(panel)
        const area = part(panel, "preview_canvas_area")
        // From the handle, 76 px under the anchor, around the anchor.
        mousePress(area, 200, 226)
        compare(panel.drag_mode, 3)
        const readout = part(panel, "preview_rotation_readout")
        verify(!readout.visible)
        const a = (90 + data.degrees) * Math.PI / 180
        const x = Math.round(200 + 76 * Math.cos(a))
        const y = Math.round(150 + 76 * Math.sin(a))
        mouseMove(area, x, y, -1, Qt.LeftButton)
        const swept = Math.atan2(y - 150, x - 200) * 180 / Math.PI - 90
        let rotation = data.snapped ? Math.round(swept / 90) * 90 : swept
        if (rotation <= -180) rotation += 360
        fuzzyCompare(PreviewState.transform_override.rotation, rotation, 0.01)
        verify(readout.visible)
        compare(part(panel, "preview_rotation_text").text, data.text)
        // The read-out hangs under the handle, which turns with the clip.
        const r = rotation * Math.PI / 180
        fuzzyCompare(readout.x + readout.width / 2, 200 - 76 * Math.sin(r), 0.5)
        fuzzyCompare(readout.y, 150 + 76 * Math.cos(r) + 12, 0.5)
        mouseRelease(area, x, y)
        verify(!readout.visible)
    }

    // --- transport bar -----------------------------------------------------

    function test_transport_texts_follow_playhead_and_end() {
        const panel = make_panel()
        Probe.apply_project(TimelineEnd.project_ending_at(96))
        TimelineState.playhead = 42
        // 24 fps: tick 42 is 1 s and 18 frames, the end at 96 is 4 s.
        compare(part(panel, "playhead_time_text").text, "00:00:01:18")
        compare(part(panel, "duration_text").text, "00:00:04:00")
        compare(part(panel, "time_separator_text").text, "/")
        compare(part(panel, "playhead_time_text").color, WidgetPalette.foreground)
        verify(part(panel, "play_pause_icon").source.toString().endsWith("play.svg"))
        TimelineState.playing = true
        verify(part(panel, "play_pause_icon").source.toString().endsWith("pause.svg"))
    }

    // The icons drawn ten times their size on black, so one unit of their
    // 24-unit view box is 10 px; a stroke 1.5 wide reaches 7.5 px past its
    // path on either side.
    Component {
        id: icon_sheet
        Rectangle {
            property alias source: big_icon.source
            width: 240
            height: 240
            color: "#FF000000"
            Image {
                id: big_icon
                width: 240
                height: 240
                sourceSize: Qt.size(240, 240)
            }
        }
    }
    // The icon an image of the panel shows, by its path in the module.
    function icon_shot(image) {
        const path = image.source.toString()
        const source = path.indexOf(":") >= 0 ? path : "qrc:/qt/qml/Vantrel/" + path
        const sheet = createTemporaryObject(icon_sheet, test, { source: source })
        tryCompare(sheet.children[0], "status", Image.Ready)
        waitForRendering(sheet)
        return grabImage(sheet)
    }
    function lit(shot, x, y) { return shot.pixel(x, y).r > 0.5 }
    // The first and last lit pixel along a row (or a column).
    function lit_span(shot, at, along_x) {
        let first = -1, last = -1
        for (let i = 0; i < 240; ++i) {
            if (along_x ? lit(shot, i, at) : lit(shot, at, i)) {
                if (first < 0) first = i
                last = i
            }
        }
        return [first, last]
    }

    function test_play_icon_outline() {
        const panel = make_panel()
        const shot = icon_shot(part(panel, "play_pause_icon"))
        // The left side stands on x 5, straight from y 8.5 to 15.5.
        for (const y of [90, 120, 150]) {
            const span = lit_span(shot, y, true)
            verify(Math.abs(span[0] - 42.5) <= 1.5, "left side at row " + y + ": " + span[0])
        }
        // The tip lies at (19, 12).
        verify(Math.abs(lit_span(shot, 120, true)[1] - 197.5) <= 1.5, "tip: " + lit_span(shot, 120, true)[1])
        // The corners reach y 4.5 and 19.5 near x 8.
        const column = lit_span(shot, 80, false)
        verify(Math.abs(column[0] - 37.5) <= 1.5, "top corner: " + column[0])
        verify(Math.abs(column[1] - 202.5) <= 1.5, "bottom corner: " + column[1])
    }

    function test_expand_icon_brackets() {
        const panel = make_panel()
        const shot = icon_shot(part(panel, "expand_icon"))
        // The square runs from 3 to 21: its edges' strokes lie on rows and
        // columns 30 and 210.
        for (const edge of [30, 210]) {
            for (const along of [true, false]) {
                const where = (along ? "row " : "column ") + edge
                // Each bracket reaches 8.5 and 15.5 (a round cap adds 0.75):
                // lit up to 92, dark in the middle, lit again from 148.
                verify(along ? lit(shot, 60, edge) : lit(shot, edge, 60), where + " near the corner")
                verify(along ? lit(shot, 90, edge) : lit(shot, edge, 90), where + " at the arm's end")
                verify(!(along ? lit(shot, 97, edge) : lit(shot, edge, 97)), where + " past the arm")
                verify(!(along ? lit(shot, 120, edge) : lit(shot, edge, 120)), where + " in the middle")
                verify(!(along ? lit(shot, 143, edge) : lit(shot, edge, 143)), where + " before the arm")
                verify(along ? lit(shot, 150, edge) : lit(shot, edge, 150), where + " at the other arm's end")
            }
        }
        // The corners' outer edges: 3 - 0.75 and 21 + 0.75.
        const row = lit_span(shot, 60, true)
        verify(Math.abs(row[0] - 22.5) <= 1.5 && Math.abs(row[1] - 217.5) <= 1.5, "sides: " + row)
    }

    function test_play_on_an_empty_timeline_stays_paused() {
        const panel = make_panel()
        mouseClick(part(panel, "play_pause_area"))
        compare(TimelineState.playing, false)
        mouseClick(part(panel, "expand_area"))
        verify(AppState.preview_expanded)
        mouseClick(part(panel, "expand_area"))
        verify(AppState.preview_expanded)
    }

    function test_zoom_badge_data() {
        return [
            { tag: "1.0005", zoom: 1.0005, text: "100%", tinted: false },
            { tag: "1.002", zoom: 1.002, text: "100%", tinted: true },
            { tag: "0.1", zoom: 0.1, text: "10%", tinted: true },
            { tag: "8", zoom: 8, text: "800%", tinted: true },
            { tag: "1.006", zoom: 1.006, text: "101%", tinted: true },
            { tag: "2.5", zoom: 2.5, text: "250%", tinted: true },
        ]
    }
    function test_zoom_badge(data) {
        const panel = make_panel()
        PreviewState.zoom = data.zoom
        compare(part(panel, "zoom_button_text").text, data.text)
        const badge = part(panel, "zoom_button")
        compare(badge.color, Qt.color(data.tinted ? "#2a2a2a" : "#00000000"))
        compare(badge.width, 52)
        compare(badge.height, 24)
    }

    function test_zoom_badge_click_resets_the_view() {
        const panel = make_panel()
        PreviewState.zoom = 3
        PreviewState.pan_x = 120
        PreviewState.pan_y = -40
        mouseClick(part(panel, "zoom_button_area"))
        compare(PreviewState.zoom, 1)
        compare(PreviewState.pan_x, 0)
        compare(PreviewState.pan_y, 0)
        compare(part(panel, "zoom_button").color, Qt.color("#00000000"))
    }

    // --- header and resize handles -----------------------------------------

    function test_header_centres_its_title() {
        const header = createTemporaryQmlObject(
            "import QtQuick; import Vantrel; PanelHeader { width: 400; title: \"Preview\" }", test)
        compare(header.height, 50)
        const title = findChild(header, "panel_header_title")
        verify(title.visible)
        verify(title.width > 0)
        compare(title.x, (400 - title.width) / 2)
        compare(title.y, (50 - title.height) / 2)
        compare(title.color, WidgetPalette.foreground)
        header.title = "A title far wider than the bar it sits in: " + "wide ".repeat(40)
        verify(title.x < 0)
        header.title = ""
        verify(!title.visible)
    }

    Component {
        id: width_host
        Item {
            property real panel_width: 400
            width: 600; height: 300
            property alias handle: h
            PanelResizeHandle {
                id: h
                x: 300
                height: 300
                panel_width: parent.panel_width
                onResized: (v) => parent.panel_width = v
            }
        }
    }
    Component {
        id: height_host
        Item {
            property real panel_height: 300
            width: 600; height: 600
            property alias handle: h
            PanelHeightResizeHandle {
                id: h
                y: 300
                width: 600
                panel_height: parent.panel_height
                onResized: (v) => parent.panel_height = v
            }
        }
    }

    function test_width_handle_limits_data() {
        return [
            { tag: "left widens", dx: -100, want: 500 },
            { tag: "right narrows to the minimum", dx: 100, want: 350 },
            { tag: "far left stops at the maximum", dx: -600, want: 800 },
            { tag: "no move", dx: 0, want: 400 },
        ]
    }
    function test_width_handle_limits(data) {
        const host = createTemporaryObject(width_host, test)
        compare(host.handle.width, 5)
        mousePress(host.handle, 2, 100)
        mouseMove(host.handle, 2 + data.dx, 100, -1, Qt.LeftButton)
        mouseRelease(host.handle, 2 + data.dx, 100)
        compare(host.panel_width, data.want)
    }

    function test_width_handle_counts_from_the_press_point() {
        const host = createTemporaryObject(width_host, test)
        mousePress(host.handle, 2, 100)
        mouseMove(host.handle, 2 - 600, 100, -1, Qt.LeftButton)
        compare(host.panel_width, 800)
        // The handle has moved with the panel; the pointer is still far left.
        mouseMove(host.handle, 2 - 450 + (host.handle.x - 300), 100, -1, Qt.LeftButton)
        compare(host.panel_width, 800)
        mouseRelease(host.handle, 2 - 450 + (host.handle.x - 300), 100)
        // A right-button drag changes nothing.
        mousePress(host.handle, 2, 100, Qt.RightButton)
        mouseMove(host.handle, 60, 100, -1, Qt.RightButton)
        mouseRelease(host.handle, 60, 100, Qt.RightButton)
        compare(host.panel_width, 800)
    }

    function test_height_handle_limits_data() {
        return [
            { tag: "up grows", dx: 0, dy: -100, want: 400 },
            { tag: "down shrinks to the minimum", dx: 0, dy: 100, want: 280 },
            { tag: "sideways changes nothing", dx: 150, dy: 0, want: 300 },
        ]
    }
    function test_height_handle_limits(data) {
        const host = createTemporaryObject(height_host, test)
        compare(host.handle.height, 5)
        mousePress(host.handle, 300, 2)
        mouseMove(host.handle, 300 + data.dx, 2 + data.dy, -1, Qt.LeftButton)
        mouseRelease(host.handle, 300 + data.dx, 2 + data.dy)
        compare(host.panel_height, data.want)
    }

    // --- the panel as drawn ------------------------------------------------

    function test_screenshot_of_frame_gizmo_and_guides() {
        const panel = make_stage()
        Probe.publish_frame(800, 600, "#ff0000")
        select_box(panel)
        const area = part(panel, "preview_canvas_area")
        // Dragged by (200, 150): c1's anchor lands on the canvas centre and
        // snaps on both axes; the box spans (300, 250) to (500, 350).
        mousePress(area, 150, 150)
        mouseMove(area, 350, 300, -1, Qt.LeftButton)
        waitForRendering(panel)
        const image = grabImage(panel)
        // Viewport origin in the panel: (10, 50).
        const at = (x, y) => image.pixel(10 + x, 50 + y)
        compare(at(600, 450), Qt.color("#ff0000"), "picture")
        compare(image.pixel(5, 25), Qt.color(Theme.palette.border), "header")
        compare(at(500, 250), Qt.color("#ffffff"), "corner handle 1")
        // The ring's centre is on the vertical guide: look beside it.
        compare(at(397, 376), Qt.color("#ff0000"), "inside the rotation ring")
        const ring = at(395, 376)
        verify(ring.r > 0.9 && ring.g > 0.9 && ring.b > 0.9, "the rotation ring " + ring)
        const guide_v = at(400, 450)
        verify(guide_v.b > 0.9 && guide_v.r < 0.4, "vertical guide " + guide_v)
        const guide_h = at(650, 300)
        verify(guide_h.b > 0.9 && guide_h.r < 0.4, "horizontal guide " + guide_h)
        mouseRelease(area, 350, 300)
    }
}
