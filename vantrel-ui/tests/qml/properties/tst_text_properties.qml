import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The text clip inspector: what each control sends, what it shows of the
// stored clip, and that an edit never reaches another clip than its own.
TestCase {
    id: test
    name: "TextInspector"
    when: windowShown
    visible: true
    width: 420
    height: 900

    function init() { Probe.fresh_globals() }

    function style(extra) {
        const s = {
            font: "", size: 90, letter_spacing: 0, line_spacing: 1.2,
            bold: false, italic: false, underline: false, wrap: true,
            "case": 0, align_h: 1, align_v: 1, fill: Qt.rgba(1, 1, 1, 1),
            stroke_on: false, stroke_color: Qt.rgba(0, 0, 0, 1), stroke_width: 6,
            background_on: false, background_color: Qt.rgba(0, 0, 0, 1), background_opacity: 1, background_radius: 0,
            shadow_on: false, shadow_color: Qt.rgba(0, 0, 0, 1), shadow_opacity: 230 / 255, shadow_blur: 0.15,
            shadow_distance: 5,
        }
        for (const k in extra) s[k] = extra[k]
        return s
    }
    function text_clip(id, extra, text) {
        return { id: id, name: "Title " + id, kind: "text", start: 0, duration: 300,
                 text: text === undefined ? "Hello" : text, text_style: style(extra) }
    }

    // On the panel's own background, as the inspector panel shows it.
    Component {
        id: pane_component
        Rectangle {
            property alias clip: inspector.clip
            readonly property alias pane: inspector
            width: 400
            height: 900
            color: Theme.palette.panel
            TextClipProperties { id: inspector; anchors.fill: parent }
        }
    }
    function make_pane(clip) {
        const host = createTemporaryObject(pane_component, test, { clip: clip })
        verify(host)
        waitForRendering(host)
        return host.pane
    }
    // Scrolls the inspector so that `item` is in view.
    function reveal(pane, item) {
        const scroll = pane.scroll_view
        const y = item.mapToItem(scroll.flickable.contentItem, 0, 0).y
        scroll.viewport_y = Math.max(0, Math.min(y - 40, scroll.content_height - scroll.height))
        waitForRendering(pane)
    }
    // The published project holds `clips` on one text track.
    function publish(clips) {
        Probe.apply_project({ timeline: { canvas_width: 1920, canvas_height: 1080,
                                          tracks: [{ id: "t1", kind: Kinds.Text, clips: clips }] } })
    }
    // Types `text` over the whole text of `input`, which keeps the focus.
    function type_into(input, text) {
        input.forceActiveFocus()
        input.selectAll()
        for (const ch of text) keyClick(ch)
        verify(input.activeFocus)
    }
    function find(pane, name) {
        const item = findChild(pane, name)
        verify(item, name)
        return item
    }
    // The last style sent, compared field by field with the clip's: exactly
    // `field` differs, and holds `value`.
    function expect_one_field_sent(clip, field, value) {
        compare(Probe.count("set_generator"), 1)
        const [id, text, sent] = Probe.last("set_generator")
        compare(id, clip.id)
        compare(text, clip.text)
        for (const k in clip.text_style) {
            if (k === field) continue
            if (typeof clip.text_style[k] === "object") verify(Qt.colorEqual(sent[k], clip.text_style[k]), k)
            else compare(sent[k], clip.text_style[k], k)
        }
        if (typeof value === "object") verify(Qt.colorEqual(sent[field], value), field)
        else if (typeof value === "string") compare(sent[field], value, field)
        else fuzzyCompare(sent[field], value, 1e-6, field)
    }

    // ---- Equality of two style records, as the commit decides on it.
    function test_style_equality_data() {
        return [
            { tag: "same", change: {}, equal: true },
            { tag: "size", change: { size: 91 }, equal: false },
            { tag: "not a number", change: { size: NaN }, equal: false },
            { tag: "minus zero", change: { letter_spacing: -0 }, equal: true },
            { tag: "alpha only", change: { fill: Qt.rgba(1, 1, 1, 0.5) }, equal: false },
            { tag: "flag", change: { shadow_on: true }, equal: false },
            { tag: "font", change: { font: "Serif" }, equal: false },
        ]
    }
    function test_style_equality(data) {
        const a = style({})
        compare(TextStyleRules.same_style(style(data.change), a), data.equal)
        if (data.tag === "not a number") verify(!TextStyleRules.same_style(style(data.change), style(data.change)))
    }

    // ---- Option boxes: each click sends one edit made from the stored
    // style; clicking what is already in effect sends nothing.
    function test_option_boxes_data() {
        return [
            { tag: "bold on", box: "bold_box", stored: {}, field: "bold", value: true },
            { tag: "bold off", box: "bold_box", stored: { bold: true }, field: "bold", value: false },
            { tag: "underline", box: "underline_box", stored: {}, field: "underline", value: true },
            { tag: "italic", box: "italic_box", stored: {}, field: "italic", value: true },
            { tag: "upper from normal", box: "upper_case_box", stored: {}, field: "case", value: 1 },
            { tag: "upper again is normal", box: "upper_case_box", stored: { "case": 1 }, field: "case", value: 0 },
            { tag: "lower replaces upper", box: "lower_case_box", stored: { "case": 1 }, field: "case", value: 2 },
            { tag: "lower again", box: "lower_case_box", stored: { "case": 2 }, field: "case", value: 0 },
            { tag: "title", box: "title_case_box", stored: { "case": 2 }, field: "case", value: 3 },
            { tag: "left", box: "align_left_box", stored: {}, field: "align_h", value: 0 },
            { tag: "right", box: "align_right_box", stored: {}, field: "align_h", value: 2 },
            { tag: "centre in effect", box: "align_center_box", stored: {}, field: "" },
            { tag: "top", box: "align_top_box", stored: {}, field: "align_v", value: 0 },
            { tag: "middle in effect", box: "align_middle_box", stored: {}, field: "" },
            { tag: "bottom", box: "align_bottom_box", stored: { align_v: 0 }, field: "align_v", value: 2 },
            { tag: "wrap off", box: "wrap_box", stored: {}, field: "wrap", value: false },
            { tag: "wrap on", box: "wrap_box", stored: { wrap: false }, field: "wrap", value: true },
        ]
    }
    function test_option_boxes(data) {
        const clip = text_clip("c1", data.stored)
        const pane = make_pane(clip)
        const before = AppState.interaction_counter
        mouseClick(find(pane, data.box))
        if (data.field === "") compare(Probe.count("set_generator"), 0)
        else expect_one_field_sent(clip, data.field, data.value)
        compare(AppState.interaction_counter, before + 1)
    }

    // The boxes show the stored clip, or what a click sent until the clip's
    // next version comes in.
    function test_option_boxes_show_the_stored_clip() {
        const pane = make_pane(text_clip("c1", { "case": 2, align_h: 0, align_v: 2, wrap: false }))
        const selected = ["lower_case_box", "align_left_box", "align_bottom_box"]
        const boxes = ["bold_box", "underline_box", "italic_box", "upper_case_box", "lower_case_box",
                       "title_case_box", "align_left_box", "align_center_box", "align_right_box",
                       "align_top_box", "align_middle_box", "align_bottom_box", "wrap_box"]
        for (const name of boxes) compare(find(pane, name).selected, selected.indexOf(name) >= 0, name)
        compare(find(pane, "wrap_box").text, "Off")
        mouseClick(find(pane, "bold_box"))
        verify(find(pane, "bold_box").selected)
        pane.clip = text_clip("c1", { bold: true })
        verify(find(pane, "bold_box").selected)
        // A version that did not take the click shows the clip as it is.
        mouseClick(find(pane, "italic_box"))
        pane.clip = text_clip("c1", { bold: true })
        verify(!find(pane, "italic_box").selected)
    }

    // Two clicks before the program reports the first: the second builds on
    // what the first sent, so bold goes on and back off, as clicked.
    function test_two_clicks_before_the_update_build_on_each_other() {
        const pane = make_pane(text_clip("c1", {}))
        mouseClick(find(pane, "bold_box"))
        mouseClick(find(pane, "bold_box"))
        compare(Probe.calls("set_generator").map((call) => call[2].bold), [true, false])
    }

    // ---- The text: typed text is committed when the box is left, with the
    // stored style; a later style click carries it along.
    function test_typed_text_commits_on_leaving_the_box() {
        const clip = text_clip("c1", {}, "Hello")
        const pane = make_pane(clip)
        const input = find(pane, "content_input")
        input.forceActiveFocus()
        input.selectAll()
        keyClick(Qt.Key_A)
        compare(Probe.count("set_generator"), 0)
        find(pane, "font_size_input").forceActiveFocus()
        compare(Probe.count("set_generator"), 1)
        const [id, text, sent] = Probe.last("set_generator")
        compare(id, "c1")
        compare(text, "a")
        compare(sent.bold, false)
    }
    function test_leaving_the_box_unedited_sends_nothing() {
        const pane = make_pane(text_clip("c1", {}))
        find(pane, "content_input").forceActiveFocus()
        find(pane, "font_size_input").forceActiveFocus()
        compare(Probe.count("set_generator"), 0)
        compare(find(pane, "content_placeholder").text, "")
    }
    function test_text_and_a_style_click_go_together() {
        const pane = make_pane(text_clip("c1", {}, "Hello"))
        pane.edit_content("Hello world")
        mouseClick(find(pane, "italic_box"))
        const [id, text, sent] = Probe.last("set_generator")
        compare(text, "Hello world")
        compare(sent.italic, true)
    }

    // A style click while the box has the focus sends text and style once;
    // the focus then going back to the window does not undo the click.
    function test_a_style_click_while_typing_is_not_undone() {
        const pane = make_pane(text_clip("c1", {}, "Hello"))
        const input = find(pane, "content_input")
        input.forceActiveFocus()
        input.selectAll()
        keyClick(Qt.Key_Q)
        mouseClick(find(pane, "bold_box"))
        find(pane, "font_size_input").forceActiveFocus()
        compare(Probe.count("set_generator"), 1)
        const [id, text, sent] = Probe.last("set_generator")
        compare(text, "q")
        compare(sent.bold, true)
    }

    // Text typed for one clip is committed to that clip when the selection
    // moves on, and never reaches the next one.
    function test_text_typed_for_one_clip_never_reaches_another() {
        publish([text_clip("c1", {}, "First"), text_clip("c2", { bold: true }, "Second")])
        const pane = make_pane(text_clip("c1", {}, "First"))
        const input = find(pane, "content_input")
        input.forceActiveFocus()
        input.selectAll()
        keyClick(Qt.Key_Z)
        pane.clip = text_clip("c2", { bold: true }, "Second")
        compare(Probe.count("set_generator"), 1)
        let [id, text, sent] = Probe.last("set_generator")
        compare(id, "c1")
        compare(text, "z")
        compare(sent.bold, false, "the first clip's own style")
        compare(input.text, "Second")
        compare(pane.content, "Second")
        // Leaving the box now, or a style click, concerns the second clip only.
        find(pane, "font_size_input").forceActiveFocus()
        compare(Probe.count("set_generator"), 1)
        mouseClick(find(pane, "underline_box"))
        ;[id, text, sent] = Probe.last("set_generator")
        compare(id, "c2")
        compare(text, "Second")
        compare(sent.bold, true)
        compare(sent.underline, true)
    }
    // Bold, then italic, clicked before the program has reported either; the
    // version of the bold comes in; text typed; then the pane shows another
    // clip without the typed values going out first (the program moved the
    // selection): the text reaches the first clip with the italic last sent
    // to it, which the version shown does not hold yet.
    function test_text_typed_for_a_clip_left_keeps_what_was_sent_to_it() {
        publish([text_clip("c1", {}, "First"), text_clip("c2", {}, "Second")])
        const pane = make_pane(text_clip("c1", {}, "First"))
        Probe.command_sent(1)
        mouseClick(find(pane, "bold_box"))
        Probe.command_sent(2)
        mouseClick(find(pane, "italic_box"))
        Probe.version_in(1)
        pane.clip = text_clip("c1", { bold: true }, "First")
        type_into(find(pane, "content_input"), "z")
        pane.clip = text_clip("c2", {}, "Second")
        compare(Probe.count("set_generator"), 3)
        const [id, text, sent] = Probe.last("set_generator")
        compare(id, "c1")
        compare(text, "z")
        verify(sent.bold)
        verify(sent.italic, "the text was sent over the version of the bold")
    }

    // Every gesture commits to the clip it began on, whatever is shown when
    // it ends.
    function test_a_settled_slider_row_goes_to_its_own_clip() {
        const pane = make_pane(text_clip("c1", { background_on: true }))
        const slider = find(pane, "BackgroundOpacityRow").item
        slider.edit_began()
        pane.clip = text_clip("c2", { background_on: true, bold: true })
        slider.committed(20)
        const [id, text, sent] = Probe.last("set_generator")
        compare(id, "c1")
        fuzzyCompare(sent.background_opacity, 0.2, 1e-6)
        compare(sent.bold, false)
        // A click afterwards concerns the clip shown.
        mouseClick(find(pane, "italic_box"))
        compare(Probe.last("set_generator")[0], "c2")
    }
    function test_a_typed_size_goes_to_its_own_clip() {
        publish([text_clip("c1", { size: 48 }), text_clip("c2", { size: 20 })])
        const pane = make_pane(text_clip("c1", { size: 48 }))
        const input = find(pane, "font_size_input")
        input.forceActiveFocus()
        input.selectAll()
        keyClick("3")
        keyClick("6")
        pane.clip = text_clip("c2", { size: 20 })
        compare(Probe.count("set_generator"), 1)
        compare(Probe.last("set_generator")[0], "c1")
        compare(Probe.last("set_generator")[2].size, 36)
        compare(input.text, "20")
        find(pane, "content_input").forceActiveFocus()
        compare(Probe.count("set_generator"), 1)
    }
    function test_a_size_drag_goes_to_its_own_clip() {
        const pane = make_pane(text_clip("c1", { size: 8 }))
        const slider = find(pane, "font_size_slider")
        mouseMove(slider, 7, 14)
        mousePress(slider, 7, 14)
        mouseMove(slider, 7 + (slider.width - 14) / 2, 14)
        pane.clip = text_clip("c2", { size: 8 })
        compare(Probe.count("clear_text_preview"), 1)
        mouseRelease(slider, 7 + (slider.width - 14) / 2, 14)
        compare(Probe.count("set_generator"), 1)
        compare(Probe.last("set_generator")[0], "c1")
        compare(Probe.last("set_generator")[2].size, 124)
    }
    function test_a_transform_drag_never_lands_on_another_clip() {
        const pane = make_pane(text_clip("c1", {}))
        const slider = find(pane, "opacity_slider")
        slider.edit_began()
        slider.changed(30)
        compare(PreviewState.transform_override_clip, "c1")
        pane.clip = text_clip("c2", {})
        slider.committed(30)
        compare(Probe.count("set_transform"), 0)
        compare(Probe.count("clear_transform_preview"), 1)
        verify(!PreviewState.transform_override_active)
    }
    // A transform drag that ends without its release (its grab taken away,
    // another clip shown, the pane gone) ends its preview in the view and in
    // the program, and no later click carries its value.
    function test_an_abandoned_transform_drag_leaves_nothing_behind_data() {
        return [
            { tag: "grab taken away", how: "cancel" },
            { tag: "another clip shown", how: "clip" },
            { tag: "pane gone", how: "gone" },
        ]
    }
    function test_an_abandoned_transform_drag_leaves_nothing_behind(data) {
        publish([text_clip("c1", {}), text_clip("c2", {})])
        TimelineState.playhead = 12
        const pane = make_pane(text_clip("c1", {}))
        const slider = find(pane, "plane_rotation_slider")
        reveal(pane, slider)
        const track = find(slider, "track_touch")
        const x = slider.fill_width + 7
        mousePress(track, x, 14)
        mouseMove(track, x + track.width, 14)
        compare(Probe.last("preview_transform")[6], 180)
        compare(slider.value, 180)
        if (data.how === "cancel") track.canceled()
        else if (data.how === "clip") pane.clip = text_clip("c2", {})
        else pane.parent.destroy()
        wait(0)
        compare(Probe.calls("clear_transform_preview"), [[12]])
        verify(!PreviewState.transform_override_active)
        mouseRelease(data.how === "gone" ? test : track, 1, 1)
        if (data.how === "gone") return
        compare(slider.value, 0)
        compare(slider.value_text, "0")
        // A click on the Opacity thumb changes nothing, so sends nothing.
        const opacity = find(pane, "opacity_slider")
        reveal(pane, opacity)
        mouseClick(find(opacity, "track_touch"), opacity.fill_width + 7, 14)
        compare(Probe.count("set_transform"), 0)
        compare(Probe.count("clear_transform_preview"), 1)
    }
    // A size drag that ends after another clip is shown commits to its own
    // clip; the slider and the box then show the shown clip's size.
    function test_a_size_drag_ended_for_another_clip_shows_the_shown_size() {
        const pane = make_pane(text_clip("c1", { size: 8 }))
        const slider = find(pane, "font_size_slider")
        const box = find(pane, "font_size_input")
        mousePress(slider, 7, 14)
        mouseMove(slider, 7 + (slider.width - 14) / 2, 14)
        pane.clip = text_clip("c2", { size: 20 })
        mouseMove(slider, 7 + (slider.width - 14) / 2 + 1, 14)
        mouseRelease(slider, 7 + (slider.width - 14) / 2 + 1, 14)
        compare(Probe.count("set_generator"), 1)
        compare(Probe.last("set_generator")[0], "c1")
        compare(pane.font_size, 20)
        compare(box.text, "20")
    }
    // Selecting a clip of another kind removes the pane: the text typed for
    // the clip still reaches it, once.
    function test_text_typed_reaches_its_clip_when_the_pane_goes() {
        publish([text_clip("c1", {}, "Hello")])
        const host = createTemporaryObject(pane_component, test, { clip: text_clip("c1", {}, "Hello") })
        const pane = host.pane
        const input = find(pane, "content_input")
        input.forceActiveFocus()
        input.selectAll()
        keyClick(Qt.Key_W)
        host.destroy()
        tryVerify(() => Probe.count("set_generator") >= 1)
        wait(0)
        compare(Probe.count("set_generator"), 1)
        compare(Probe.last("set_generator").slice(0, 2), ["c1", "w"])
    }
    // A size drag or key step that ends without its release (the press taken
    // away, or the keys going elsewhere, as Escape hands them back to the
    // timeline) commits nothing, ends its preview and shows the clip's size;
    // the release that follows sends nothing either.
    function test_a_cancelled_size_gesture_commits_nothing_data() {
        return [
            { tag: "drag, press taken away", keys: false, end: "taken" },
            { tag: "drag, keys go elsewhere", keys: false, end: "focus" },
            { tag: "key step, keys go elsewhere", keys: true, end: "focus" },
        ]
    }
    function test_a_cancelled_size_gesture_commits_nothing(data) {
        const pane = make_pane(text_clip("c1", { size: 8 }))
        const slider = find(pane, "font_size_slider")
        if (data.keys) {
            slider.forceActiveFocus()
            keyPress(Qt.Key_End)
        } else {
            mousePress(slider, slider.width / 2, 14)
        }
        compare(Probe.count("preview_generator"), 1)
        if (data.end === "taken") find(slider, "font_size_touch").canceled()
        else find(pane, "content_input").forceActiveFocus()
        compare(Probe.count("set_generator"), 0)
        compare(Probe.count("clear_text_preview"), 1)
        compare(pane.font_size, 8)
        compare(slider.value, 8)
        if (data.keys) keyRelease(Qt.Key_End)
        else mouseRelease(slider, slider.width / 2, 14)
        wait(0)
        compare(Probe.count("set_generator"), 0)
    }
    function test_a_new_snapshot_of_the_same_clip_keeps_the_typing() {
        const pane = make_pane(text_clip("c1", {}, "Hello"))
        const input = find(pane, "content_input")
        input.forceActiveFocus()
        input.selectAll()
        keyClick(Qt.Key_T)
        pane.clip = text_clip("c1", { bold: true }, "Hello")
        compare(pane.content, "t")
        compare(input.text, "t")
        compare(Probe.count("set_generator"), 0)
    }
    // ---- Values typed in the pane and not sent yet.

    // A style click carries every value typed in the pane: one edit with the
    // typed value and the clicked style; the field then losing the focus sends
    // nothing more.
    function test_a_style_click_carries_the_typed_values_data() {
        return [
            { tag: "font size box", field: ["font_size_input"], typed: "36", key: "size", value: 36 },
            { tag: "letter spacing", field: ["letter_spacing_field", "number_input"], typed: "4",
              key: "letter_spacing", value: 4 },
            { tag: "line spacing", field: ["line_spacing_field", "number_input"], typed: "150",
              key: "line_spacing", value: 1.5 },
            { tag: "stroke thickness", stored: { stroke_on: true }, field: ["StrokeThicknessRow", "value_input"],
              typed: "12", key: "stroke_width", value: 12 },
            { tag: "shadow blur", stored: { shadow_on: true }, field: ["ShadowBlurRow", "value_input"],
              typed: "40", key: "shadow_blur", value: 0.4 },
        ]
    }
    function test_a_style_click_carries_the_typed_values(data) {
        const clip = text_clip("c1", data.stored || {})
        const pane = make_pane(clip)
        let input = find(pane, data.field[0])
        if (data.field.length > 1) input = find(input, data.field[1])
        reveal(pane, input)
        type_into(input, data.typed)
        const bold = find(pane, "bold_box")
        reveal(pane, bold)
        mouseClick(bold)
        find(pane, "content_input").forceActiveFocus()
        compare(Probe.count("set_generator"), 1)
        const [id, text, sent] = Probe.last("set_generator")
        compare(id, "c1")
        compare(text, "Hello")
        compare(sent.bold, true)
        fuzzyCompare(sent[data.key], data.value, 1e-6)
    }

    // A transform row reset by its name while a value typed in another row
    // is not sent yet: the typed value goes out first and the reset is built
    // from what it sent, so the clip ends with both.
    function test_a_transform_reset_keeps_a_value_typed_in_another_row_data() {
        return [
            { tag: "Plane rotation after a typed scale", stored: { rotation: 45 },
              field: ["scale_slider", "value_input"], typed: "150", reset: "plane_rotation_slider", index: 6, value: 0, kept_index: 5, kept: 1.5 },
            { tag: "Opacity after a typed position", stored: { opacity: 0.5 }, field: ["position_row", "field_x"],
              typed: "960", reset: "opacity_slider", index: 7, value: 1, kept_index: 1, kept: 0.5 },
            { tag: "Scale after a typed opacity", stored: { scale: 2 }, field: ["opacity_slider", "value_input"],
              typed: "40", reset: "scale_slider", index: 5, value: 1, kept_index: 7, kept: 0.4 },
        ]
    }
    function test_a_transform_reset_keeps_a_value_typed_in_another_row(data) {
        Probe.apply_project({ timeline: { canvas_width: 1920, canvas_height: 1080 } })
        const pane = make_pane(placed_text_clip("c1", data.stored))
        let input = find(find(pane, data.field[0]), data.field[1])
        if (input.objectName !== "value_input") input = find(input, "number_input")
        reveal(pane, input)
        type_into(input, data.typed)
        const name = find(find(pane, data.reset), "name_area")
        reveal(pane, name)
        mouseDoubleClickSequence(name)
        compare(Probe.count("set_transform"), 2)
        const call = Probe.last("set_transform")
        fuzzyCompare(call[data.index], data.value, 1e-6)
        fuzzyCompare(call[data.kept_index], data.kept, 1e-6)
    }

    // A size being typed stays in the box when a version brings the clip
    // another size (a plan applied meanwhile, say), and Return sends it; the
    // box then follows the clip again.
    function test_a_size_being_typed_outlasts_a_new_size() {
        const pane = make_pane(text_clip("c1", { size: 90 }))
        const box = find(pane, "font_size_input")
        type_into(box, "55")
        pane.clip = text_clip("c1", { size: 120 })
        compare(box.text, "55")
        keyClick(Qt.Key_Return)
        compare(Probe.last("set_generator")[2].size, 55)
        pane.clip = text_clip("c1", { size: 150 })
        compare(box.text, "150")
    }

    // After a key step or a drag, the size box shows each new version of the
    // clip (here the program's answer, then an undo); a size being typed stays.
    function test_the_size_box_follows_new_versions_data() {
        return [
            { tag: "arrow key", how: "key", sent: 91 },
            { tag: "drag", how: "drag", sent: 124 },
            { tag: "typing", how: "type" },
        ]
    }
    function test_the_size_box_follows_new_versions(data) {
        const pane = make_pane(text_clip("c1", { size: 90 }))
        const box = find(pane, "font_size_input")
        const slider = find(pane, "font_size_slider")
        if (data.how === "key") {
            slider.forceActiveFocus()
            keyClick(Qt.Key_Right)
        } else if (data.how === "drag") {
            mousePress(slider, slider.width / 2, 14)
            mouseRelease(slider, slider.width / 2, 14)
        } else {
            type_into(box, "5")
        }
        if (data.sent !== undefined) {
            compare(Probe.count("set_generator"), 1)
            compare(Probe.last("set_generator")[2].size, data.sent)
            compare(box.text, String(data.sent))
            pane.clip = text_clip("c1", { size: data.sent })
            compare(box.text, String(data.sent))
        }
        pane.clip = text_clip("c1", { size: 90 })
        compare(pane.font_size, 90)
        compare(box.text, data.how === "type" ? "5" : "90")
    }

    // New versions of the clip arrive while the box holds the focus: the box
    // shows the clip's text unless the user typed since it last showed it, and
    // text typed again after an undo is sent again.
    function test_retyped_text_after_an_undo_is_sent_data() {
        return [
            { tag: "sent by leaving the box", first: "leave" },
            { tag: "sent by a style click", first: "click" },
        ]
    }
    function test_retyped_text_after_an_undo_is_sent(data) {
        const pane = make_pane(text_clip("c1", {}, "Hello"))
        const input = find(pane, "content_input")
        type_into(input, "a")
        if (data.first === "leave") find(pane, "font_size_input").forceActiveFocus()
        else mouseClick(find(pane, "bold_box"))
        compare(Probe.count("set_generator"), 1)
        compare(Probe.last("set_generator").slice(0, 2), ["c1", "a"])
        const bold = data.first === "click"
        input.forceActiveFocus()
        pane.clip = text_clip("c1", { bold: bold }, "a")       // the program applied it
        pane.clip = text_clip("c1", {}, "Hello")               // the toolbar's Undo
        verify(input.activeFocus)
        compare(input.text, "Hello")
        compare(pane.content, "Hello")
        type_into(input, "a")
        find(pane, "font_size_input").forceActiveFocus()
        compare(Probe.count("set_generator"), 2)
        const [id, text, sent] = Probe.last("set_generator")
        compare([id, text], ["c1", "a"])
        compare(sent.bold, false)
    }
    // The box holds the focus, untouched, while the toolbar's Undo and Redo
    // (which take no focus) change the text: a style click sends the clip's
    // text as it is then.
    function test_a_style_click_after_undo_and_redo_sends_the_clip_text() {
        const pane = make_pane(text_clip("c1", {}, "Hello"))
        const input = find(pane, "content_input")
        input.forceActiveFocus()
        pane.clip = text_clip("c1", {}, "Bye")
        verify(input.activeFocus)
        compare(input.text, "Bye")
        mouseClick(find(pane, "bold_box"))
        compare(Probe.last("set_generator").slice(0, 2), ["c1", "Bye"])
        input.forceActiveFocus()
        pane.clip = text_clip("c1", { bold: true }, "Bye")
        pane.clip = text_clip("c1", {}, "Bye")              // Undo
        pane.clip = text_clip("c1", { italic: true }, "Hi") // an applied plan
        compare(input.text, "Hi")
        mouseClick(find(pane, "underline_box"))
        compare(Probe.count("set_generator"), 2)
        const [id, text, sent] = Probe.last("set_generator")
        compare(text, "Hi")
        compare(sent.italic, true)
        compare(sent.underline, true)
        find(pane, "font_size_input").forceActiveFocus()
        compare(Probe.count("set_generator"), 2)
    }
    // Text typed for a clip that an undo then removes goes nowhere: the
    // inspector drops it, and the selection then emptied sends nothing.
    function test_text_for_a_removed_clip_is_dropped() {
        publish([text_clip("c1", {}, "Hello")])
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        const panel = createTemporaryQmlObject(
            "import QtQuick; import Vantrel; PropertiesPanel { width: 400; height: 800 }", test)
        const input = find(panel, "content_input")
        type_into(input, "gone")
        publish([])
        tryVerify(() => findChild(panel, "content_input") === null)
        wait(0)
        TimelineState.selected_clip = ""
        compare(Probe.count("set_generator"), 0)
    }
    // What is typed in the text pane goes out before the selection moves to
    // another clip, each value to the clip it was typed for, in one edit.
    function test_typed_values_go_to_their_clip_before_the_selection_moves() {
        publish([text_clip("c1", {}, "Hello"), text_clip("c2", { size: 20 }, "Other")])
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        const panel = createTemporaryQmlObject(
            "import QtQuick; import Vantrel; PropertiesPanel { width: 400; height: 800 }", test)
        type_into(find(find(panel, "letter_spacing_field"), "number_input"), "6")
        TimelineState.selected_clip = "c2"
        compare(Probe.count("set_generator"), 1)
        const [id, text, sent] = Probe.last("set_generator")
        compare([id, text], ["c1", "Hello"])
        compare(sent.letter_spacing, 6)
        compare(sent.size, 90)
        compare(find(find(panel, "letter_spacing_field"), "number_input").text, "0")
        find(panel, "content_input").forceActiveFocus()
        compare(Probe.count("set_generator"), 1)
    }
    // A project command first asks the panes for what is typed
    // (`AppState.commit_typed_values`): the text pane sends it once.
    function test_typed_values_due_send_the_text_once() {
        publish([text_clip("c1", {}, "Hello")])
        const pane = make_pane(text_clip("c1", {}, "Hello"))
        const input = find(pane, "content_input")
        type_into(input, "bye")
        AppState.commit_typed_values()
        compare(Probe.count("set_generator"), 1)
        compare(Probe.last("set_generator").slice(0, 2), ["c1", "bye"])
        verify(input.activeFocus)
        compare(input.text, "bye")
        AppState.commit_typed_values()
        find(pane, "font_size_input").forceActiveFocus()
        compare(Probe.count("set_generator"), 1)
    }

    // ---- Look of the rows.

    function left_of(item, pane) { return item.mapToItem(pane, 0, 0).x }
    function frames_named(root, name) {
        const out = []
        const walk = (node) => {
            if (node.objectName === name) out.push(node)
            for (let i = 0; i < node.children.length; ++i) walk(node.children[i])
        }
        walk(root)
        return out
    }

    // Sizes and gaps of the style rows: the style tabs share the row 1 px
    // apart (the chosen one lighter, the dimmed ones near black), chips and
    // fields stand 10 apart after their 96-px caption, the text sits 10 px
    // inside its box.
    function test_style_row_geometry() {
        const pane = make_pane(text_clip("c1", {}))
        const column = find(pane, "text_inspector_column")
        const left_of = (item) => item.mapToItem(column, 0, 0).x
        const tabs = ["basic", "bubble", "effects"].map(n => find(pane, "style_tab_" + n))
        const third = (pane.row_width - 2) / 3
        for (let i = 0; i < 3; ++i) {
            fuzzyCompare(tabs[i].width, third, 1e-6)
            compare(tabs[i].height, 30)
            fuzzyCompare(left_of(tabs[i]) - pane.row_x, i * (third + 1), 1e-6)
            verify(Qt.colorEqual(tabs[i].color, i === 0 ? "#ff444444" : "#ff1b1b1b"), "fill " + tabs[i].color)
        }
        const x0 = pane.row_x
        compare([left_of(find(pane, "bold_box")) - x0, left_of(find(pane, "underline_box")) - x0,
                 left_of(find(pane, "italic_box")) - x0], [106, 148, 190])
        compare(left_of(find(pane, "align_bottom_box")) - x0, 316)
        const letter = find(pane, "letter_spacing_field"), line = find(pane, "line_spacing_field")
        compare([left_of(letter) - x0, letter.width, left_of(line) - x0, line.width], [106, 92, 208, 92])
        const box = find(pane, "content_box")
        const scroll = find(box, "content_scroll")
        compare([scroll.x, scroll.y, scroll.width], [10, 10, box.width - 20])
        const placeholder = find(box, "content_placeholder")
        compare([placeholder.x, placeholder.y], [10, 10])
    }

    // Preset tiles 10 apart, with their colours as red, green and blue, in a
    // strip as high as the tiles: its bar lies over their bottom edge, and the
    // row below follows 16 px under the tiles. Each tile holds a 36-px square
    // 7 px in, rounded like the tile. The caption over the strip is the
    // secondary text at 12 px, weight 500.
    function test_preset_tiles() {
        const pane = make_pane(text_clip("c1", {}))
        const strip = find(pane, "preset_strip")
        compare(strip.height, 50)
        const bar = strip.horizontal_bar
        verify(bar.visible, "the tiles are wider than the strip")
        compare(bar.mapToItem(strip, 0, 0).y, 40)
        const below = strip.parent.children[Array.prototype.indexOf.call(strip.parent.children, strip) + 1]
        compare(below.y, strip.y + 50 + 16)
        const caption = find(pane, "preset_style_caption")
        compare(caption.font.pixelSize, 12)
        compare(caption.font.weight, 500)
        verify(Qt.colorEqual(caption.color, Theme.palette.text_secondary))
        const tiles = frames_named(strip, "preset_tile_frame")
        const want = [
            ["#ff303030", ""], ["#ff111111", "#ffffffff"], ["#ff3f3f3f", "#ffffffff"], ["#ff8b6d4b", "#fff2f2f2"],
            ["#ff1d1d1d", "#fffff157"], ["#fff5f5f5", "#ffff3b3b"], ["#ffe7f5ff", "#ff2bbcff"], ["#ff151515", "#ff00ef66"],
        ]
        compare(tiles.length, 8)
        for (let i = 0; i < 8; ++i) {
            compare(tiles[i].x, 60 * i)
            compare(tiles[i].border.width, i === 0 ? 2 : 0)
            const inner = find(tiles[i], "preset_tile_inner")
            compare([inner.x, inner.y, inner.width, inner.height], [7, 7, 36, 36])
            compare(inner.radius, Theme.palette.radius_medium)
            verify(Qt.colorEqual(inner.color, want[i][0]), "inner of tile " + (i + 1))
            const ink = want[i][1] === "" ? Theme.palette.text_muted : want[i][1]
            verify(Qt.colorEqual(find(tiles[i], "preset_tile_text").color, ink), "text of tile " + (i + 1))
        }
    }

    // The Glow tiles are square, 10 apart, the first ringed; the fixed values
    // read from the left in the secondary colour.
    function test_glow_tiles_and_values() {
        const pane = make_pane(text_clip("c1", {}))
        const glow = find(pane, "glow_section")
        const tiles = frames_named(glow, "glow_tile")
        compare(tiles.map(t => [t.x, t.width, t.height, t.border.width]), [[0, 78, 78, 2], [88, 78, 78, 0]])
        compare(tiles[0].border.color, Theme.palette.highlight)
        const values = frames_named(glow, "glow_value")
        compare(values.map(v => v.text), ["30", "20"])
        for (const v of values) {
            compare(v.horizontalAlignment, Text.AlignLeft)
            compare(v.x, 8)
            compare(v.color, Theme.palette.text_secondary)
        }
        const box = frames_named(glow, "glow_value_box")[0]
        compare(left_of(box, glow), 106)
    }

    // Blending cannot be switched off: its box is drawn on, and takes no click.
    function test_blend_box_is_drawn_on() {
        const pane = make_pane(text_clip("c1", {}))
        const header = section_header(pane, "blend")
        const square = find(header, "section_square")
        verify(square.visible)
        compare(square.color, Theme.palette.highlight)
        compare(square.border.color, Theme.palette.highlight)
        reveal(pane, header)
        const before = AppState.interaction_counter
        mouseClick(square, 5, 5)
        compare(AppState.interaction_counter, before)
        compare(Probe.count("set_generator"), 0)
        compare(square.color, Theme.palette.highlight)
        // The Glow box, not available, stays off.
        compare(find(section_header(pane, "glow"), "section_square").color, Qt.color("#14ffffff"))
    }

    // Focusing the text eases the box lighter and outlines it over 120 ms;
    // leaving it eases back.
    function test_content_box_focus_eases() {
        const pane = make_pane(text_clip("c1", {}))
        const box = find(pane, "content_box")
        verify(Qt.colorEqual(box.color, "#ff1a1a1a"))
        compare(box.border.width, 0)
        find(box, "content_input").forceActiveFocus()
        verify(box.border.width < 1, "the border grows, it does not jump: " + box.border.width)
        tryVerify(() => Qt.colorEqual(box.color, "#ff202020") && box.border.width === 1, 1000)
        find(pane, "font_size_slider").forceActiveFocus()
        verify(box.border.width > 0, "the border fades, it does not vanish: " + box.border.width)
        tryVerify(() => Qt.colorEqual(box.color, "#ff1a1a1a") && box.border.width === 0, 1000)
    }

    // The size box eases its colour and its outline alike over 120 ms.
    function test_font_size_box_focus_eases() {
        const pane = make_pane(text_clip("c1", {}))
        const input = find(pane, "font_size_input")
        const box = input.parent
        compare(box.border.width, 0)
        input.forceActiveFocus()
        verify(box.border.width < 1, "the border grows, it does not jump: " + box.border.width)
        tryVerify(() => Qt.colorEqual(box.color, "#ff202020") && box.border.width === 1, 1000)
        find(pane, "content_input").forceActiveFocus()
        verify(box.border.width > 0, "the border fades, it does not vanish: " + box.border.width)
        tryVerify(() => Qt.colorEqual(box.color, "#ff1a1a1a") && box.border.width === 0, 1000)
    }

    // Selected text shows the highlight at 33 % behind the primary text
    // colour, in the text box, the size box and the font list's search field.
    function test_selection_colours() {
        const pane = make_pane(text_clip("c1", {}))
        const select = find(pane, "font_family_select")
        select.open_popup()
        tryVerify(() => select.popup_open)
        const h = Theme.palette.highlight
        for (const input of [find(pane, "content_input"), find(pane, "font_size_input"),
                             findChild(select.popup, "select_search_input")]) {
            verify(input, "an input")
            verify(Qt.colorEqual(input.selectionColor, Qt.rgba(h.r, h.g, h.b, 0.33)), input.objectName)
            verify(Qt.colorEqual(input.selectedTextColor, Theme.palette.text_primary), input.objectName)
        }
    }

    // The background takes a click anywhere below a short column too, and
    // hands the keyboard back to the window.
    function test_background_covers_the_whole_pane() {
        const host = createTemporaryObject(pane_component, test, { clip: text_clip("c1", {}), height: 3000 })
        const pane = host.pane
        const column = find(pane, "text_inspector_column")
        const background = find(pane, "text_inspector_background")
        verify(column.height < 2900, "a column shorter than the pane: " + column.height)
        compare(background.height, pane.height)
        const before = AppState.interaction_counter
        mouseClick(background, 200, 2900)
        compare(AppState.interaction_counter, before + 1)
    }

    // While typing, the text scrolls so that the caret stays 8 px below the
    // top of the box's visible area and 24 px above its bottom.
    function test_caret_follow() {
        const lines = []
        for (let i = 0; i < 30; ++i) lines.push("line " + i)
        const pane = make_pane(text_clip("c1", {}, lines.join("\n")))
        const input = find(pane, "content_input")
        const view = find(pane, "content_scroll").flickable
        const visible = find(pane, "content_scroll").height
        compare(visible, 76)
        verify(input.height > 200)
        input.forceActiveFocus()
        input.cursorPosition = 0
        compare(view.contentY, 0)
        // Down to a caret 100 px into the text: 24 px above the bottom.
        let pos = 0
        while (input.positionToRectangle(pos).y < 100) ++pos
        const y = input.positionToRectangle(pos).y
        input.cursorPosition = pos
        fuzzyCompare(view.contentY, y + 24 - visible, 1e-6)
        // To the end: the text's last part fills the box.
        input.cursorPosition = input.length
        fuzzyCompare(view.contentY, input.height - visible, 1e-6)
        // Back up to that caret: 8 px below the top.
        input.cursorPosition = pos
        fuzzyCompare(view.contentY, y - 8, 1e-6)
        input.cursorPosition = 0
        compare(view.contentY, 0)
    }

    // Assistive technology sets the size by writing the slider's value: a
    // whole gesture, kept in range, nothing for a value within 1e-6.
    function test_font_size_set_by_assistive_technology_data() {
        return [
            { tag: "new size", size: 48, set: 50, sent: 50, previews: 1 },
            { tag: "same size", size: 12, set: 12, sent: null, previews: 0 },
            { tag: "within 1e-6", size: 12, set: 12.0000001, sent: null, previews: 0 },
            { tag: "above the range stores the bound", size: 240, set: 300, sent: null, previews: 1, shown: 240 },
            { tag: "below the range", size: 48, set: 2, sent: 8, previews: 1 },
            { tag: "not a number", size: 48, set: NaN, sent: null, previews: 0 },
        ]
    }
    function test_font_size_set_by_assistive_technology(data) {
        const pane = make_pane(text_clip("c1", { size: data.size }))
        const slider = find(pane, "font_size_slider")
        const access = find(slider, "font_size_access")
        compare(access.Accessible.role, Accessible.Slider)
        access.value = data.set
        compare(Probe.count("preview_generator"), data.previews)
        if (data.previews > 0) compare(Probe.last("preview_generator")[2].size, data.shown || data.sent)
        if (data.sent === null) {
            compare(Probe.count("set_generator"), 0)
        } else {
            compare(Probe.count("set_generator"), 1)
            compare(Probe.last("set_generator")[2].size, data.sent)
        }
        // The accessible value shows the size, and follows it afterwards.
        compare(access.value, slider.value)
        slider.value = 100
        compare(access.value, 100)
    }

    // The halo behind the thumb eases to 22 px on focus and to 26 px while
    // dragged.
    function test_font_size_halo_eases() {
        const pane = make_pane(text_clip("c1", { size: 48 }))
        const slider = find(pane, "font_size_slider")
        const halo = find(slider, "font_size_halo")
        compare(halo.size, 0)
        slider.forceActiveFocus()
        verify(halo.size < 22, "the halo grows, it does not jump: " + halo.size)
        tryCompare(halo, "size", 22, 1000)
        fuzzyCompare(halo.x + halo.size / 2, slider.thumb_x + 7, 1e-6)
        slider.dragging = true
        tryCompare(halo, "size", 26, 1000)
        slider.dragging = false
    }

    // The pointer hovers the thumb only over its 14 x 14 square, rows 7 to
    // 21 and its columns, ends included (the pointer lies on whole pixels,
    // the thumb maybe not: its first and last whole columns).
    function test_font_size_thumb_hover_data() {
        return [
            { tag: "middle", at: "middle", y: 14, hovered: true },
            { tag: "top row", at: "middle", y: 7, hovered: true },
            { tag: "bottom row", at: "middle", y: 21, hovered: true },
            { tag: "left column", at: "left", y: 14, hovered: true },
            { tag: "right column", at: "right", y: 14, hovered: true },
            { tag: "above", at: "middle", y: 6, hovered: false },
            { tag: "below", at: "middle", y: 22, hovered: false },
            { tag: "beside", at: "beside", y: 14, hovered: false },
        ]
    }
    function test_font_size_thumb_hover(data) {
        const pane = make_pane(text_clip("c1", { size: 48 }))
        const slider = find(pane, "font_size_slider")
        reveal(pane, slider)
        const touch = find(slider, "font_size_touch")
        const left = Math.ceil(slider.thumb_x), right = Math.floor(slider.thumb_x + 14)
        const x = { middle: left + 7, left: left, right: right, beside: right + 2 }[data.at]
        mouseMove(touch, x, data.y)
        compare(slider.thumb_hovered, data.hovered)
        mouseMove(touch, left + 7, 0)
    }

    // Typed text committed, then undone: the box shows the clip's text again
    // and a style click sends that text, not the undone one.
    function test_undo_then_a_style_click_sends_the_clip_text() {
        const pane = make_pane(text_clip("c1", {}, "Hello"))
        const input = find(pane, "content_input")
        input.forceActiveFocus()
        input.selectAll()
        keyClick(Qt.Key_A)
        find(pane, "font_size_input").forceActiveFocus()
        compare(Probe.last("set_generator").slice(0, 2), ["c1", "a"])
        pane.clip = text_clip("c1", {}, "a")        // the program applied it
        pane.clip = text_clip("c1", {}, "Hello")    // and undid it
        compare(input.text, "Hello")
        mouseClick(find(pane, "bold_box"))
        compare(Probe.count("set_generator"), 2)
        const [id, text, sent] = Probe.last("set_generator")
        compare(text, "Hello")
        compare(sent.bold, true)
    }
    // Another change of the text (an applied assistant plan) shows up in the
    // box, and a style click keeps it.
    function test_a_changed_text_shows_and_goes_with_a_style_click() {
        const pane = make_pane(text_clip("c1", {}, "Hello"))
        pane.clip = text_clip("c1", { italic: true }, "Goodbye")
        compare(find(pane, "content_input").text, "Goodbye")
        compare(Probe.count("set_generator"), 0)
        mouseClick(find(pane, "underline_box"))
        const [id, text, sent] = Probe.last("set_generator")
        compare(text, "Goodbye")
        compare(sent.italic, true)
        compare(sent.underline, true)
    }
    function test_placeholder_shows_for_empty_text() {
        const pane = make_pane(text_clip("c1", {}, ""))
        compare(find(pane, "content_placeholder").text, "Default text")
    }

    // ---- Font size: live preview while the slider moves, one commit at the
    // end; the range is 8 to 240.
    function test_font_size_press_previews_then_commits() {
        const pane = make_pane(text_clip("c1", { size: 48 }))
        const slider = find(pane, "font_size_slider")
        mousePress(slider, slider.width / 2, 14)
        compare(pane.font_size, 124)
        compare(Probe.count("preview_generator"), 1)
        const preview = Probe.last("preview_generator")
        compare(preview[0], "c1")
        compare(preview[2].size, 124)
        compare(find(pane, "font_size_input").text, "124")
        compare(Probe.count("set_generator"), 0)
        mouseRelease(slider, slider.width / 2, 14)
        compare(Probe.count("set_generator"), 1)
        compare(Probe.last("set_generator")[2].size, 124)
    }
    function test_font_size_released_at_the_stored_size_clears_the_preview() {
        const pane = make_pane(text_clip("c1", { size: 124 }))
        const slider = find(pane, "font_size_slider")
        // A press on the thumb does not move it.
        const on_thumb = slider.thumb_x + 7
        mouseMove(slider, on_thumb, 14)
        mousePress(slider, on_thumb, 14)
        compare(pane.font_size, 124)
        mouseRelease(slider, on_thumb, 14)
        compare(Probe.count("set_generator"), 0)
        compare(Probe.count("clear_text_preview"), 1)
    }
    function test_font_size_drag_maps_the_thumb_travel() {
        const pane = make_pane(text_clip("c1", { size: 8 }))
        const slider = find(pane, "font_size_slider")
        mouseMove(slider, 7, 14)
        mousePress(slider, 7, 14)
        mouseMove(slider, 7 + (slider.width - 14) / 2, 14)
        compare(pane.font_size, 124)
        mouseMove(slider, slider.width + 200, 14)
        compare(pane.font_size, 240)
        mouseRelease(slider, slider.width + 200, 14)
        compare(Probe.count("set_generator"), 1)
        compare(Probe.last("set_generator")[2].size, 240)
    }
    function test_font_size_keys_data() {
        return [
            { tag: "right", key: Qt.Key_Right, size: 48, expected: 49 },
            { tag: "left", key: Qt.Key_Left, size: 48, expected: 47 },
            { tag: "right at the top", key: Qt.Key_Right, size: 240, expected: 240 },
            { tag: "left at the bottom", key: Qt.Key_Left, size: 8, expected: 8 },
            { tag: "home", key: Qt.Key_Home, size: 48, expected: 8 },
            { tag: "end", key: Qt.Key_End, size: 48, expected: 240 },
        ]
    }
    function test_font_size_keys(data) {
        const pane = make_pane(text_clip("c1", { size: data.size }))
        const slider = find(pane, "font_size_slider")
        slider.forceActiveFocus()
        keyClick(data.key)
        compare(pane.font_size, data.expected)
        if (data.expected === data.size) {
            compare(Probe.count("set_generator"), 0)
        } else {
            compare(Probe.count("set_generator"), 1)
            compare(Probe.last("set_generator")[2].size, data.expected)
        }
    }
    function test_typed_font_size_data() {
        return [
            { tag: "a size", text: "36", sent: 36 },
            { tag: "a fraction", text: "12.6", sent: 12.6 },
            { tag: "too large", text: "1000", sent: 240 },
            { tag: "too small", text: "2", sent: 8 },
            { tag: "a word", text: "big", sent: undefined },
            { tag: "a unit", text: "36px", sent: undefined },
            { tag: "infinity", text: "inf", sent: undefined },
            { tag: "unchanged", text: "48", sent: undefined },
        ]
    }
    function test_typed_font_size(data) {
        const pane = make_pane(text_clip("c1", { size: 48 }))
        const input = find(pane, "font_size_input")
        input.forceActiveFocus()
        input.selectAll()
        for (const ch of data.text) keyClick(ch)
        keyClick(Qt.Key_Return)
        // Leaving the box after Return commits nothing more.
        find(pane, "content_input").forceActiveFocus()
        if (data.sent === undefined) {
            compare(Probe.count("set_generator"), 0)
        } else {
            compare(Probe.count("set_generator"), 1)
            fuzzyCompare(Probe.last("set_generator")[2].size, data.sent, 1e-5)
        }
        // The box shows the size sent, until the clip's next version.
        compare(input.text, String(Math.round(data.sent === undefined ? 48 : data.sent)))
        pane.clip = text_clip("c1", { size: 48 })
        compare(input.text, "48")
    }
    // The size shown follows the selected clip after a local edit.
    function test_font_size_follows_the_selected_clip() {
        const pane = make_pane(text_clip("c1", { size: 48 }))
        const slider = find(pane, "font_size_slider")
        slider.forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(pane.font_size, 49)
        pane.clip = text_clip("c2", { size: 300 })
        compare(pane.font_size, 240)
        pane.clip = text_clip("c2", { size: 20 })
        compare(pane.font_size, 20)
        compare(find(pane, "font_size_input").text, "20")
        pane.clip = text_clip("c3", { size: 3 })
        compare(pane.font_size, 8)
    }

    // ---- Colour popups: 24 presets, the stored colour marked, a pick sends
    // the colour and closes the popup.
    function swatches_of(popup) {
        const out = []
        const walk = (node) => {
            if (node.hasOwnProperty("swatch_colour")) out.push(node)
            const kids = node.children || []
            for (let i = 0; i < kids.length; ++i) walk(kids[i])
        }
        walk(popup.contentItem)
        return out
    }
    function test_text_colour_popup() {
        const clip = text_clip("c1", { fill: Qt.rgba(0xFF / 255, 0x3B / 255, 0x3B / 255, 1) })
        const pane = make_pane(clip)
        const row = find(pane, "text_colour_row")
        const before = AppState.interaction_counter
        mouseClick(find(row, "colour_field"))
        const popup = row.popup
        verify(popup && popup.visible)
        tryCompare(popup, "opened", true)
        const swatches = swatches_of(popup)
        compare(swatches.length, 24)
        compare(swatches.filter(s => s.selected).length, 1)
        verify(swatches[8].selected, "the red preset")
        compare(popup.width, 268)
        compare(popup.height, 108)
        // Over the popups' shared shadow, the panel's size and corners.
        const shadow = findChild(popup.background, "card_shadow")
        verify(shadow, "the popup casts the shared shadow")
        compare(Qt.rect(shadow.x, shadow.y, shadow.width, shadow.height), Qt.rect(0, 0, 268, 108))
        compare([shadow.horizontalOffset, shadow.verticalOffset, shadow.radius], [0, 6, 24])
        compare(shadow.color, Qt.color("#80000000"))
        compare(shadow.corner_radius, Theme.palette.radius_medium)
        mouseClick(swatches[15])
        expect_one_field_sent(clip, "fill", swatches[15].swatch_colour)
        compare(row.popup, null)
        compare(AppState.interaction_counter, before + 1)
    }
    function test_picking_the_stored_colour_sends_nothing() {
        const pane = make_pane(text_clip("c1", {}))
        const row = find(pane, "text_colour_row")
        mouseClick(find(row, "colour_field"))
        tryCompare(row.popup, "opened", true)
        const swatches = swatches_of(row.popup)
        verify(swatches[0].selected)
        mouseClick(swatches[0])
        compare(Probe.count("set_generator"), 0)
        compare(row.popup, null)
    }
    function test_translucent_colour_marks_no_swatch() {
        const pane = make_pane(text_clip("c1", { fill: Qt.rgba(1, 1, 1, 0.5) }))
        const row = find(pane, "text_colour_row")
        mouseClick(find(row, "colour_field"))
        tryCompare(row.popup, "opened", true)
        compare(swatches_of(row.popup).filter(s => s.selected).length, 0)
    }
    function test_reopening_keeps_one_popup() {
        const pane = make_pane(text_clip("c1", {}))
        const row = find(pane, "text_colour_row")
        row.open_popup()
        const first = row.popup
        row.open_popup()
        verify(row.popup !== first)
        tryVerify(() => first === null || !first.visible)
    }

    // ---- Sections: a title or square click flips the stored flag, "reset"
    // clears it; the detail rows follow the stored clip.
    function section_header(pane, section) { return find(pane, section + "_header") }
    function test_section_toggles_data() {
        return [
            { tag: "stroke title", section: "stroke", part: "section_title_area", stored: {}, field: "stroke_on", value: true },
            { tag: "stroke square", section: "stroke", part: "section_square", stored: {}, field: "stroke_on", value: true },
            { tag: "stroke off", section: "stroke", part: "section_title_area", stored: { stroke_on: true }, field: "stroke_on", value: false },
            { tag: "stroke reset", section: "stroke", part: "section_reset_area", stored: { stroke_on: true }, field: "stroke_on", value: false },
            { tag: "background square", section: "background", part: "section_square", stored: {}, field: "background_on", value: true },
            { tag: "background reset", section: "background", part: "section_reset_area", stored: { background_on: true }, field: "background_on", value: false },
            { tag: "shadow title", section: "shadow", part: "section_title_area", stored: {}, field: "shadow_on", value: true },
            { tag: "shadow reset", section: "shadow", part: "section_reset_area", stored: { shadow_on: true }, field: "shadow_on", value: false },
        ]
    }
    function test_section_toggles(data) {
        const clip = text_clip("c1", data.stored)
        const pane = make_pane(clip)
        const header = section_header(pane, data.section)
        const part = find(header, data.part)
        verify(part.visible)
        reveal(pane, header)
        mouseClick(part, 5, 5)
        expect_one_field_sent(clip, data.field, data.value)
    }
    function test_reset_shows_only_while_on() {
        const pane = make_pane(text_clip("c1", { background_on: true }))
        for (const section of ["stroke", "background", "glow", "shadow"]) {
            const header = section_header(pane, section)
            const on = section === "background"
            compare(find(header, "section_reset").text, on ? "reset" : "", section)
            compare(find(header, "section_reset_area").live, on, section)
            compare(find(header, "section_square").on, on, section)
            // The label fills its area from its left edge; its text keeps
            // to the right.
            const label = find(header, "section_reset")
            const area = find(header, "section_reset_area")
            compare([label.x, label.width], [0, area.width], section)
            compare(label.horizontalAlignment, Text.AlignRight)
        }
        const off = find(section_header(pane, "stroke"), "section_reset_area")
        reveal(pane, off)
        compare(off.width, Theme.palette.spacing_small)
        mouseClick(off, 2, 5)
        compare(Probe.count("set_generator"), 0)
    }
    function test_glow_is_inert() {
        const pane = make_pane(text_clip("c1", {}))
        const header = section_header(pane, "glow")
        reveal(pane, header)
        const before = AppState.interaction_counter
        mouseClick(find(header, "section_title_area"), 5, 5)
        mouseClick(find(header, "section_square"), 5, 5)
        compare(Probe.count("set_generator"), 0)
        compare(AppState.interaction_counter, before)
        compare(header.opacity, 0.45)
        // Its title is always the secondary text.
        verify(Qt.colorEqual(find(header, "section_title").color, Theme.palette.text_secondary),
               "title " + find(header, "section_title").color)
    }
    // What is shown but not available takes no input: a click changes
    // nothing, not even the focus counter.
    function test_inert_controls_data() {
        return [
            { tag: "bubble tab", name: "style_tab_bubble" },
            { tag: "effects tab", name: "style_tab_effects" },
            { tag: "uniform scale", name: "uniform_scale_switch" },
            { tag: "placement button", name: "placement_button" },
            { tag: "transform title", header: "transform", name: "section_title_area" },
            { tag: "blend reset", header: "blend", name: "section_reset_area" },
            { tag: "glow", name: "glow_section" },
            { tag: "save as preset", name: "save_as_preset" },
            { tag: "preset tile", name: "preset_tile" },
        ]
    }
    function test_inert_controls(data) {
        const pane = make_pane(text_clip("c1", {}))
        const item = find(data.header ? section_header(pane, data.header) : pane, data.name)
        reveal(pane, item)
        const before = AppState.interaction_counter
        mouseClick(item, Math.min(5, item.width / 2), Math.min(5, item.height / 2))
        compare(Probe.count("set_generator"), 0)
        compare(Probe.count("set_transform"), 0)
        compare(AppState.interaction_counter, before)
    }

    function test_detail_rows_follow_the_stored_flags_data() {
        return [
            { tag: "none", stored: {}, rows: [] },
            { tag: "stroke", stored: { stroke_on: true }, rows: ["StrokeColorRow", "StrokeThicknessRow"] },
            { tag: "background", stored: { background_on: true },
              rows: ["BackgroundColorRow", "BackgroundOpacityRow", "BackgroundRoundedRow"] },
            { tag: "shadow", stored: { shadow_on: true },
              rows: ["ShadowColorRow", "ShadowOpacityRow", "ShadowBlurRow", "ShadowDistanceRow"] },
        ]
    }
    function test_detail_rows_follow_the_stored_flags(data) {
        const pane = make_pane(text_clip("c1", data.stored))
        const all = ["StrokeColorRow", "StrokeThicknessRow", "BackgroundColorRow", "BackgroundOpacityRow",
                     "BackgroundRoundedRow", "ShadowColorRow", "ShadowOpacityRow", "ShadowBlurRow",
                     "ShadowDistanceRow"]
        for (const name of all) {
            const present = data.rows.indexOf(name) >= 0
            compare(find(pane, name).active, present, name)
            compare(find(pane, name).item !== null, present, name)
        }
    }

    // The slider rows show stored values in their units and store a settled
    // value limited to the slider's range; a value that is not finite is
    // never sent.
    function test_section_slider_rows_data() {
        return [
            { tag: "thickness", row: "StrokeThicknessRow", stored: { stroke_on: true, stroke_width: 2.5 },
              shown: 2.5, typed: 12, field: "stroke_width", value: 12 },
            { tag: "thickness past the track", row: "StrokeThicknessRow", stored: { stroke_on: true },
              shown: 6, typed: 55, field: "stroke_width", value: 40 },
            { tag: "background opacity", row: "BackgroundOpacityRow", stored: { background_on: true, background_opacity: 0.5 },
              shown: 50, typed: 150, field: "background_opacity", value: 1 },
            { tag: "background opacity below", row: "BackgroundOpacityRow", stored: { background_on: true },
              shown: 100, typed: -20, field: "background_opacity", value: 0 },
            { tag: "rounded", row: "BackgroundRoundedRow", stored: { background_on: true },
              shown: 0, typed: 25, field: "background_radius", value: 0.25 },
            { tag: "rounded unchanged", row: "BackgroundRoundedRow", stored: { background_on: true },
              shown: 0, typed: 0, field: "" },
            { tag: "shadow opacity", row: "ShadowOpacityRow", stored: { shadow_on: true },
              shown: 230 / 255 * 100, typed: 90, field: "shadow_opacity", value: 0.9 },
            { tag: "blur", row: "ShadowBlurRow", stored: { shadow_on: true }, shown: 15, typed: 40,
              field: "shadow_blur", value: 0.4 },
            { tag: "distance past the track", row: "ShadowDistanceRow", stored: { shadow_on: true },
              shown: 5, typed: 80, field: "shadow_distance", value: 50 },
            { tag: "distance not finite", row: "ShadowDistanceRow", stored: { shadow_on: true },
              shown: 5, typed: NaN, field: "" },
            { tag: "opacity infinite", row: "ShadowOpacityRow", stored: { shadow_on: true },
              shown: 230 / 255 * 100, typed: Infinity, field: "" },
        ]
    }
    function test_section_slider_rows(data) {
        const clip = text_clip("c1", data.stored)
        const pane = make_pane(clip)
        const slider = find(pane, data.row).item
        verify(slider)
        fuzzyCompare(slider.value, data.shown, 1e-4)
        slider.committed(data.typed)
        if (data.field === "") compare(Probe.count("set_generator"), 0)
        else expect_one_field_sent(clip, data.field, data.value)
    }
    function test_section_colour_rows_data() {
        return [
            { tag: "stroke", row: "StrokeColorRow", stored: { stroke_on: true }, field: "stroke_color" },
            { tag: "background", row: "BackgroundColorRow", stored: { background_on: true }, field: "background_color" },
            { tag: "shadow", row: "ShadowColorRow", stored: { shadow_on: true }, field: "shadow_color" },
        ]
    }
    function test_section_colour_rows(data) {
        const clip = text_clip("c1", data.stored)
        const pane = make_pane(clip)
        const row = find(pane, data.row).item
        reveal(pane, row)
        mouseClick(find(row, "colour_field"))
        tryCompare(row.popup, "opened", true)
        const swatches = swatches_of(row.popup)
        verify(swatches[7].selected, "black is stored")
        mouseClick(swatches[9])
        expect_one_field_sent(clip, data.field, swatches[9].swatch_colour)
    }
    // A translucent stroke keeps its alpha: an unrelated edit sends it back
    // unchanged.
    function test_translucent_stroke_keeps_its_alpha() {
        const clip = text_clip("c1", { stroke_on: true, stroke_color: Qt.rgba(1, 0, 0, 0.5) })
        const pane = make_pane(clip)
        mouseClick(find(pane, "bold_box"))
        const sent = Probe.last("set_generator")[2]
        verify(Qt.colorEqual(sent.stroke_color, Qt.rgba(1, 0, 0, 0.5)))
        verify(Math.abs(sent.stroke_color.a - 0.5) < 0.01)
    }
    // An open colour popup closes with its row, and when another clip shows.
    function test_open_popup_closes_with_its_row() {
        const pane = make_pane(text_clip("c1", { stroke_on: true }))
        let row = find(pane, "StrokeColorRow").item
        row.open_popup()
        let popup = row.popup
        tryCompare(popup, "opened", true)
        pane.clip = text_clip("c1", { stroke_on: false })
        compare(find(pane, "StrokeColorRow").item, null)
        tryVerify(() => popup === null || !popup.visible)

        pane.clip = text_clip("c1", { stroke_on: true })
        row = find(pane, "StrokeColorRow").item
        row.open_popup()
        popup = row.popup
        tryCompare(popup, "opened", true)
        pane.clip = text_clip("c2", { stroke_on: true })
        compare(row.popup, null)
        tryVerify(() => popup === null || !popup.visible)
    }

    // ---- Spacing fields.
    function test_spacing_fields_data() {
        return [
            { tag: "line 5 stores the minimum", field: "line_spacing_field", typed: 5, key: "line_spacing", value: 0.1 },
            { tag: "line 150", field: "line_spacing_field", typed: 150, key: "line_spacing", value: 1.5 },
            { tag: "letter -2", field: "letter_spacing_field", typed: -2, key: "letter_spacing", value: -2 },
            { tag: "letter unchanged", field: "letter_spacing_field", typed: 0, key: "" },
            { tag: "line not finite", field: "line_spacing_field", typed: NaN, key: "" },
        ]
    }
    function test_spacing_fields(data) {
        const clip = text_clip("c1", {})
        const pane = make_pane(clip)
        find(pane, data.field).committed(data.typed)
        if (data.key === "") compare(Probe.count("set_generator"), 0)
        else expect_one_field_sent(clip, data.key, data.value)
    }

    // ---- Transform: a drag previews and commits; nothing is sent without a
    // canvas to divide a position by.
    function test_position_needs_a_canvas() {
        Probe.apply_project({ timeline: { canvas_width: 0, canvas_height: 0 } })
        const pane = make_pane(text_clip("c1", {}))
        find(pane, "position_row").x_committed(100)
        compare(Probe.count("set_transform"), 0)
        Probe.apply_project({ timeline: { canvas_width: 1000, canvas_height: 500 } })
        find(pane, "position_row").x_committed(250)
        compare(Probe.count("set_transform"), 1)
        fuzzyCompare(Probe.last("set_transform")[1], 0.25, 1e-9)
    }
    function test_scale_and_opacity_conversions_data() {
        return [
            { tag: "scale", slider: "scale_slider", typed: 150, index: 5, value: 1.5 },
            { tag: "scale zero", slider: "scale_slider", typed: 0, index: 5, value: 0.01 },
            { tag: "opacity", slider: "opacity_slider", typed: 40, index: 7, value: 0.4 },
            { tag: "opacity over", slider: "opacity_slider", typed: 150, index: 7, value: 1 },
            { tag: "rotation", slider: "plane_rotation_slider", typed: 45, index: 6, value: 45 },
        ]
    }
    function test_scale_and_opacity_conversions(data) {
        // At half opacity, so that a typed 150 % is a change too.
        const pane = make_pane(placed_text_clip("c1", { opacity: 0.5 }))
        const slider = find(pane, data.slider)
        slider.changed(data.typed)
        compare(Probe.count("preview_transform"), 1)
        compare(PreviewState.transform_override_clip, "c1")
        slider.committed(data.typed)
        compare(Probe.count("set_transform"), 1)
        fuzzyCompare(Probe.last("set_transform")[data.index], data.value, 1e-9)
    }

    // A text clip with transform values of its own.
    function placed_text_clip(id, fields) {
        const c = text_clip(id, {})
        for (const k in fields) c[k] = fields[k]
        return c
    }
    // The pane shows a live transform only when it is of its own clip.
    function test_live_transform_of_this_clip_only_data() {
        return [
            { tag: "other clip", clip: "12", valid: true, opacity: 0.4 },
            { tag: "this clip", clip: "c7", valid: true, opacity: 0.9 },
            { tag: "not valid", clip: "c7", valid: false, opacity: 0.4 },
        ]
    }
    function test_live_transform_of_this_clip_only(data) {
        const pane = make_pane(placed_text_clip("c7", { opacity: 0.4 }))
        PreviewState.transform_override = { position_x: 0, position_y: 0, anchor_x: 0, anchor_y: 0, scale: 1,
                                             rotation: 0, opacity: 0.9, guide_x: 0, guide_y: 0, changed: true,
                                             snapped_x: false, snapped_y: false, valid: data.valid }
        PreviewState.transform_override_clip = data.clip
        PreviewState.transform_override_active = true
        fuzzyCompare(pane.opacity_value, data.opacity, 1e-6)
        fuzzyCompare(find(pane, "opacity_slider").value, data.opacity * 100, 1e-4)
    }
    function test_playhead_in_clip_data() {
        return [
            { tag: "before", playhead: 99, inside: false },
            { tag: "first tick", playhead: 100, inside: true },
            { tag: "last tick", playhead: 149, inside: true },
            { tag: "end", playhead: 150, inside: false },
        ]
    }
    function test_playhead_in_clip(data) {
        const clip = text_clip("c1", {})
        clip.start = 100
        clip.duration = 50
        TimelineState.playhead = data.playhead
        const pane = make_pane(clip)
        compare(pane.playhead_in_clip, data.inside)
        compare(find(pane, "scale_slider").can_keyframe, data.inside)
    }

    // The keyframe button removes the keyframe under the playhead, else sets
    // one with the current value and the first easing.
    function test_keyframe_button_data() {
        return [
            { tag: "set", at: false },
            { tag: "remove", at: true },
        ]
    }
    function test_keyframe_button(data) {
        TimelineState.playhead = 12
        const pane = make_pane(placed_text_clip("c1", data.at ? { scale_keyframes: [{ tick: 12, value: 1.5 }] }
                                                              : { scale: 1.5 }))
        find(pane, "scale_slider").toggle_keyframe()
        if (data.at) {
            compare(Probe.last("remove_param_keyframe"), ["c1", "scale", 12])
            compare(Probe.count("set_param_keyframe"), 0)
        } else {
            compare(Probe.last("set_param_keyframe"), ["c1", "scale", 12, 1.5, 0, 0])
            compare(Probe.count("remove_param_keyframe"), 0)
        }
    }
    // A new anchor keeps the clip in place: the position comes from the
    // placement the program computes, committed with the anchor. A text of
    // no size of its own is laid out on the whole canvas, so moving the
    // anchor from the middle to 20 % moves the position 30 % of the canvas.
    function test_anchor_keeps_the_clip_in_place() {
        const pane = make_pane(placed_text_clip("c1", { position_x: 0.5, position_y: 0.5 }))
        find(pane, "anchor_row").x_committed(20)
        const call = Probe.last("set_transform")
        compare(call.slice(0, 8), ["c1", 0.2, 0.5, 0.2, 0.5, 1, 0, 1])
    }
    // A commit at the value the clip has sends no edit and ends the preview.
    function test_transform_commit_at_the_stored_value_ends_the_preview() {
        const pane = make_pane(placed_text_clip("c1", { opacity: 0.4 }))
        const slider = find(pane, "opacity_slider")
        slider.changed(60)
        verify(PreviewState.transform_override_active)
        slider.committed(40)
        compare(Probe.count("set_transform"), 0)
        compare(Probe.count("clear_transform_preview"), 1)
        verify(!PreviewState.transform_override_active)
    }
    function test_font_family() {
        const clip = text_clip("c1", { font: "Sans" })
        const pane = make_pane(clip)
        const select = find(pane, "font_family_select")
        compare(select.value, "Sans")
        select.selected("Sans")
        compare(Probe.count("set_generator"), 0)
        select.selected("Serif")
        expect_one_field_sent(clip, "font", "Serif")
    }

    // ---- Screenshots with each section open.
    // The top of the pane: the text box and the style rows, as stored.
    function test_screenshot_of_the_style_rows() {
        const pane = make_pane(text_clip("c1", { bold: true, "case": 1, align_h: 0, size: 64,
                                                 fill: Qt.rgba(1, 0.89, 0.23, 1) }, "Opening title"))
        waitForRendering(pane.parent)
        const image = grabImage(pane.parent)
        image.save("text_properties_style_rows.png")
        const hit = (name) => {
            const item = find(pane, name)
            const at = item.mapToItem(pane.parent, item.width / 2, 3)
            return image.pixel(at.x, at.y)
        }
        // Selected boxes are filled #4A4A4A, the others nearly the background.
        const bold = hit("bold_box")
        verify(Math.abs(bold.r - 0x4a / 255) < 0.03, "bold box: " + bold)
        const italic = hit("italic_box")
        verify(italic.r < 0.2, "italic box: " + italic)
        // The colour field shows the stored fill.
        const swatch = find(find(pane, "text_colour_row"), "colour_swatch")
        const at = swatch.mapToItem(pane.parent, swatch.width / 2, swatch.height / 2)
        const c = image.pixel(at.x, at.y)
        verify(c.r > 0.9 && Math.abs(c.g - 0.89) < 0.05 && c.b < 0.3, "fill swatch: " + c)
        compare(find(pane, "font_size_input").text, "64")
    }
    function test_screenshot_of_each_section_data() {
        return [
            { tag: "closed", stored: {} },
            { tag: "stroke", stored: { stroke_on: true, stroke_color: Qt.rgba(1, 0.23, 0.23, 1) } },
            { tag: "background", stored: { background_on: true, background_opacity: 0.5 } },
            { tag: "shadow", stored: { shadow_on: true } },
        ]
    }
    function test_screenshot_of_each_section(data) {
        const pane = make_pane(text_clip("c1", data.stored, "Opening title"))
        const header = section_header(pane, data.tag === "closed" ? "stroke" : data.tag)
        reveal(pane, header)
        waitForRendering(pane)
        const image = grabImage(pane.parent)
        image.save("text_properties_" + data.tag + ".png")
        // The header's square sits where it is drawn, in the highlight while on.
        const square = find(header, "section_square")
        const at = square.mapToItem(pane, 7, 7)
        const c = image.pixel(at.x, at.y)
        if (data.tag === "closed") {
            verify(c.r < 0.3 && c.g < 0.3 && c.b < 0.3, "off square: " + c)
        } else {
            const h = Theme.palette.highlight
            verify(Math.abs(c.r - h.r) < 0.1 && Math.abs(c.g - h.g) < 0.1 && Math.abs(c.b - h.b) < 0.1,
                   "on square: " + c)
        }
    }
}
