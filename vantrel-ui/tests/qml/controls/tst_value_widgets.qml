import QtQuick
import QtTest
import Vantrel
import VantrelTest

// Value widgets: what they show, what they report and when.
TestCase {
    id: test
    name: "ValueWidgets"
    when: windowShown
    visible: true
    width: 800
    height: 600

    function init() { Probe.fresh_globals() }
    function type_text(t) { for (const c of t) keyClick(c) }

    SignalSpy { id: changed_spy; signalName: "changed" }
    SignalSpy { id: committed_spy; signalName: "committed" }
    SignalSpy { id: easing_spy; signalName: "easing_picked" }
    SignalSpy { id: toggle_spy; signalName: "toggle_keyframe" }

    Component {
        id: slider_component
        ValueSlider { width: 96 + 214 + 62 + 20 + 30; minimum: 0; maximum: 100; default_value: 50 }
    }
    function make_slider(props) {
        const s = createTemporaryObject(slider_component, test, props || {})
        changed_spy.clear(); changed_spy.target = s
        committed_spy.clear(); committed_spy.target = s
        easing_spy.clear(); easing_spy.target = s
        toggle_spy.clear(); toggle_spy.target = s
        return s
    }
    function args(spy) {
        const out = []
        for (let i = 0; i < spy.count; ++i) out.push(spy.signalArguments[i][0])
        return out
    }

    // The value box text: rounded with halves away from zero, shortest form.
    function test_slider_value_text_data() {
        return [
            { tag: "0 decimals half up", decimals: 0, value: 12.5, text: "13" },
            { tag: "0 decimals half down", decimals: 0, value: -2.5, text: "-3" },
            { tag: "1 decimal", decimals: 1, value: 12.34, text: "12.3" },
            { tag: "2 decimals", decimals: 2, value: 0.155, text: "0.16" },
            { tag: "5 decimals behave as 2", decimals: 5, value: 1.23456, text: "1.23" },
            { tag: "whole number without point", decimals: 2, value: 2, text: "2" },
            { tag: "above maximum shows the value", decimals: 0, value: 150, text: "150" },
        ]
    }
    function test_slider_value_text(data) {
        const s = make_slider({ decimals: data.decimals, value: data.value, minimum: -1000, maximum: 100 })
        compare(s.value_text, data.text)
    }

    function test_slider_above_maximum_fills_the_track() {
        const s = make_slider({ value: 150 })
        compare(s.live_value, 100)
        compare(s.fraction, 1)
        compare(findChild(s, "track_fill").width, 200)
    }

    // A press away from the thumb jumps, a move drags relative to the press,
    // the release commits once.
    function test_slider_press_drag_release() {
        const s = make_slider({ value: 0 })
        const track = findChild(s, "track_touch")
        compare(track.width, 214)
        mousePress(track, 107, 14)
        compare(args(changed_spy), [50])
        mouseMove(track, 127, 14)
        compare(args(changed_spy), [50, 60])
        const before = AppState.interaction_counter
        mouseRelease(track, 127, 14)
        compare(args(committed_spy), [60])
        compare(s.value_text, "60")
        // The slider keeps the keyboard: the window is not asked to take it.
        compare(AppState.interaction_counter, before)
        verify(findChild(s, "slider_keys").activeFocus)
        keyClick(Qt.Key_Right)
        compare(args(committed_spy), [60, 61])
        verify(findChild(s, "slider_keys").activeFocus)
    }

    // A drag or key steps that end without their release commit nothing,
    // show the host's value again and report `cancelled` once; a later press
    // on the thumb starts from the host's value.
    SignalSpy { id: cancelled_spy; signalName: "cancelled" }
    function test_slider_abandoned_gesture_data() {
        return [
            { tag: "grab taken away", how: "cancel" },
            { tag: "abandoned by the host", how: "abandon" },
            { tag: "keys leave mid-step", how: "keys" },
        ]
    }
    function test_slider_abandoned_gesture(data) {
        const s = make_slider({ value: 20 })
        cancelled_spy.clear(); cancelled_spy.target = s
        const track = findChild(s, "track_touch")
        const keys = findChild(s, "slider_keys")
        if (data.how === "keys") {
            keys.forceActiveFocus()
            keyPress(Qt.Key_End)
            compare(args(changed_spy), [100])
            test.forceActiveFocus()
            keyRelease(Qt.Key_End)
        } else {
            mousePress(track, 200 * 0.2 + 14, 14)
            mouseMove(track, 200 * 0.9 + 14, 14)
            compare(s.live_value, 90)
            if (data.how === "cancel") track.canceled()
            else s.abandon()
            mouseRelease(track, 200 * 0.9 + 14, 14)
        }
        compare(cancelled_spy.count, 1)
        compare(committed_spy.count, 0)
        verify(!s.dragging && !s.stepping)
        compare(s.live_value, 20)
        compare(s.value_text, "20")
        s.abandon()
        compare(cancelled_spy.count, 1)
        mouseClick(track, 200 * 0.2 + 14, 14)
        compare(args(committed_spy), [20])
    }

    // Ctrl+Z and Ctrl+Shift+Z in a value box: the box's own undo while it
    // holds typing not sent yet; once Enter has sent it (the box keeps the
    // focus), or before any typing, the project's undo and redo.
    Component {
        id: font_size_box_component
        TextFontSizeBox { stored_size: 40 }
    }
    function test_value_box_undo_keys_data() {
        return [
            { tag: "slider box", widget: "slider", input: "value_input" },
            { tag: "number field", widget: "field", input: "number_input" },
            { tag: "font size box", widget: "font", input: "font_size_input" },
        ]
    }
    function test_value_box_undo_keys(data) {
        const w = data.widget === "slider" ? make_slider({ value: 40 })
                : data.widget === "field" ? createTemporaryObject(field_component, test, { value: 40 })
                : createTemporaryObject(font_size_box_component, test)
        const input = findChild(w, data.input)
        input.forceActiveFocus()
        input.selectAll()
        type_text("45")
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        compare(Probe.count("undo"), 0)
        verify(input.text !== "45", "the box undid its own typing")
        input.selectAll()
        type_text("45")
        keyClick(Qt.Key_Return)
        verify(input.activeFocus)
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        compare(Probe.count("undo"), 1)
        keyClick(Qt.Key_Z, Qt.ControlModifier | Qt.ShiftModifier)
        compare(Probe.count("redo"), 1)
        compare(Probe.count("undo"), 1)
        verify(input.activeFocus)
    }

    // A drag whose grab is taken away ends without a commit.
    function test_slider_cancelled_drag_commits_nothing() {
        const s = make_slider({ value: 0 })
        const track = findChild(s, "track_touch")
        mousePress(track, 107, 14)
        verify(s.dragging)
        track.canceled()
        verify(!s.dragging)
        mouseRelease(track, 107, 14)
        compare(committed_spy.count, 0)
        verify(track.preventStealing)
    }

    function test_slider_press_on_thumb_changes_nothing_live() {
        const s = make_slider({ value: 30 })
        const track = findChild(s, "track_touch")
        mouseClick(track, 200 * 0.3 + 7, 14)
        compare(changed_spy.count, 0)
        compare(args(committed_spy), [30])
    }

    function test_slider_drag_clamps_at_the_ends() {
        const s = make_slider({ value: 90 })
        const track = findChild(s, "track_touch")
        mousePress(track, 187, 14)
        mouseMove(track, 210, 14)
        mouseMove(track, 213, 14)
        mouseRelease(track, 213, 14)
        compare(s.live_value, 100)
        compare(args(committed_spy), [100])
    }

    // Arrow keys and Home/End move the live value by step and clamp; the key
    // release commits. Up and Down pass on; Shift+Right acts as Right.
    function test_slider_keys_data() {
        return [
            { tag: "right", key: Qt.Key_Right, mods: Qt.NoModifier, value: 10, live: [11] },
            { tag: "left", key: Qt.Key_Left, mods: Qt.NoModifier, value: 10, live: [9] },
            { tag: "shift right", key: Qt.Key_Right, mods: Qt.ShiftModifier, value: 10, live: [11] },
            { tag: "home", key: Qt.Key_Home, mods: Qt.NoModifier, value: 10, live: [0] },
            { tag: "end", key: Qt.Key_End, mods: Qt.NoModifier, value: 10, live: [100] },
            { tag: "right at maximum", key: Qt.Key_Right, mods: Qt.NoModifier, value: 100, live: [100] },
            { tag: "up passes", key: Qt.Key_Up, mods: Qt.NoModifier, value: 10, live: [] },
        ]
    }
    function test_slider_keys(data) {
        const s = make_slider({ value: data.value })
        findChild(s, "slider_keys").forceActiveFocus()
        keyPress(data.key, data.mods)
        keyRelease(data.key, data.mods)
        compare(args(changed_spy), data.live)
        compare(args(committed_spy), data.live.length ? [data.live[0]] : [])
    }

    function test_slider_repeated_right_commits_once() {
        const s = make_slider({ value: 97, step: 1 })
        findChild(s, "slider_keys").forceActiveFocus()
        for (let i = 0; i < 5; ++i) keyPress(Qt.Key_Right)
        keyRelease(Qt.Key_Right)
        compare(args(changed_spy), [98, 99, 100, 100, 100])
        compare(args(committed_spy), [100])
    }

    function test_slider_zero_step_ignores_keys() {
        const s = make_slider({ value: 10, step: 0 })
        findChild(s, "slider_keys").forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(changed_spy.count, 0)
        compare(committed_spy.count, 0)
    }

    // Typed text: strictly parsed, limited to the range, committed once;
    // anything else reverts and sends nothing.
    function test_slider_typed_text_data() {
        return [
            { tag: "plain", text: "7.25", sent: [7.25] },
            { tag: "exponent", text: "1e1", sent: [10] },
            { tag: "above range clamps", text: "250", sent: [100] },
            { tag: "below range clamps", text: "-4", sent: [0] },
            { tag: "letters", text: "abc", sent: [] },
            { tag: "empty", text: "", sent: [] },
            { tag: "inf", text: "inf", sent: [] },
            { tag: "nan", text: "nan", sent: [] },
            { tag: "unit suffix", text: "5px", sent: [] },
            { tag: "decimal comma", text: "1,5", sent: [] },
            { tag: "leading blank", text: " 5", sent: [5] },
            { tag: "space after", text: "45 ", sent: [45] },
            { tag: "blank inside", text: "4 5", sent: [] },
            { tag: "only a blank", text: " ", sent: [] },
        ]
    }
    function test_slider_typed_text(data) {
        const s = make_slider({ value: 40 })
        const input = findChild(s, "value_input")
        input.forceActiveFocus()
        input.selectAll()
        if (data.text === "") keyClick(Qt.Key_Delete)
        else type_text(data.text)
        keyClick(Qt.Key_Return)
        compare(args(committed_spy), data.sent)
        compare(input.text, "40")
        // Focus loss after Enter commits nothing more.
        input.focus = false
        test.forceActiveFocus()
        compare(args(committed_spy), data.sent)
    }

    function test_slider_leaving_the_box_untouched_sends_nothing() {
        const s = make_slider({ value: 33.4 })
        const input = findChild(s, "value_input")
        input.forceActiveFocus()
        test.forceActiveFocus()
        compare(committed_spy.count, 0)
    }

    function test_slider_double_click_on_name_commits_default() {
        const s = make_slider({ value: 10 })
        const before = AppState.interaction_counter
        mouseDoubleClickSequence(findChild(s, "name_area"), 20, 14)
        compare(args(committed_spy), [50])
        compare(AppState.interaction_counter, before + 2)
    }

    // Assistive technology reads the live value, the range and the step (the
    // smaller of the step and a hundredth of the range), and each of its
    // actions is one whole gesture: the edit begins, the value moves and is
    // committed once. What is not a number, or a value within 1e-6 of the
    // live one, does nothing.
    function test_slider_accessibility_reads_the_range_data() {
        return [
            { tag: "0 .. 100 by 1", min: 0, max: 100, step: 1, value: 30, reported_step: 1 },
            { tag: "0 .. 1 by 0.05", min: 0, max: 1, step: 0.05, value: 0.25, reported_step: 0.01 },
            { tag: "-180 .. 180 by 1", min: -180, max: 180, step: 1, value: -45, reported_step: 1 },
        ]
    }
    function test_slider_accessibility_reads_the_range(data) {
        const s = make_slider({ minimum: data.min, maximum: data.max, step: data.step, value: data.value,
                                decimals: 2 })
        const node = Probe.accessible_value(s)
        compare(findChild(s, "track_area").Accessible.role, Accessible.Slider)
        compare(Number(node.value), data.value)
        compare(Number(node.minimum), data.min)
        compare(Number(node.maximum), data.max)
        fuzzyCompare(Number(node.step), data.reported_step, 1e-9)
    }
    function test_slider_accessibility_gestures() {
        const s = make_slider({ value: 30, step: 1 })
        let began = 0
        s.edit_began.connect(() => ++began)
        Probe.accessible_set_value(s, "20")
        compare([began, args(changed_spy), args(committed_spy)], [1, [20], [20]])
        compare(s.value_text, "20")
        compare(Number(Probe.accessible_value(s).value), 20)
        verify(Probe.accessible_action(s, "increase"))
        compare([began, args(changed_spy), args(committed_spy)], [2, [20, 21], [20, 21]])
        verify(Probe.accessible_action(s, "decrease"))
        verify(Probe.accessible_action(s, "decrease"))
        compare(args(committed_spy), [20, 21, 20, 19])
        Probe.accessible_set_value(s, 500)       // kept in range
        compare(args(committed_spy).slice(-1), [100])
        for (const junk of ["twelve", "nan", "inf", "", "100"]) Probe.accessible_set_value(s, junk)
        compare(changed_spy.count, 5)
        compare(committed_spy.count, 5)
        compare(began, 5)
        // The node follows the host's value afterwards.
        s.value = 42
        compare(Number(Probe.accessible_value(s).value), 42)
        Probe.accessible_set_value(s, 42)
        s.value = 43
        compare(Number(Probe.accessible_value(s).value), 43)
    }

    function test_slider_strip_follows_animatable() {
        const s = make_slider({ value: 10 })
        const track = findChild(s, "track_area")
        const wide = track.width
        compare(findChild(s, "easing_slot").item, null)
        s.animatable = true
        verify(findChild(s, "easing_slot").item)
        compare(track.width, wide - 62 - 10)
        s.animatable = false
        compare(track.width, wide)
    }

    // The slot's arrows move the playhead; diamond and easing go to the host.
    function test_slider_strip_forwards() {
        const s = make_slider({ value: 10, animatable: true, can_keyframe: true,
            keyframe_state: { easing: 2, next_tick: 9000, prev_tick: 300, has_keyframes: true, at_tick: true } })
        const strip = findChild(s, "easing_slot").item
        mouseClick(findChild(strip, "next_keyframe"))
        compare(TimelineState.playhead, 9000)
        mouseClick(findChild(strip, "prev_keyframe"))
        compare(TimelineState.playhead, 300)
        mouseClick(findChild(strip, "diamond_touch"))
        compare(toggle_spy.count, 1)
        mouseClick(findChild(strip, "easing_touch"))
        verify(strip.popup_open)
        const row = findChild(strip.popup.contentItem, "easing_row_3")
        mouseClick(row)
        compare(args(easing_spy), [3])
        verify(!strip.popup)
    }

    Component {
        id: picker_component
        EasingPicker { width: 62; height: 28 }
    }

    function test_picker_states_data() {
        return [
            { tag: "nothing", state: { easing: 0, next_tick: -1, prev_tick: -1, has_keyframes: false, at_tick: false },
              can: true, prev: false, next: false, diamond: true, easing: false },
            { tag: "tick 0 is a target", state: { easing: 0, next_tick: 0, prev_tick: -1, has_keyframes: true, at_tick: false },
              can: true, prev: false, next: true, diamond: true, easing: false },
            { tag: "at a keyframe", state: { easing: 1, next_tick: -1, prev_tick: 5, has_keyframes: true, at_tick: true },
              can: true, prev: true, next: false, diamond: true, easing: true },
            { tag: "cannot keyframe", state: { easing: 0, next_tick: 10, prev_tick: 5, has_keyframes: true, at_tick: false },
              can: false, prev: true, next: true, diamond: false, easing: false },
        ]
    }
    function test_picker_states(data) {
        const p = createTemporaryObject(picker_component, test, { keyframe_state: data.state, can_keyframe: data.can })
        compare(findChild(findChild(p, "prev_keyframe"), "arrow_touch").enabled, data.prev)
        compare(findChild(findChild(p, "next_keyframe"), "arrow_touch").enabled, data.next)
        compare(findChild(p, "diamond_touch").enabled, data.diamond)
        compare(findChild(p, "keyframe_diamond").opacity, data.can ? 1.0 : 0.4)
        compare(findChild(p, "easing_touch").enabled, data.easing)
        compare(findChild(p, "easing_mark") !== null, data.easing)
    }

    function test_picker_mark_colour_by_easing() {
        const p = createTemporaryObject(picker_component, test,
            { keyframe_state: { easing: 0, next_tick: -1, prev_tick: -1, has_keyframes: true, at_tick: true } })
        compare(findChild(p, "easing_mark").color, Theme.palette.text_secondary)
        p.keyframe_state = { easing: 2, next_tick: -1, prev_tick: -1, has_keyframes: true, at_tick: true }
        compare(findChild(p, "easing_mark").color, Theme.palette.highlight)
    }

    // One easing menu at a time, the current easing marked, placed under the
    // strip with its right edge at the button's, over the popups' shadow.
    function test_picker_popup() {
        const p = createTemporaryObject(picker_component, test,
            { x: 300, y: 100, keyframe_state: { easing: 2, next_tick: -1, prev_tick: -1, has_keyframes: true, at_tick: true } })
        const button = findChild(p, "easing_button")
        p.open_easing_popup()
        const first = p.popup
        p.open_easing_popup()
        verify(p.popup !== first)
        tryVerify(() => first === null || !first.visible)
        compare(p.popup.width, 120)
        compare(p.popup.height, 136)
        compare(p.popup.x + p.popup.width, button.width)
        compare(p.popup.y, 32)
        for (let i = 0; i < 4; ++i) {
            const row = findChild(p.popup.contentItem, "easing_row_" + i)
            compare(row.current, i === 2)
            compare(row.height, 26)
            compare(row.width, 104)
        }
        const shadow = findChild(p.popup.background, "card_shadow")
        verify(shadow, "the popup casts the shared shadow")
        compare(Qt.rect(shadow.x, shadow.y, shadow.width, shadow.height), Qt.rect(0, 0, 120, 136))
        compare([shadow.horizontalOffset, shadow.verticalOffset, shadow.radius], [0, 6, 24])
        compare(shadow.color, Qt.color("#80000000"))
        compare(shadow.corner_radius, Theme.palette.radius_medium)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !p.popup_open)
    }

    function test_counter_saturates() {
        AppState.interaction_counter = 2147483647
        const p = createTemporaryObject(picker_component, test,
            { keyframe_state: { easing: 0, next_tick: 4, prev_tick: -1, has_keyframes: true, at_tick: false } })
        mouseClick(findChild(p, "diamond_touch"))
        compare(AppState.interaction_counter, 2147483647)
    }

    // Number field: whole-number display; a commit only after typing.
    Component {
        id: field_component
        NumberField { caption: "X" }
    }
    function test_number_field_display_data() {
        return [
            { tag: "half up", value: 12.5, text: "13" },
            { tag: "half down", value: -12.5, text: "-13" },
            { tag: "below half", value: 0.49, text: "0" },
        ]
    }
    function test_number_field_display(data) {
        const f = createTemporaryObject(field_component, test, { value: data.value })
        compare(f.text, data.text)
    }

    function test_number_field_commits_data() {
        return [
            { tag: "fraction kept", text: "7.25", sent: [7.25] },
            { tag: "exponent", text: "1e2", sent: [100] },
            { tag: "plus", text: "+5", sent: [5] },
            { tag: "leading point", text: ".5", sent: [0.5] },
            { tag: "trailing point", text: "5.", sent: [5] },
            { tag: "letters", text: "abc", sent: [] },
            { tag: "infinity", text: "infinity", sent: [] },
            { tag: "huge", text: "1e400", sent: [] },
        ]
    }
    function test_number_field_commits(data) {
        const f = createTemporaryObject(field_component, test, { value: 3.4 })
        committed_spy.clear(); committed_spy.target = f
        const input = findChild(f, "number_input")
        input.forceActiveFocus()
        input.selectAll()
        type_text(data.text)
        keyClick(Qt.Key_Return)
        test.forceActiveFocus()
        compare(args(committed_spy), data.sent)
        compare(f.text, "3")
    }

    function test_number_field_untouched_sends_nothing() {
        const f = createTemporaryObject(field_component, test, { value: 3.4 })
        committed_spy.clear(); committed_spy.target = f
        mouseClick(f)
        verify(f.editing)
        test.forceActiveFocus()
        compare(committed_spy.count, 0)
    }

    // Typed text in a value slider's box or a number field: a new value from
    // the host leaves it alone; it is committed once, when typed values are
    // due (before a project command or a change of selection) or when the
    // focus leaves, whichever comes first. A host that gathers typed values
    // itself takes them instead.
    function test_typed_text_waits_for_its_commit_data() {
        return [
            { tag: "slider, focus leaves", widget: "slider", how: "leave", sent: [77] },
            { tag: "slider, values due", widget: "slider", how: "due", sent: [77] },
            { tag: "slider, taken by its host", widget: "slider", how: "take", sent: [] },
            { tag: "field, focus leaves", widget: "field", how: "leave", sent: [77] },
            { tag: "field, values due", widget: "field", how: "due", sent: [77] },
            { tag: "field, taken by its host", widget: "field", how: "take", sent: [] },
        ]
    }
    function test_typed_text_waits_for_its_commit(data) {
        const slider = data.widget === "slider"
        const w = slider ? make_slider({ value: 10 })
                         : createTemporaryObject(field_component, test, { value: 10 })
        committed_spy.clear(); committed_spy.target = w
        if (data.how === "take") w.commit_when_due = false
        const input = findChild(w, slider ? "value_input" : "number_input")
        input.forceActiveFocus()
        input.selectAll()
        type_text("77")
        w.value = 20
        compare(input.text, "77")
        if (data.how === "due") AppState.commit_typed_values()
        if (data.how === "take") {
            compare(w.take_typed(), 77)
            compare(w.take_typed(), undefined)
            AppState.commit_typed_values()
        }
        compare(args(committed_spy), data.how === "leave" ? [] : data.sent)
        test.forceActiveFocus()
        compare(args(committed_spy), data.sent)
        compare(input.text, "20")
        w.value = 30
        compare(input.text, "30")
    }

    // The keys of a slider's box and of a number field (value 40.4, shown
    // "40", whose host takes what is committed): Up and Down step from what
    // is typed, else from the value as the box shows it, and commit at their
    // release the value stepped to, a unit the box shows (40.4 steps to 39); a
    // half above zero steps down to zero, not over it; a step
    // whose key is still down when the box loses the keys commits nothing;
    // Escape drops what is typed; the value shown, typed, is committed; Left
    // and Right at the ends of the text go no further.
    function test_value_box_keys_data() {
        const rows = []
        for (const widget of ["slider", "field"]) {
            rows.push({ tag: widget + ": up over typing", widget: widget, typed: "45", keys: [Qt.Key_Up], sent: [46] },
                      { tag: widget + ": down from the value", widget: widget, typed: "", keys: [Qt.Key_Down], sent: [39] },
                      { tag: widget + ": shift up", widget: widget, typed: "45", keys: [Qt.Key_Up], shift: true, sent: [55] },
                      { tag: widget + ": two steps", widget: widget, typed: "", keys: [Qt.Key_Up, Qt.Key_Up], sent: [41, 42] },
                      { tag: widget + ": up over a fraction typed", widget: widget, typed: "12.4", keys: [Qt.Key_Up], sent: [13] },
                      { tag: widget + ": down over a half", widget: widget, typed: "12.5", keys: [Qt.Key_Down], sent: [12] },
                      { tag: widget + ": down across zero", widget: widget, typed: "0.5", keys: [Qt.Key_Down, Qt.Key_Down],
                        sent: [0, -1] },
                      { tag: widget + ": step left mid-way", widget: widget, typed: "45", keys: [], held: Qt.Key_Up, sent: [] },
                      { tag: widget + ": escape over typing", widget: widget, typed: "77", keys: [Qt.Key_Escape], sent: [] },
                      { tag: widget + ": the rounded value typed", widget: widget, typed: "40", keys: [Qt.Key_Return], sent: [40] },
                      { tag: widget + ": left and right at the ends", widget: widget, typed: "45",
                        keys: [Qt.Key_Right, Qt.Key_Home, Qt.Key_Left], passed: 0, sent: [45] })
        }
        return rows
    }
    function test_value_box_keys(data) {
        const slider = data.widget === "slider"
        const w = slider ? make_slider({ value: 40.4, minimum: -100 }) : createTemporaryObject(field_component, test, { value: 40.4 })
        committed_spy.clear(); committed_spy.target = w
        w.committed.connect((number) => { w.value = number })
        const input = findChild(w, slider ? "value_input" : "number_input")
        compare(input.text, "40")
        let passed = 0
        const outside = Qt.createQmlObject('import QtQuick; Item {}', test)
        test.Keys.onPressed.connect(() => ++passed)
        input.forceActiveFocus()
        if (data.typed !== "") {
            input.selectAll()
            type_text(data.typed)
        }
        const mods = data.shift ? Qt.ShiftModifier : Qt.NoModifier
        for (const k of data.keys) keyClick(k, mods)
        if (data.held) {
            keyPress(data.held)
            outside.forceActiveFocus()
            keyRelease(data.held)
        }
        if (data.passed !== undefined) compare(passed, data.passed)
        test.forceActiveFocus()
        compare(args(committed_spy), data.sent)
        compare(input.text, data.shown !== undefined ? data.shown : data.sent.length ? String(data.sent[data.sent.length - 1]) : "40")
        outside.destroy()
    }

    // A host that stores what its slider commits in a 32-bit float, scaled
    // as the box shows it (a scale in percent, an amount, pixels of a 640 px
    // canvas), as the project does: a half typed, then Up and Down, each
    // press shows one unit on from the one before, on either side of a half.
    function test_steps_over_a_value_stored_in_a_float_data() {
        return [
            { tag: "scale", scale: 100, step: 1, decimals: 0, typed: "99.5", shown: ["100", "101", "102", "101"] },
            { tag: "pixels", scale: 640, step: 1, decimals: 0, typed: "99.5", shown: ["100", "101", "102", "101"] },
            { tag: "amount", scale: 1, step: 0.02, decimals: 2, typed: "0.125", shown: ["0.13", "0.15", "0.17", "0.15"] },
        ]
    }
    function test_steps_over_a_value_stored_in_a_float(data) {
        const w = make_slider({ minimum: -1000, maximum: 1000, step: data.step, decimals: data.decimals, value: 0 })
        w.committed.connect((number) => { w.value = Math.fround(number / data.scale) * data.scale })
        const input = findChild(w, "value_input")
        input.forceActiveFocus()
        input.selectAll()
        type_text(data.typed)
        keyClick(Qt.Key_Return)
        const shown = [input.text]
        for (const k of [Qt.Key_Up, Qt.Key_Up, Qt.Key_Down]) {
            keyClick(k)
            shown.push(input.text)
        }
        compare(shown, data.shown)
    }

    // Position row: fixed cells, the rest shared 1 : 4; commits per axis.
    Component {
        id: position_component
        PositionRow { }
    }
    function test_position_row_layout_data() {
        return [
            { tag: "minimum", width: 382, spacer: 0, strip: 62 },
            { tag: "wider", width: 432, spacer: 10, strip: 102 },
        ]
    }
    function test_position_row_layout(data) {
        const r = createTemporaryObject(position_component, test, { width: data.width })
        compare(r.implicitWidth, 382)
        compare(findChild(r, "position_spacer").width, data.spacer)
        compare(findChild(r, "position_strip").width, data.strip)
        compare(findChild(r, "field_x").x, 106)
        compare(findChild(r, "field_y").x, 208)
    }

    function test_position_row_commits_per_axis() {
        const r = createTemporaryObject(position_component, test, { width: 400, caption: "Anchor", value_x: 1, value_y: 2 })
        const xs = createTemporaryObject(spy_component, test, { target: r, signalName: "x_committed" })
        const ys = createTemporaryObject(spy_component, test, { target: r, signalName: "y_committed" })
        const input = findChild(findChild(r, "field_x"), "number_input")
        input.forceActiveFocus()
        input.selectAll()
        type_text("120")
        keyClick(Qt.Key_Return)
        compare(xs.count, 1)
        compare(xs.signalArguments[0][0], 120)
        compare(ys.count, 0)
    }

    function test_position_row_arrow_moves_playhead() {
        const r = createTemporaryObject(position_component, test,
            { width: 400, keyframe_state: { easing: 0, next_tick: 7200, prev_tick: -1, has_keyframes: true, at_tick: false } })
        mouseClick(findChild(r, "next_keyframe"))
        compare(TimelineState.playhead, 7200)
    }

    Component {
        id: spy_component
        SignalSpy { }
    }
}
