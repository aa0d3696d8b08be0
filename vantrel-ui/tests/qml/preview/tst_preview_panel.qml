import QtQuick
import QtTest
import Vantrel
import VantrelTest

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

    // A 200 x 100 box with its anchor in the middle and the rotation handle
    // 26 px under the bottom edge.
    readonly property var box: ({
        valid: true, corner_x0: 100, corner_y0: 100, corner_x1: 300, corner_y1: 100,
        corner_x2: 300, corner_y2: 200, corner_x3: 100, corner_y3: 200,
        anchor_x: 200, anchor_y: 150, handle_x: 200, handle_y: 226 })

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
    function select_box(panel) {
        Probe.answers = { gizmo_bounds: test.box }
        TimelineState.selected_clip = "c1"
        TimelineState.selected_track = "t1"
        TimelineState.selected_clips = ["c1"]
        tryCompare(panel.gizmo, "valid", true)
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
        fuzzyCompare(PreviewState.zoom, Math.pow(1.0015, 100), 1e-9)
        // The canvas centre was under the pointer, so it stays centred.
        fuzzyCompare(PreviewState.pan_x, 0, 1e-9)
        mouseWheel(area, 400, 300, 0, -100, Qt.NoButton, Qt.ControlModifier)
        fuzzyCompare(PreviewState.zoom, 1, 1e-9)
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
        panel.pinch_updated(400, 300, 1.5)
        fuzzyCompare(PreviewState.zoom, 3, 1e-9)
        panel.pinch_updated(400, 300, 10)
        compare(PreviewState.zoom, 8)
        const call = Probe.last("zoom_at_point")
        compare(call[7], 400)
        compare(call[8], 300)
        compare(call[9], 20)
    }

    // --- transform box -----------------------------------------------------

    function test_gizmo_asks_for_the_selected_clip_with_the_live_override() {
        const panel = make_panel()
        compare(panel.gizmo.valid, false)
        verify(!part(panel, "preview_gizmo").visible)
        select_box(panel)
        verify(part(panel, "preview_gizmo").visible)
        let call = Probe.last("gizmo_bounds")
        compare(call[0], "c1")
        compare(call[2], 800)
        compare(call[3], 600)
        compare(call[7], false)
        // An override of another clip, or an invalid one, is not used.
        PreviewState.transform_override = make_transform({})
        PreviewState.transform_override_clip = "c9"
        PreviewState.transform_override_active = true
        compare(Probe.last("gizmo_bounds")[7], false)
        PreviewState.transform_override_clip = "c1"
        compare(Probe.last("gizmo_bounds")[7], true)
        PreviewState.transform_override = make_transform({ valid: false })
        compare(Probe.last("gizmo_bounds")[7], false)
        // Corner handles and rings sit on their points, at a fixed size.
        const corner = part(panel, "gizmo_corner_2")
        compare(corner.x, 295)
        compare(corner.y, 195)
        compare(corner.width, 10)
        const ring = part(panel, "gizmo_rotation_handle")
        compare(ring.x, 194)
        compare(ring.y, 220)
        compare(ring.width, 12)
    }

    function test_no_canvas_size_never_reaches_the_gizmo() {
        const panel = make_panel(0, 0)
        Probe.answers = { gizmo_bounds: test.box, gizmo_handles: { clip_id: "c2", track_id: "t" } }
        TimelineState.selected_clip = "c1"
        compare(panel.gizmo.valid, false)
        compare(Probe.count("gizmo_bounds"), 0)
        const area = part(panel, "preview_canvas_area")
        mousePress(area, 150, 150)
        mouseMove(area, 170, 150, -1, Qt.LeftButton)
        mouseRelease(area, 170, 150)
        compare(Probe.count("gizmo_handles"), 0)
        compare(Probe.count("clamp_pan"), 0)
        compare(panel.drag_mode, 0)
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
        const panel = make_panel()
        select_box(panel)
        compare(panel.hit_handle(data.x, data.y), data.handle)
    }

    function test_rotation_and_anchor_win_over_a_near_corner() {
        const panel = make_panel()
        const near = Object.assign({}, test.box)
        near.handle_x = 104
        near.handle_y = 104
        Probe.answers = { gizmo_bounds: near }
        TimelineState.selected_clip = "c1"
        compare(panel.hit_handle(101, 101), 5)
        near.handle_y = 400
        near.anchor_x = 295
        near.anchor_y = 195
        Probe.answers = { gizmo_bounds: near }
        PreviewState.zoom = 1.0001 // asks again
        compare(panel.hit_handle(298, 198), 6)
    }

    function test_corner_drag_previews_then_commits_one_edit() {
        const panel = make_panel()
        select_box(panel)
        TimelineState.playhead = 12
        const area = part(panel, "preview_canvas_area")
        Probe.answers = { gizmo_bounds: test.box,
                          gizmo_scale: make_transform({ position_x: 0.1, position_y: -0.2, anchor_x: 0.4,
                                                   anchor_y: 0.6, scale: 1.5, rotation: 10,
                                                   opacity: 0.75 }) }
        mousePress(area, 300, 200)
        compare(panel.drag_mode, 2)
        compare(panel.drag_handle, 3)
        compare(area.cursorShape, Qt.SizeFDiagCursor)
        mouseMove(area, 340, 230, -1, Qt.LeftButton)
        compare(Probe.last("gizmo_scale"), ["c1", 12, 300, 200, 340, 230, 800, 600, 1, 0, 0])
        compare(Probe.last("preview_transform"), ["c1", 0.1, -0.2, 0.4, 0.6, 1.5, 10, 0.75, 12])
        verify(PreviewState.transform_override_active)
        compare(PreviewState.transform_override_clip, "c1")
        compare(PreviewState.transform_override.scale, 1.5)
        mouseRelease(area, 340, 230)
        compare(Probe.count("set_transform"), 1)
        compare(Probe.last("set_transform"), ["c1", 0.1, -0.2, 0.4, 0.6, 1.5, 10, 0.75, 12])
        compare(Probe.count("clear_transform_preview"), 0)
        // The committed values stay shown until the edited project comes back.
        verify(PreviewState.transform_override_active)
        verify(PreviewState.transform_commit_pending)
        compare(panel.drag_mode, 0)
        compare(panel.drag_changed, false)
    }

    function test_a_refused_commit_releases_the_override() {
        const panel = make_panel()
        select_box(panel)
        const area = part(panel, "preview_canvas_area")
        Probe.answers = { gizmo_bounds: test.box, gizmo_scale: make_transform({ scale: 2 }) }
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
        const panel = make_panel()
        select_box(panel)
        const area = part(panel, "preview_canvas_area")
        Probe.answers = { gizmo_bounds: test.box, gizmo_scale: make_transform({ scale: 2 }) }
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
            { tag: "press and release", moves: 0, answer: { changed: true }, cancel: false,
              clears: 0 },
            { tag: "back where it began", moves: 2, answer: { changed: false }, cancel: false,
              clears: 1 },
            { tag: "cancelled", moves: 2, answer: { changed: true }, cancel: true, clears: 1 },
            { tag: "never valid", moves: 2, answer: { valid: false }, cancel: false, clears: 0 },
        ]
    }
    function test_drag_endings_without_an_edit(data) {
        const panel = make_panel()
        select_box(panel)
        const area = part(panel, "preview_canvas_area")
        Probe.answers = { gizmo_bounds: test.box, gizmo_anchor: make_transform(data.answer) }
        mousePress(area, 200, 150)
        compare(panel.drag_mode, 4)
        for (let i = 0; i < data.moves; ++i) mouseMove(area, 210 + i, 150, -1, Qt.LeftButton)
        if (data.cancel) panel.commit_transform(false)
        else mouseRelease(area, 211, 150)
        compare(Probe.count("set_transform"), 0)
        compare(Probe.count("clear_transform_preview"), data.clears)
        verify(!PreviewState.transform_override_active)
        verify(!PreviewState.transform_commit_pending)
        compare(panel.drag_mode, 0)
        if (data.cancel) mouseRelease(area, 211, 150)
    }

    function test_press_on_an_unselected_clip_selects_and_moves_it() {
        const panel = make_panel()
        TimelineState.linkage_enabled = true
        Probe.answers = {
            gizmo_handles: { clip_id: "c2", track_id: "t2" },
            update_row: { clip_id: "c2", track_id: "t2", clip_ids: ["c2", "a2"] },
            gizmo_bounds: test.box,
            gizmo_move: make_transform({ snapped_x: true, guide_x: 400, guide_y: 300, position_x: 0.25 }),
        }
        const area = part(panel, "preview_canvas_area")
        mousePress(area, 500, 400)
        compare(Probe.last("update_row"), ["t2", "c2", true])
        compare(TimelineState.selected_clip, "c2")
        compare(TimelineState.selected_track, "t2")
        compare(TimelineState.selected_clips, ["c2", "a2"])
        compare(panel.drag_mode, 1)
        mouseMove(area, 520, 400, -1, Qt.LeftButton)
        const call = Probe.last("gizmo_move")
        compare(call[0], "c2")
        compare(call[11], 6)
        // Snapped on x only: the vertical guide through the canvas centre.
        const vertical = part(panel, "preview_guide_vertical")
        verify(vertical.visible)
        compare(vertical.x, 399.5)
        compare(vertical.height, 600)
        verify(!part(panel, "preview_guide_horizontal").visible)
        verify(!part(panel, "preview_rotation_readout").visible)
        mouseRelease(area, 520, 400)
        verify(!vertical.visible)
        compare(Probe.last("set_transform")[0], "c2")
    }

    function test_press_off_every_clip_data() {
        return [
            { tag: "nothing selected", selected: "", contains: true, mode: 0, cleared: true },
            { tag: "inside the selected box", selected: "c1", contains: true, mode: 1,
              cleared: false },
            { tag: "outside the selected box", selected: "c1", contains: false, mode: 0,
              cleared: true },
        ]
    }
    function test_press_off_every_clip(data) {
        const panel = make_panel()
        Probe.answers = { gizmo_contains: data.contains }
        TimelineState.selected_clip = data.selected
        TimelineState.selected_clips = data.selected === "" ? [] : [data.selected]
        const area = part(panel, "preview_canvas_area")
        mousePress(area, 600, 500)
        compare(panel.drag_mode, data.mode)
        compare(TimelineState.selected_clip, data.cleared ? "" : data.selected)
        if (data.mode === 1) compare(panel.drag_clip_id, data.selected)
        mouseRelease(area, 600, 500)
    }

    function test_rotation_readout_data() {
        return [
            { tag: "44.5", rotation: 44.5, text: "45\u00B0" },
            { tag: "-90.2", rotation: -90.2, text: "-90\u00B0" },
            { tag: "-0.5", rotation: -0.5, text: "-1\u00B0" },
            { tag: "180", rotation: 180, text: "180\u00B0" },
        ]
    }
    function test_rotation_readout(data) {
        const panel = make_panel()
        select_box(panel)
        Probe.answers = { gizmo_bounds: test.box, gizmo_rotate: make_transform({ rotation: data.rotation }) }
        const area = part(panel, "preview_canvas_area")
        mousePress(area, 200, 226)
        compare(panel.drag_mode, 3)
        const readout = part(panel, "preview_rotation_readout")
        verify(!readout.visible)
        mouseMove(area, 180, 230, -1, Qt.LeftButton)
        compare(Probe.last("gizmo_rotate")[11], 3)
        verify(readout.visible)
        compare(part(panel, "preview_rotation_text").text, data.text)
        compare(readout.x + readout.width / 2, 200)
        compare(readout.y, 238)
        mouseRelease(area, 180, 230)
        verify(!readout.visible)
    }

    // --- transport bar -----------------------------------------------------

    function test_transport_texts_follow_playhead_and_end() {
        Probe.end_tick = 96
        const panel = make_panel()
        TimelineState.playhead = 42
        compare(part(panel, "playhead_time_text").text, "42")
        compare(part(panel, "duration_text").text, "96")
        compare(part(panel, "time_separator_text").text, "/")
        compare(part(panel, "playhead_time_text").color, WidgetPalette.foreground)
        verify(part(panel, "play_pause_icon").source.toString().endsWith("play.svg"))
        TimelineState.playing = true
        verify(part(panel, "play_pause_icon").source.toString().endsWith("pause.svg"))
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
        const panel = make_panel()
        Probe.publish_frame(1920, 1080, "#ff0000")
        select_box(panel)
        Probe.answers = { gizmo_bounds: test.box, gizmo_contains: true,
                          gizmo_move: make_transform({ snapped_x: true, snapped_y: true,
                                                  guide_x: 400, guide_y: 300 }) }
        const area = part(panel, "preview_canvas_area")
        mousePress(area, 150, 150)
        mouseMove(area, 160, 150, -1, Qt.LeftButton)
        waitForRendering(panel)
        const image = grabImage(panel)
        // Viewport origin in the panel: (10, 50). The frame fills y 75..525.
        const at = (x, y) => image.pixel(10 + x, 50 + y)
        compare(at(600, 450), Qt.color("#ff0000"), "picture")
        compare(at(600, 20), Qt.color(Theme.palette.surface_alt), "letterbox band")
        compare(image.pixel(5, 25), Qt.color(Theme.palette.border), "header")
        compare(at(300, 100), Qt.color("#ffffff"), "corner handle 1")
        compare(at(200, 226), Qt.color("#ff0000"), "inside the rotation ring")
        const ring = at(205, 226)
        verify(ring.r > 0.9 && ring.g > 0.9 && ring.b > 0.9, "the rotation ring " + ring)
        const guide_v = at(400, 450)
        verify(guide_v.b > 0.9 && guide_v.r < 0.4, "vertical guide " + guide_v)
        const guide_h = at(650, 300)
        verify(guide_h.b > 0.9 && guide_h.r < 0.4, "horizontal guide " + guide_h)
        mouseRelease(area, 160, 150)
    }
}
