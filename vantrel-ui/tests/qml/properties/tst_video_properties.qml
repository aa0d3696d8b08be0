import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The video-clip inspector: which sections a clip gets, and what each
// section's edits send.
TestCase {
    id: test
    name: "VideoInspector"
    when: windowShown
    visible: true
    width: 420
    height: 900

    function init() {
        Probe.fresh_globals()
        InspectorProbe.reset()
        Probe.apply_project({ timeline: { canvas_width: 1920, canvas_height: 1080 } })
    }
    function type_text(t) { for (const c of t) keyClick(c) }

    function clip_record(extra) {
        const base = {
            id: "c1", kind: "", media_id: "m1", start: 0, duration: 1000,
            crop_x: 0, crop_y: 0, crop_w: 1, crop_h: 1, flip_h: false, flip_v: false,
            effects: [], speed: 1, speed_num: 1, speed_den: 1, reversed: false, speed_text: "",
            preserve_pitch: false, has_speed_ramp: false, speed_samples: [], speed_points: [],
            speed_curve_mean: 1, shape_width: 0, shape_height: 0,
        }
        for (const k in extra) base[k] = extra[k]
        return base
    }
    Component { id: inspector_component; VideoClipProperties { width: 420; height: 900 } }
    Component { id: transform_component; TransformSection { width: 380 } }
    Component { id: crop_component; CropFlipSection { width: 380 } }
    Component { id: effects_component; EffectsList { width: 380 } }
    Component { id: shape_component; ShapeSection { width: 380 } }
    Component { id: speed_component; SpeedSection { width: 380 } }
    Component { id: ramp_component; SpeedRampSection { width: 384 } }

    // Shape rows for "rect" and "ellipse" only; speed sections for clips
    // that play media; transform, crop and effects always.
    function test_sections_per_clip_data() {
        return [
            { tag: "video", extra: { kind: "", media_id: "m1" }, shape: false, speed: true },
            { tag: "rect", extra: { kind: "rect", media_id: "" }, shape: true, speed: false },
            { tag: "ellipse", extra: { kind: "ellipse", media_id: "" }, shape: true, speed: false },
            { tag: "solid", extra: { kind: "solid", media_id: "" }, shape: false, speed: false },
            { tag: "case differs", extra: { kind: "Rect", media_id: "" }, shape: false, speed: false },
        ]
    }
    function test_sections_per_clip(data) {
        const v = createTemporaryObject(inspector_component, test, { clip: clip_record(data.extra) })
        compare(findChild(v, "ShapeSection").active, data.shape)
        compare(findChild(v, "VideoInspectorDivider1").visible, data.shape)
        compare(findChild(v, "VideoSpeedSectionHost").active, data.speed)
        compare(findChild(v, "VideoSpeedRampHost").active, data.speed)
        compare(findChild(v, "VideoInspectorDivider2").visible, data.speed)
        verify(findChild(v, "TransformSection"))
        verify(findChild(v, "CropFlipSection"))
        verify(findChild(v, "EffectsList"))
        // Column 10 narrower than the inspector, sections inset 16 on each side.
        compare(findChild(v, "TransformSection").width, 420 - 10 - 32)
    }

    function test_panel_hosts_the_video_inspector() {
        Probe.apply_project({ timeline: { canvas_width: 1920, canvas_height: 1080,
                                          tracks: [{ id: "t1", kind: Kinds.Video, clips: [clip_record({})] }] } })
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        const panel = createTemporaryQmlObject("import QtQuick; import Vantrel; PropertiesPanel { width: 400; height: 700 }", test)
        const content = findChild(panel, "VideoInspectorContent")
        verify(content.hasOwnProperty("is_shape_clip"))
        verify(findChild(content, "TransformSection"))
    }

    // A value typed for a clip that an undo then removes goes nowhere: the
    // pane goes with the clip and sends nothing for it, nor does the
    // selection emptied afterwards.
    function test_values_typed_for_a_removed_clip_are_dropped_data() {
        return [
            { tag: "transform", row: "transform_rotation", input: "value_input", command: "set_transform" },
            { tag: "crop", row: "crop_left", input: "value_input", command: "set_crop" },
        ]
    }
    function test_values_typed_for_a_removed_clip_are_dropped(data) {
        Probe.apply_project({ timeline: { canvas_width: 1920, canvas_height: 1080,
                                          tracks: [{ id: "t1", kind: Kinds.Video, clips: [clip_record({})] }] } })
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        const panel = createTemporaryQmlObject("import QtQuick; import Vantrel; PropertiesPanel { width: 400; height: 900 }", test)
        const input = findChild(findChild(panel, data.row), data.input)
        verify(input, data.row)
        input.forceActiveFocus()
        input.selectAll()
        type_text("12")
        Probe.apply_project({ timeline: { canvas_width: 1920, canvas_height: 1080,
                                          tracks: [{ id: "t1", kind: Kinds.Video, clips: [] }] } })
        tryVerify(() => findChild(panel, "VideoInspectorContent") === null)
        wait(0)
        TimelineState.selected_clip = ""
        compare(Probe.count(data.command) + InspectorProbe.count(data.command), 0)
    }

    function test_content_scrolls_when_taller_than_the_pane() {
        const v = createTemporaryObject(inspector_component, test, { clip: clip_record({}), height: 300 })
        const view = findChild(v, "video_inspector_view")
        verify(view.contentHeight > view.height)
    }

    // Transform rows: each row's value becomes the seven-value call.
    function test_transform_row_conversion_data() {
        return [
            { tag: "position x in px", row: "position_x", v: 960, index: 1, expected: 0.5 },
            { tag: "position y in px", row: "position_y", v: -540, index: 2, expected: -0.5 },
            { tag: "scale floor", row: "scale", v: 0, index: 5, expected: 0.01 },
            { tag: "scale", row: "scale", v: 150, index: 5, expected: 1.5 },
            { tag: "opacity above", row: "opacity", v: 150, index: 7, expected: 1.0 },
            { tag: "opacity below", row: "opacity", v: -5, index: 7, expected: 0.0 },
            { tag: "rotation unclamped", row: "rotation", v: 270, index: 6, expected: 270 },
        ]
    }
    function test_transform_row_conversion(data) {
        TimelineState.playhead = 120
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({ opacity: 0.5 }) })
        findChild(s, "transform_" + data.row).committed(data.v)
        compare(Probe.count("set_transform"), 1)
        const call = Probe.last("set_transform")
        compare(call[0], "c1")
        fuzzyCompare(call[data.index], data.expected, 1e-6)
        compare(call[8], 120)
        verify(PreviewState.transform_commit_pending)
    }

    function test_transform_drag_previews_then_commits_once() {
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({}) })
        const row = findChild(s, "transform_scale")
        row.edit_began()
        row.changed(120)
        row.changed(150)
        compare(Probe.count("preview_transform"), 2)
        fuzzyCompare(Probe.last("preview_transform")[5], 1.5, 1e-6)
        verify(PreviewState.transform_override_active)
        compare(PreviewState.transform_override_clip, "c1")
        // The rows show the live values while the override is this clip's.
        compare(row.value, 150)
        row.committed(150)
        compare(Probe.count("set_transform"), 1)
        compare(Probe.count("clear_transform_preview"), 0)
    }

    function test_transform_release_at_the_start_sends_no_edit() {
        TimelineState.playhead = 30
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({}) })
        const row = findChild(s, "transform_scale")
        row.changed(130)
        row.changed(100)
        row.committed(100)
        compare(Probe.count("set_transform"), 0)
        compare(Probe.last("clear_transform_preview"), [30])
        verify(!PreviewState.transform_override_active)
        verify(!PreviewState.transform_commit_pending)
    }

    function test_transform_unchanged_commit_leaves_another_clips_preview() {
        PreviewState.transform_override_clip = "other"
        PreviewState.transform_override_active = true
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({}) })
        findChild(s, "transform_opacity").committed(100)
        compare(Probe.count("clear_transform_preview"), 0)
        verify(!PreviewState.transform_override_active)
    }

    // The box of a 1920 x 1080 picture at scale 2 is 3840 x 2160; moving its
    // anchor a quarter of that to the left, turned by 10 degrees, moves the
    // position the same way, so the picture stays where it is.
    function test_anchor_sends_the_compensating_position() {
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({ scale: 2, rotation: 10 }) })
        findChild(s, "transform_anchor_x").committed(25)
        const a = 10 * Math.PI / 180
        const call = Probe.last("set_transform")
        compare(call[0], "c1")
        fuzzyCompare(call[1], -960 * Math.cos(a) / 1920, 1e-5)
        fuzzyCompare(call[2], -960 * Math.sin(a) / 1080, 1e-5)
        compare(call.slice(3, 7), [0.25, 0.5, 2, 10])
    }

    function test_keyframe_toggle_and_easing() {
        TimelineState.playhead = 40
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({
            position_x: 0.1, position_y: 0.2, scale_keyframes: [{ tick: 40, value: 1.5 }] }) })
        findChild(s, "transform_scale").toggle_keyframe()
        compare(InspectorProbe.last("remove_param_keyframe"), ["c1", "scale", 40])
        findChild(s, "transform_rotation").toggle_keyframe()
        compare(InspectorProbe.last("set_param_keyframe"), ["c1", "rotation", 40, 0, 0, 0])
        findChild(s, "transform_position_x").easing_picked(2)
        const call = InspectorProbe.last("set_param_keyframe")
        compare(call[1], "position")
        fuzzyCompare(call[3], 0.1, 1e-6)
        fuzzyCompare(call[4], 0.2, 1e-6)
        compare(call[5], 2)
    }

    // Removing a keyframe while a value typed in another row is not sent yet:
    // the typed value goes out first, else its commit, made from the values
    // shown before the removal, would write the keyframe back.
    function test_removing_a_keyframe_sends_typed_values_first() {
        TimelineState.playhead = 40
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({
            scale_keyframes: [{ tick: 40, value: 1.5 }] }) })
        const input = findChild(findChild(s, "transform_rotation"), "value_input")
        input.forceActiveFocus()
        input.selectAll()
        type_text("30")
        let removed_when_due = -1
        const watch = createTemporaryQmlObject("import QtQuick; import Vantrel; Connections { target: AppState; signal due(); function onTyped_values_due() { due() } }", test)
        watch.due.connect(() => { if (removed_when_due < 0) removed_when_due = InspectorProbe.count("remove_param_keyframe") })
        mouseClick(findChild(findChild(s, "transform_scale"), "diamond_touch"))
        compare(removed_when_due, 0)
        compare(Probe.count("set_transform"), 1)
        compare(Probe.last("set_transform")[6], 30)
        compare(InspectorProbe.last("remove_param_keyframe"), ["c1", "scale", 40])
    }

    function test_keyframes_only_inside_the_clip() {
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({ start: 100, duration: 50 }) })
        const row = findChild(s, "transform_scale")
        TimelineState.playhead = 99
        verify(!row.can_keyframe)
        TimelineState.playhead = 100
        verify(row.can_keyframe)
        TimelineState.playhead = 150
        verify(!row.can_keyframe)
    }

    function test_fit_and_fill_chips() {
        TimelineState.playhead = 77
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({}) })
        mouseClick(findChild(s, "fit_chip"))
        compare(InspectorProbe.last("fit_fill"), ["c1", false, 77])
        mouseClick(findChild(s, "fill_chip"))
        compare(InspectorProbe.last("fit_fill"), ["c1", true, 77])
    }

    // Fit and Fill size the clip after what was typed in a transform box: the
    // typed value goes out first, so it does not undo the fit when the box
    // later loses the focus.
    function test_fit_and_fill_send_a_typed_value_first_data() {
        return [{ tag: "fit", chip: "fit_chip" }, { tag: "fill", chip: "fill_chip" }]
    }
    function test_fit_and_fill_send_a_typed_value_first(data) {
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({}) })
        const input = findChild(findChild(s, "transform_scale"), "value_input")
        input.forceActiveFocus()
        input.selectAll()
        type_text("150")
        let fitted_when_due = -1
        const watch = createTemporaryQmlObject("import QtQuick; import Vantrel; Connections { target: AppState; signal due(); function onTyped_values_due() { due() } }", test)
        watch.due.connect(() => { if (fitted_when_due < 0) fitted_when_due = InspectorProbe.count("fit_fill") })
        mouseClick(findChild(s, data.chip))
        compare(fitted_when_due, 0)
        compare(Probe.count("set_transform"), 1)
        compare(InspectorProbe.count("fit_fill"), 1)
        AppState.commit_typed_values()  // the box losing the focus later
        compare(Probe.count("set_transform"), 1)
    }

    function test_keyframe_flash_shows_for_a_while() {
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({}) })
        compare(findChild(s, "keyframe_flash").active, false)
        Session.advance_keyframe_commit_epoch()
        compare(findChild(s, "keyframe_flash").active, true)
        // As tall as the header row: a 26-px chip, the diamond in a 7 x 26
        // column, 8 px in, and the words 4 px after it.
        const chip = findChild(s, "keyframe_flash").item
        compare([chip.y, chip.height], [0, 26])
        const diamond = findChild(chip, "flash_diamond")
        compare([diamond.x + 8, diamond.width, diamond.height], [8, 7, 26])
        const words = findChild(chip, "flash_text")
        compare(words.mapToItem(chip, 0, 0).x, 8 + 7 + 4)
        compare(chip.width, 8 + 7 + 4 + words.implicitWidth + 8)
        waitForRendering(s)
        const image = grabImage(s)
        const o = chip.mapToItem(s, 0, 0)
        const mark = image.pixel(o.x + 8 + 3, o.y + 13)
        const hl = Theme.palette.highlight
        verify(Math.abs(mark.r - hl.r) < 0.1 && Math.abs(mark.g - hl.g) < 0.1 && Math.abs(mark.b - hl.b) < 0.1,
               "the diamond's middle: " + mark)
        const bg = image.pixel(o.x + 2, o.y + 13), above = image.pixel(o.x + 8 + 3, o.y + 7)
        verify(Math.abs(above.r - bg.r) < 0.05 && Math.abs(above.g - bg.g) < 0.05 && Math.abs(above.b - bg.b) < 0.05,
               "nothing of the diamond 6 px above its middle: " + above + " vs " + bg)
        tryCompare(findChild(s, "keyframe_flash"), "active", false, 4000)
    }

    // The flash answers a commit made while the section is shown: one made
    // before (for another clip, earlier in the session) does not flash when
    // the next clip's inspector opens.
    function test_no_keyframe_flash_for_a_commit_made_before_it_was_shown() {
        Session.advance_keyframe_commit_epoch()
        const v = createTemporaryObject(inspector_component, test, { clip: clip_record({}) })
        const s = findChild(v, "TransformSection")
        compare(findChild(s, "keyframe_flash").active, false)
        Session.advance_keyframe_commit_epoch()
        compare(findChild(s, "keyframe_flash").active, true)
    }

    // An edit begun on one clip never lands on the next one shown.
    function test_transform_commit_after_the_clip_changed_is_dropped() {
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({}) })
        const row = findChild(s, "transform_scale")
        row.edit_began()
        s.clip = clip_record({ id: "c2" })
        row.committed(180)
        compare(Probe.count("set_transform"), 0)
    }

    // A drag or key steps that end without their release (the grab taken
    // away, the keys leaving, another clip shown, the section gone) end their
    // preview in the view and in the program, and no later click carries
    // their value.
    function test_an_abandoned_transform_drag_leaves_nothing_behind_data() {
        return [
            { tag: "grab taken away", how: "cancel" },
            { tag: "keys leave mid-step", how: "keys" },
            { tag: "another clip shown", how: "clip" },
            { tag: "section gone", how: "gone" },
        ]
    }
    function test_an_abandoned_transform_drag_leaves_nothing_behind(data) {
        TimelineState.playhead = 12
        const s = createTemporaryObject(transform_component, test, { clip: clip_record({}) })
        const row = findChild(s, "transform_rotation")
        const track = findChild(row, "track_touch")
        const x = row.fill_width + 7
        if (data.how === "keys") {
            findChild(row, "slider_keys").forceActiveFocus()
            keyPress(Qt.Key_End)
        } else {
            mousePress(track, x, 14)
            mouseMove(track, x + track.width, 14)
        }
        compare(Probe.last("preview_transform")[6], 180)
        compare(row.value, 180)
        if (data.how === "cancel") track.canceled()
        else if (data.how === "keys") test.forceActiveFocus()
        else if (data.how === "clip") s.clip = clip_record({ id: "c2" })
        else s.destroy()
        wait(0)
        compare(Probe.calls("clear_transform_preview"), [[12]])
        verify(!PreviewState.transform_override_active)
        if (data.how === "keys") keyRelease(Qt.Key_End)
        else mouseRelease(data.how === "gone" ? test : track, x + track.width, 14)
        if (data.how === "gone") return
        compare(row.value, 0)
        compare(row.value_text, "0")
        const opacity = findChild(s, "transform_opacity")
        mouseClick(findChild(opacity, "track_touch"), opacity.fill_width + 7, 14)
        compare(Probe.count("set_transform"), 0)
        compare(Probe.count("clear_transform_preview"), 1)
    }

    // A value typed for one clip reaches that clip, with that clip's other
    // values, when the user selects another clip before leaving the box; the
    // next clip shows its own value and gets nothing.
    function test_a_typed_value_goes_to_its_clip_when_another_is_selected_data() {
        return [
            { tag: "crop", row: "crop_top", typed: "20", call: "set_crop", inspector: true,
              expected: ["c1", 0.1, 0.2, 0, 0.3, true, false], shown: "0" },
            { tag: "transform", row: "transform_opacity", typed: "40", call: "set_transform", inspector: false,
              expected: ["c1", 0.25, 0, 0.5, 0.5, 2, 0, 0.4, 0], shown: "100" },
        ]
    }
    function test_a_typed_value_goes_to_its_clip_when_another_is_selected(data) {
        const first = clip_record({ crop_x: 0.1, crop_y: 0, crop_w: 0.9, crop_h: 0.7, flip_h: true,
                                    position_x: 0.25, scale: 2, opacity: 0.8 })
        const second = clip_record({ id: "c2" })
        Probe.apply_project({ timeline: { canvas_width: 1920, canvas_height: 1080,
                                          tracks: [{ id: "t1", kind: Kinds.Video, clips: [first, second] }] } })
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        const panel = createTemporaryQmlObject(
            "import QtQuick; import Vantrel; PropertiesPanel { width: 400; height: 900 }", test)
        const input = findChild(findChild(panel, data.row), "value_input")
        input.forceActiveFocus()
        input.selectAll()
        type_text(data.typed)
        TimelineState.selected_clip = "c2"
        const probe = data.inspector ? InspectorProbe : Probe
        compare(probe.count(data.call), 1)
        const call = probe.last(data.call)
        compare(call[0], "c1")
        for (let i = 1; i < data.expected.length; ++i) {
            if (typeof data.expected[i] === "boolean") compare(call[i], data.expected[i], String(i))
            else fuzzyCompare(call[i], data.expected[i], 1e-6, String(i))
        }
        compare(findChild(findChild(panel, data.row), "value_input").text, data.shown)
        // The box then losing the focus sends nothing more.
        findChild(panel, "video_inspector_view").forceActiveFocus()
        verify(!input.activeFocus)
        compare(probe.count(data.call), 1)
    }

    // Crop: edges from the kept rectangle; one call with all four and both flags.
    function test_crop_edges_from_the_record_data() {
        return [
            { tag: "whole frame", rect: [0, 0, 1, 1], shown: [0, 0, 0, 0] },
            { tag: "cut", rect: [0.1, 0.2, 0.6, 0.5], shown: [10, 20, 30, 30] },
            { tag: "empty rect", rect: [0.3, 0.3, 0, 0.5], shown: [0, 0, 0, 0] },
        ]
    }
    function test_crop_edges_from_the_record(data) {
        const s = createTemporaryObject(crop_component, test, { clip: clip_record({
            crop_x: data.rect[0], crop_y: data.rect[1], crop_w: data.rect[2], crop_h: data.rect[3] }) })
        const names = ["left", "top", "right", "bottom"]
        for (let i = 0; i < 4; ++i)
            fuzzyCompare(findChild(s, "crop_" + names[i]).value, data.shown[i], 1e-4)
        compare(s.implicitHeight, 242)
    }

    // Records as the program stores crops (32-bit floats, read back), after
    // edges were set: the rows show the edges as set, and a change of one
    // edge sends the others exactly so, not as 1 - x - w of the stored
    // numbers (which drifts a hair past the frame edit after edit).
    function test_crop_edges_from_a_stored_record_are_the_edges_set_data() {
        return [
            { tag: "17 % left", rect: [0.17000000178813934, 0, 0.8300000429153442, 1], edge: "left", v: 18,
              sent: [0.18, 0, 0, 0] },
            { tag: "25 % left", rect: [0.25, 0, 0.7500000596046448, 1], edge: "left", v: 26, sent: [0.26, 0, 0, 0] },
            { tag: "typed over 26 % left", rect: [0.25999999046325684, 0, 0.7400000095367432, 1], edge: "left",
              v: 27, sent: [0.27, 0, 0, 0] },
            { tag: "right and bottom", rect: [0.10000000149011612, 0.20000000298023224, 0.6000000238418579,
              0.4000000059604645], edge: "top", v: 21, sent: [0.1, 0.21, 0.3, 0.4] },
        ]
    }
    function test_crop_edges_from_a_stored_record_are_the_edges_set(data) {
        const s = createTemporaryObject(crop_component, test, { clip: clip_record({
            crop_x: data.rect[0], crop_y: data.rect[1], crop_w: data.rect[2], crop_h: data.rect[3] }) })
        findChild(s, "crop_" + data.edge).committed(data.v)
        const call = InspectorProbe.last("set_crop")
        // Exactly: a hair off is the drift.
        for (let i = 0; i < 4; ++i) verify(call[1 + i] === data.sent[i], i + ": " + call[1 + i])
    }

    function test_crop_commits_data() {
        return [
            { tag: "left clamps to 49", rect: [0, 0, 1, 1], edge: "left", v: 80, sent: [0.49, 0, 0, 0] },
            { tag: "unchanged sends nothing", rect: [0.1, 0, 0.9, 1], edge: "left", v: 10, sent: null },
            { tag: "tiny change sends nothing", rect: [0, 0, 1, 1], edge: "top", v: 0.00005, sent: null },
            // A stored edge beyond the slider's range is the clip's own: an
            // edit of another edge sends it back unchanged.
            { tag: "stored 60 % left stays", rect: [0.6, 0, 0.3, 1], edge: "top", v: 5, sent: [0.6, 0.05, 0.1, 0] },
            { tag: "stored 70 % bottom stays", rect: [0, 0, 1, 0.3], edge: "left", v: 20, sent: [0.2, 0, 0, 0.7] },
            { tag: "the edited edge alone is clamped", rect: [0.6, 0, 0.3, 1], edge: "right", v: 80, sent: [0.6, 0, 0.49, 0] },
        ]
    }
    function test_crop_commits(data) {
        const s = createTemporaryObject(crop_component, test, { clip: clip_record({
            crop_x: data.rect[0], crop_y: data.rect[1], crop_w: data.rect[2], crop_h: data.rect[3] }) })
        findChild(s, "crop_" + data.edge).committed(data.v)
        if (data.sent === null) {
            compare(InspectorProbe.count("set_crop"), 0)
            return
        }
        const call = InspectorProbe.last("set_crop")
        compare(call[0], "c1")
        for (let i = 0; i < 4; ++i) fuzzyCompare(call[1 + i], data.sent[i], 1e-6)
        compare(call.slice(5), [false, false])
    }

    function test_flip_keeps_a_stored_crop_beyond_the_slider_range() {
        const s = createTemporaryObject(crop_component, test, { clip: clip_record({ crop_x: 0.6, crop_w: 0.3 }) })
        mouseClick(findChild(s, "flip_v"))
        const call = InspectorProbe.last("set_crop")
        for (let i = 0; i < 4; ++i) fuzzyCompare(call[1 + i], [0.6, 0, 0.1, 0][i], 1e-6)
        compare(call.slice(5), [false, true])
    }
    function test_flip_sends_the_crop_with_one_flag_inverted() {
        const s = createTemporaryObject(crop_component, test, { clip: clip_record({ flip_v: true, crop_x: 0.1, crop_w: 0.9 }) })
        const toggle = findChild(s, "flip_h")
        compare(toggle.width, toggle.children[0].implicitWidth + 32)
        mouseClick(toggle)
        const call = InspectorProbe.last("set_crop")
        fuzzyCompare(call[1], 0.1, 1e-6)
        compare(call.slice(5), [true, true])
        // The toggle shows what was sent until the clip's next version, which
        // it then follows.
        verify(toggle.checked)
        verify(findChild(s, "flip_v").checked)
        s.clip = clip_record({ flip_v: true, crop_x: 0.1, crop_w: 0.9 })
        verify(!toggle.checked)
    }

    // A control of a section sends its change once the values typed in the
    // inspector have gone out, and builds it from what they sent: a value
    // typed in a box of the same record and not sent yet stays in the clip
    // (a flip, a reset by a row's name). The typed value goes out first, and
    // nothing more when the box then loses the focus.
    function test_a_control_keeps_a_value_typed_in_its_record_data() {
        return [
            { tag: "Flip H after a typed crop edge", section: crop_component, stored: { crop_y: 0.1, crop_h: 0.9 },
              row: "crop_left", typed: "20", click: "flip_h", call: "set_crop",
              expected: ["c1", 0.2, 0.1, 0, 0, true, false] },
            { tag: "Flip V after a typed crop edge", section: crop_component, stored: { crop_y: 0.1, crop_h: 0.9 },
              row: "crop_left", typed: "20", click: "flip_v", call: "set_crop",
              expected: ["c1", 0.2, 0.1, 0, 0, false, true] },
            { tag: "a crop edge reset after another typed", section: crop_component,
              stored: { crop_y: 0.1, crop_h: 0.9 }, row: "crop_left", typed: "20", reset: "crop_top",
              call: "set_crop", expected: ["c1", 0.2, 0, 0, 0, false, false] },
            { tag: "Scale reset after a typed rotation", section: transform_component,
              stored: { scale: 2, opacity: 1 }, row: "transform_rotation", typed: "30", reset: "transform_scale",
              call: "set_transform", expected: ["c1", 0, 0, 0.5, 0.5, 1, 30, 1, 0] },
            { tag: "Rotation reset after a typed opacity", section: transform_component,
              stored: { rotation: 45, opacity: 1 }, row: "transform_opacity", typed: "40",
              reset: "transform_rotation", call: "set_transform", expected: ["c1", 0, 0, 0.5, 0.5, 1, 0, 0.4, 0] },
            { tag: "Height reset after a typed width", section: shape_component,
              stored: { kind: "rect", media_id: "", shape_width: 100, shape_height: 150 }, row: "ShapeWidthRow",
              typed: "300", reset: "ShapeHeightRow", call: "set_shape_size", expected: ["c1", 300, 200] },
        ]
    }
    function test_a_control_keeps_a_value_typed_in_its_record(data) {
        const s = createTemporaryObject(data.section, test, { clip: clip_record(data.stored) })
        const input = findChild(findChild(s, data.row), "value_input")
        input.forceActiveFocus()
        input.selectAll()
        type_text(data.typed)
        if (data.click) mouseClick(findChild(s, data.click))
        else mouseDoubleClickSequence(findChild(findChild(s, data.reset), "name_area"))
        const probe = Probe.count(data.call) > 0 ? Probe : InspectorProbe
        compare(probe.count(data.call), 2)
        const call = probe.last(data.call)
        compare(call[0], data.expected[0])
        for (let i = 1; i < data.expected.length; ++i) {
            if (typeof data.expected[i] === "boolean") compare(call[i], data.expected[i], String(i))
            else fuzzyCompare(call[i], data.expected[i], 1e-6, String(i))
        }
        AppState.commit_typed_values()  // the box losing the focus later
        compare(probe.count(data.call), 2)
    }

    // Effects: a hint without effects; one row per effect; every command
    // carries the effect's index and id.
    function effect(id, params) { return { effect_id: id, label: id.toUpperCase(), params: params || [] } }
    function test_effects_hint_and_rows() {
        const s = createTemporaryObject(effects_component, test, { clip: clip_record({}) })
        verify(findChild(s, "effects_empty_hint").visible)
        compare(findChild(s, "effects_empty_hint").text, "No effects yet. Add one from the Effects library.")
        s.clip = clip_record({ effects: [effect("blur"), effect("glow"), effect("tint")] })
        verify(!findChild(s, "effects_empty_hint").visible)
        waitForRendering(s)
        const removes = []
        const walk = (n) => { if (n.objectName === "remove_effect") removes.push(n); for (let i = 0; i < n.children.length; ++i) walk(n.children[i]) }
        walk(s)
        compare(removes.length, 3)
        mouseClick(removes[1])
        compare(InspectorProbe.last("remove_effect"), ["c1", 1, "glow"])
    }

    function test_effect_param_slider_data() {
        return [
            { tag: "0..100", min: 0, max: 100, reset: 0, step: 0.5 },
            { tag: "10..50", min: 10, max: 50, reset: 10, step: 0.2 },
            { tag: "-20..-5", min: -20, max: -5, reset: -5, step: 0.075 },
            { tag: "0..0.1", min: 0, max: 0.1, reset: 0, step: 0.001 },
        ]
    }
    function test_effect_param_slider(data) {
        const s = createTemporaryObject(effects_component, test, { clip: clip_record({
            effects: [effect("blur", [{ label: "Radius", param_id: "radius", min: data.min, max: data.max, value: data.min }])] }) })
        const slider = findChild(s, "effects_empty_hint").parent.children[2].children[0].children[1]
        verify(slider.hasOwnProperty("effect_index"))
        compare(slider.default_value, data.reset)
        fuzzyCompare(slider.step, data.step, 1e-9)
        compare(slider.decimals, 2)
    }

    // Up in an effect's box moves what it shows by one step every time,
    // and the box shows the value sent: for the catalogue's ranges (a step
    // of a two-hundredth of the range, made whole hundredths). The step
    // offered to assistive technology is the one the keys make.
    function test_every_step_in_an_effect_box_shows_data() {
        return [
            { tag: "Vignette amount", min: 0, max: 1, value: 0.5, step: 0.01, shown: ["0.51", "0.52", "0.53", "0.54"] },
            { tag: "stored 0.6", min: 0, max: 1, value: 0.6000000238418579, step: 0.01, shown: ["0.61", "0.62", "0.63", "0.64"] },
            { tag: "Glow intensity", min: 0, max: 4, value: 0.800000011920929, step: 0.02, shown: ["0.82", "0.84", "0.86", "0.88"] },
            { tag: "Blur radius", min: 0, max: 64, value: 4, step: 0.32, shown: ["4.32", "4.64", "4.96", "5.28"] },
            { tag: "Seed", min: 0, max: 1000, value: 0, step: 5, shown: ["5", "10", "15", "20"] },
            { tag: "Mirror mode", min: 0, max: 3, value: 0, step: 0.02, shown: ["0.02", "0.04", "0.06", "0.08"] },
            { tag: "Mirror mode typed 0.01", min: 0, max: 3, value: 0.009999999776482582, step: 0.02, shown: ["0.03", "0.05", "0.07", "0.09"] },
        ]
    }
    function test_every_step_in_an_effect_box_shows(data) {
        const s = createTemporaryObject(effects_component, test, { clip: clip_record({
            effects: [effect("fx", [{ label: "P", param_id: "p", min: data.min, max: data.max, value: data.value }])] }) })
        const input = named_under(s, "value_input")[0]
        fuzzyCompare(named_under(s, "track_area")[0].stepSize, data.step, 1e-9)
        input.forceActiveFocus()
        for (let i = 0; i < data.shown.length; ++i) {
            keyClick(Qt.Key_Up)
            compare(input.text, data.shown[i], "press " + i)
            compare(InspectorProbe.count("set_effect_param"), i + 1)
            compare(ClipInspector.format_number(InspectorProbe.last("set_effect_param")[4], 2), data.shown[i])
        }
    }

    function test_effect_param_commit() {
        const s = createTemporaryObject(effects_component, test, { clip: clip_record({
            effects: [effect("blur"), effect("glow", [{ label: "Amount", param_id: "amount", min: 0, max: 1, value: 0.5 }])] }) })
        const row = findChild(s, "effects_empty_hint").parent.children[3]
        const slider = row.children[0].children[1]
        slider.changed(0.7)
        compare(InspectorProbe.count("set_effect_param"), 0)
        slider.committed(3)
        compare(InspectorProbe.last("set_effect_param"), ["c1", 1, "glow", "amount", 1])
        // What was just sent is the row's value until the next version.
        slider.committed(1)
        compare(InspectorProbe.count("set_effect_param"), 1)
        slider.committed(0.5)
        compare(InspectorProbe.last("set_effect_param"), ["c1", 1, "glow", "amount", 0.5])
    }

    // The value boxes of the effect rows, in order, and the Remove buttons.
    function named_under(root, name) {
        const found = []
        const walk = (n) => { if (n.objectName === name) found.push(n); for (let i = 0; i < n.children.length; ++i) walk(n.children[i]) }
        walk(root)
        return found
    }
    function amount(v) { return [{ label: "Amount", param_id: "amount", min: 0, max: 1, value: v }] }
    function radius(v) { return [{ label: "Radius", param_id: "radius", min: 0, max: 50, value: v }] }

    // A value typed in an effect's box stays there while a new version of the
    // clip arrives (an undo, the assistant's edit), and Enter sends it to that
    // effect.
    function test_a_typed_effect_value_outlives_a_new_version_of_the_clip() {
        const s = createTemporaryObject(effects_component, test, { clip: clip_record({
            effects: [effect("blur", radius(4)), effect("glow", amount(0.5))] }) })
        const input = named_under(s, "value_input")[1]
        input.forceActiveFocus()
        input.selectAll()
        type_text("0.9")
        s.clip = clip_record({ effects: [effect("blur", radius(8)), effect("glow", amount(0.5))] })
        compare(named_under(s, "value_input")[1].text, "0.9")
        keyClick(Qt.Key_Return)
        compare(InspectorProbe.calls("set_effect_param"), [["c1", 1, "glow", "amount", 0.9]])
    }

    // Removing an effect changes the rows under the box being typed in: the
    // typed value goes out to its effect first.
    function test_remove_sends_a_typed_effect_value_first() {
        const s = createTemporaryObject(effects_component, test, { clip: clip_record({
            effects: [effect("blur", radius(4)), effect("glow", amount(0.5))] }) })
        const input = named_under(s, "value_input")[1]
        input.forceActiveFocus()
        input.selectAll()
        type_text("0.9")
        let removed_when_due = -1
        const watch = createTemporaryQmlObject("import QtQuick; import Vantrel; Connections { target: AppState; signal due(); function onTyped_values_due() { due() } }", test)
        watch.due.connect(() => { if (removed_when_due < 0) removed_when_due = InspectorProbe.count("remove_effect") })
        mouseClick(named_under(s, "remove_effect")[0])
        compare(removed_when_due, 0, "the typed value went out before the remove")
        compare(InspectorProbe.calls("set_effect_param"), [["c1", 1, "glow", "amount", 0.9]])
        compare(InspectorProbe.calls("remove_effect"), [["c1", 0, "blur"]])
        // The program's answer arrives: the rows show what it has.
        s.clip = clip_record({ effects: [effect("glow", amount(0.9))] })
        compare(InspectorProbe.count("set_effect_param"), 1)
    }

    // Shape: live previews, one commit, or only the end of the preview.
    function test_shape_rows() {
        TimelineState.playhead = 12
        const s = createTemporaryObject(shape_component, test, { clip: clip_record({ kind: "rect", shape_width: 200, shape_height: 1080 }) })
        const w = findChild(s, "ShapeWidthRow")
        compare(findChild(s, "ShapeHeightRow").maximum, 1920)
        w.changed(230)
        w.changed(260)
        compare(InspectorProbe.calls("preview_shape_size"), [["c1", 230, 1080, 12], ["c1", 260, 1080, 12]])
        w.committed(260)
        compare(InspectorProbe.last("set_shape_size"), ["c1", 260, 1080])
        // Until the next version the size sent is the clip's: the same again
        // only ends the preview, and the other side keeps it.
        w.committed(260)
        compare(InspectorProbe.count("set_shape_size"), 1)
        compare(InspectorProbe.last("clear_shape_preview"), [12])
        findChild(s, "ShapeHeightRow").committed(500)
        compare(InspectorProbe.last("set_shape_size"), ["c1", 260, 500])
        s.clip = clip_record({ kind: "rect", shape_width: 260, shape_height: 500 })
        w.committed(200)
        compare(InspectorProbe.last("set_shape_size"), ["c1", 200, 500])
    }

    // A size drag that ends without its release ends its preview and sends
    // no size.
    function test_an_abandoned_shape_drag_ends_its_preview_data() {
        return [
            { tag: "grab taken away", how: "cancel" },
            { tag: "another clip shown", how: "clip" },
            { tag: "section gone", how: "gone" },
        ]
    }
    function test_an_abandoned_shape_drag_ends_its_preview(data) {
        TimelineState.playhead = 12
        const s = createTemporaryObject(shape_component, test,
                                        { clip: clip_record({ kind: "rect", shape_width: 200, shape_height: 100 }) })
        const row = findChild(s, "ShapeWidthRow")
        const track = findChild(row, "track_touch")
        const x = row.fill_width + 7
        mousePress(track, x, 14)
        mouseMove(track, x + 40, 14)
        verify(InspectorProbe.count("preview_shape_size") > 0)
        if (data.how === "cancel") track.canceled()
        else if (data.how === "clip") s.clip = clip_record({ id: "c2", kind: "rect", shape_width: 300, shape_height: 100 })
        else s.destroy()
        wait(0)
        compare(InspectorProbe.calls("clear_shape_preview"), [[12]])
        mouseRelease(data.how === "gone" ? test : track, x + 40, 14)
        compare(InspectorProbe.count("set_shape_size"), 0)
        if (data.how !== "gone") compare(row.value_text, data.how === "clip" ? "300" : "200")
    }

    function test_typed_shape_size_is_clamped() {
        const s = createTemporaryObject(shape_component, test, { clip: clip_record({ kind: "rect", shape_width: 200, shape_height: 100 }) })
        const input = findChild(findChild(s, "ShapeWidthRow"), "value_input")
        input.forceActiveFocus()
        input.selectAll()
        type_text("2500")
        keyClick(Qt.Key_Return)
        compare(InspectorProbe.last("set_shape_size"), ["c1", 1920, 100])
        input.selectAll()
        type_text("3")
        keyClick(Qt.Key_Return)
        compare(InspectorProbe.last("set_shape_size"), ["c1", 8, 100])
    }

    // Editing one side sends the other as the clip holds it, even beyond the
    // rows' own range (the assistant makes shapes up to 65536 px): only the
    // value edited is kept within 8 to 1920, in the preview and in the commit.
    function test_editing_one_side_keeps_the_other_data() {
        return [
            { tag: "width typed on a tall shape", w: 200, h: 4000, row: "ShapeWidthRow", typed: "260",
              sent: ["c1", 260, 4000] },
            { tag: "height typed on a thin shape", w: 4, h: 300, row: "ShapeHeightRow", typed: "500",
              sent: ["c1", 4, 500] },
            { tag: "width typed past the range", w: 200, h: 65536, row: "ShapeWidthRow", typed: "2500",
              sent: ["c1", 1920, 65536] },
            { tag: "height typed below the range", w: 3000, h: 300, row: "ShapeHeightRow", typed: "3",
              sent: ["c1", 3000, 8] },
        ]
    }
    function test_editing_one_side_keeps_the_other(data) {
        TimelineState.playhead = 12
        const s = createTemporaryObject(shape_component, test,
                                        { clip: clip_record({ kind: "rect", shape_width: data.w, shape_height: data.h }) })
        const row = findChild(s, data.row)
        // A drag step previews against the stored other side.
        row.changed(300)
        compare(InspectorProbe.last("preview_shape_size"),
                data.row === "ShapeWidthRow" ? ["c1", 300, data.h, 12] : ["c1", data.w, 300, 12])
        const input = findChild(row, "value_input")
        input.forceActiveFocus()
        input.selectAll()
        type_text(data.typed)
        keyClick(Qt.Key_Return)
        compare(InspectorProbe.count("set_shape_size"), 1)
        compare(InspectorProbe.last("set_shape_size"), data.sent)
    }

    // A value set by assistive technology on an inspector row is one edit: a
    // preview, then one commit, to the clip the row shows.
    function test_assistive_set_previews_then_commits_once() {
        TimelineState.playhead = 12
        const s = createTemporaryObject(shape_component, test,
                                        { clip: clip_record({ kind: "rect", shape_width: 200, shape_height: 4000 }) })
        const row = findChild(s, "ShapeWidthRow")
        Probe.accessible_set_value(row, "300")
        compare(InspectorProbe.calls("preview_shape_size"), [["c1", 300, 4000, 12]])
        compare(InspectorProbe.calls("set_shape_size"), [["c1", 300, 4000]])
        s.clip = clip_record({ kind: "rect", shape_width: 300, shape_height: 4000 })   // the program applied it
        verify(Probe.accessible_action(row, "decrease"))
        compare(InspectorProbe.count("preview_shape_size"), 2)
        compare(InspectorProbe.last("set_shape_size"), ["c1", 299, 4000])
    }

    // Speed: the rate shown, the rate chosen, the direction flipped exactly.
    function test_rate_label_data() {
        return [
            { tag: "1.0005", speed: 1.0005, label: "1x" },
            { tag: "1.001 as stored", speed: Math.fround(1.001), label: "" },
            { tag: "0.2505", speed: 0.2505, label: "0.25x" },
            { tag: "3", speed: 3, label: "3x" },
            { tag: "1/3", speed: 1 / 3, label: "" },
        ]
    }
    function test_rate_label(data) {
        const s = createTemporaryObject(speed_component, test, { clip: clip_record({ speed: data.speed }) })
        compare(s.rate_label(data.speed), data.label)
        compare(findChild(findChild(s, "rate_dropdown"), "select_value").text, data.label === "" ? "Custom" : data.label)
    }

    function test_rate_chosen_data() {
        return [
            { tag: "1.5x on reversed", label: "1.5x", reversed: true, sent: ["c1", 3, 2, true] },
            { tag: "0.75x forward", label: "0.75x", reversed: false, sent: ["c1", 3, 4, false] },
            { tag: "unknown text", label: "7x", reversed: false, sent: ["c1", 1, 1, false] },
        ]
    }
    function test_rate_chosen(data) {
        const s = createTemporaryObject(speed_component, test, { clip: clip_record({ reversed: data.reversed }) })
        findChild(s, "rate_dropdown").selected(data.label)
        compare(InspectorProbe.last("set_speed"), data.sent)
    }

    function test_reverse_keeps_the_exact_rate_data() {
        return [
            { tag: "preset", extra: { speed: 2, speed_num: 2, speed_den: 1, reversed: true }, sent: ["c1", 2, 1, false] },
            { tag: "one third stays one third", extra: { speed: 1 / 3, speed_num: 1, speed_den: 3 }, sent: ["c1", 1, 3, true] },
            { tag: "no fraction in the record", extra: { speed: 1.25, speed_num: undefined, speed_den: undefined }, sent: ["c1", 125, 100, true] },
        ]
    }
    function test_reverse_keeps_the_exact_rate(data) {
        const s = createTemporaryObject(speed_component, test, { clip: clip_record(data.extra) })
        const before = AppState.interaction_counter
        mouseClick(findChild(s, "reverse_touch"))
        compare(InspectorProbe.last("set_speed"), data.sent)
        compare(AppState.interaction_counter, before + 1)
    }

    function test_keep_pitch_row_while_retimed() {
        const s = createTemporaryObject(speed_component, test, { clip: clip_record({}) })
        compare(s.implicitHeight, 112)
        compare(findChild(s, "keep_pitch_row").active, false)
        s.clip = clip_record({ speed_text: "R", preserve_pitch: true })
        compare(s.implicitHeight, 156)
        mouseClick(findChild(s, "keep_pitch_touch"))
        compare(InspectorProbe.last("set_pitch"), ["c1", false])
    }

    // Speed ramp: presets by id, the curve, the hint or the mean factor.
    function test_ramp_presets_data() {
        return [
            { tag: "Normal", label: "Normal", id: "" },
            { tag: "Ramp up", label: "Ramp up", id: "ramp_up" },
            { tag: "Ramp down", label: "Ramp down", id: "ramp_down" },
            { tag: "Montage", label: "Montage", id: "montage" },
            { tag: "Hero", label: "Hero", id: "hero" },
            { tag: "Bullet", label: "Bullet", id: "bullet" },
            { tag: "other", label: "hero", id: "" },
        ]
    }
    function test_ramp_presets(data) {
        const s = createTemporaryObject(ramp_component, test, { clip: clip_record({}) })
        findChild(s, "ramp_dropdown").selected(data.label)
        compare(InspectorProbe.last("apply_speed_preset"), ["c1", data.id])
    }

    function test_ramp_hint_or_effective_speed_data() {
        return [
            { tag: "no ramp", ramp: false, mean: 1, value: "Normal", text: "" },
            { tag: "half", ramp: true, mean: 0.5, value: "", text: "Effective speed 0.5\u00d7." },
            { tag: "rounded", ramp: true, mean: 2.346, value: "", text: "Effective speed 2.35\u00d7." },
        ]
    }
    function test_ramp_hint_or_effective_speed(data) {
        const samples = []
        if (data.ramp) for (let i = 0; i < 49; ++i) samples.push(data.mean)
        const s = createTemporaryObject(ramp_component, test, { clip: clip_record({
            has_speed_ramp: data.ramp, speed_curve_mean: data.mean, speed_samples: samples }) })
        compare(findChild(s, "speed_ramp_hint").visible, !data.ramp)
        compare(findChild(s, "effective_speed").visible, data.ramp)
        compare(findChild(s, "ramp_dropdown").value, data.value)
        if (data.ramp) compare(findChild(s, "effective_speed").text, data.text)
    }

    // A speed point follows the pointer within the curve area (0.1 at the
    // bottom to 4 at the top); what is sent is what the handle showed.
    function test_speed_point_drag_data() {
        return [
            { tag: "within the area", dy: -26, sent: 2, y: 52 - 6 },
            { tag: "down past the bottom", dy: 400, sent: 0.1, y: 104 * (1 - 0.1 / 4) - 6 },
            { tag: "up past the top", dy: -300, sent: 4, y: -6 },
            { tag: "far up", dy: -5000, sent: 4, y: -6 },
        ]
    }
    function test_speed_point_drag(data) {
        const s = createTemporaryObject(ramp_component, test, { clip: clip_record({
            has_speed_ramp: true, speed_points: [{ tick: 500, value: 1, easing: 0 }] }) })
        const handle = findChild(s, "speed_point")
        compare(handle.x, 384 * 0.5 - 6)
        compare(handle.y, 78 - 6)
        const touch = findChild(handle, "speed_point_touch")
        mousePress(touch, 6, 6)
        mouseMove(touch, 6, 6 + data.dy)
        const shown = handle.shown_value
        fuzzyCompare(handle.y, data.y, 1e-3)
        // Further up while already at the top changes nothing.
        if (data.y === -6) {
            mouseMove(touch, 6, 6 + data.dy - 200)
            compare(handle.shown_value, shown)
        }
        mouseRelease(touch, 6, 6 + data.dy)
        const call = InspectorProbe.last("set_speed_point")
        compare(call[0], "c1")
        compare(call[1], 0)
        fuzzyCompare(call[2], data.sent, 1e-4)
        fuzzyCompare(call[2], shown, 1e-6)
    }

    // The release of any button ends the drag and sends it once: a second
    // button let go during a left-button drag, or a drag made with another
    // button alone. The button still held sends nothing more when let go.
    function test_speed_point_drag_ends_on_any_release_data() {
        return [
            { tag: "right let go during a left drag", held: Qt.LeftButton, ends: Qt.RightButton },
            { tag: "middle let go during a left drag", held: Qt.LeftButton, ends: Qt.MiddleButton },
            { tag: "drag with the right button", held: Qt.RightButton, ends: Qt.RightButton },
            { tag: "drag with the middle button", held: Qt.MiddleButton, ends: Qt.MiddleButton },
        ]
    }
    function test_speed_point_drag_ends_on_any_release(data) {
        const s = createTemporaryObject(ramp_component, test, { clip: clip_record({
            has_speed_ramp: true, speed_points: [{ tick: 500, value: 1, easing: 0 }] }) })
        const handle = findChild(s, "speed_point")
        const touch = findChild(handle, "speed_point_touch")
        mousePress(touch, 6, 6, data.held)
        mouseMove(touch, 6, 6 - 26, -1, data.held)
        verify(handle.dragging)
        // The handle now sits centred under the pointer.
        if (data.ends !== data.held) mousePress(touch, 6, 6, data.ends)
        mouseRelease(touch, 6, 6, data.ends)
        compare(InspectorProbe.count("set_speed_point"), 1)
        verify(!handle.dragging)
        const call = InspectorProbe.last("set_speed_point")
        compare([call[0], call[1]], ["c1", 0])
        fuzzyCompare(call[2], 2, 1e-4)
        if (data.ends !== data.held) mouseRelease(touch, 6, 6, data.held)
        compare(InspectorProbe.count("set_speed_point"), 1)
    }

    // Handles let go before the program answers stay where they were let go:
    // a version holding the first drag only leaves the second standing; the
    // version holding both shows the program's factors.
    function test_a_speed_point_let_go_stays_until_its_version() {
        const points = (a, b) => [{ tick: 0, value: a, easing: 0 }, { tick: 500, value: b, easing: 0 }]
        const s = createTemporaryObject(ramp_component, test, { clip: clip_record({
            has_speed_ramp: true, speed_points: points(1, 1) }) })
        const handle = (i) => named_under(s, "speed_point")[i]
        const drag = (i) => {
            const touch = findChild(handle(i), "speed_point_touch")
            mousePress(touch, 6, 6)
            mouseMove(touch, 6, 6 - 26)
            mouseRelease(touch, 6, 6 - 26)
        }
        Probe.command_sent(1)
        drag(1)
        compare(handle(1).y, 46)
        Probe.command_sent(2)
        drag(0)
        compare(InspectorProbe.count("set_speed_point"), 2)
        compare([handle(0).y, handle(1).y], [46, 46])
        Probe.version_in(1)
        s.clip = clip_record({ has_speed_ramp: true, speed_points: points(1, 2) })
        compare([handle(0).y, handle(1).y], [46, 46])
        Probe.version_in(2)
        s.clip = clip_record({ has_speed_ramp: true, speed_points: points(1.5, 2) })
        compare([handle(0).y, handle(1).y], [59, 46])
    }

    function test_speed_point_click_sends_nothing() {
        const s = createTemporaryObject(ramp_component, test, { clip: clip_record({
            has_speed_ramp: true, speed_points: [{ tick: 0, value: 2, easing: 0 }] }) })
        mouseClick(findChild(findChild(s, "speed_point"), "speed_point_touch"))
        compare(InspectorProbe.count("set_speed_point"), 0)
    }
}
