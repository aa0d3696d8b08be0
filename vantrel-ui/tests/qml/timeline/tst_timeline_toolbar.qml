import QtQuick
import QtTest
import Vantrel
import VantrelTest
import "../fixtures/timeline_end.js" as TimelineEnd

// The timeline toolbar: which buttons can act, what each click sends, the
// toggles, the zoom slider and its buttons (zoom kept within 0.05 .. 40), Fit
// and the timecode readout, and where the row puts its items.
TestCase {
    id: test
    name: "TimelineToolbar"
    when: windowShown
    visible: true
    width: 1200
    height: 420

    Component {
        id: panel_component
        TimelinePanel { width: 1200; height: 400 }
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
    function button(name) { return find(panel, "toolbar_" + name) }
    function click(name) { mouseClick(button(name)) }
    // Clip 10 over ticks 10 .. 30, linked to the sound clip 12 when `linked`;
    // the timeline ends with clip 11 at 2700, 90 s at 30 fps.
    function project(linked) {
        const at_30 = (clip) => Object.assign({ start_rate_num: 30, start_rate_den: 1,
                                                duration_rate_num: 30, duration_rate_den: 1 }, clip)
        return {
            timeline: {
                rate_num: 30, rate_den: 1,
                tracks: [{ id: "1", name: "V1", color: "#FF4A6FA5", kind: 0,
                           clips: [at_30({ id: "10", name: "A", start: 10, duration: 20, link_id: linked ? "g" : "" }),
                                   at_30({ id: "11", name: "B", start: 100, duration: 2600 })],
                           transitions: [] },
                         { id: "2", name: "A1", color: "#FFC99846", kind: 1,
                           clips: [at_30({ id: "12", name: "A", start: 10, duration: 20, link_id: linked ? "g" : "" })],
                           transitions: [] }],
                markers: []
            }
        }
    }

    function init() {
        Probe.fresh_globals()
        Session.can_undo = false
        Session.can_redo = false
        TimelineState.zoom = 3
        TimelineState.playhead = 0
        TimelineState.loop_enabled = false
        TimelineState.magnet_enabled = true
        TimelineState.snap_enabled = true
        TimelineState.linkage_enabled = true
        TimelineState.selected_clip = ""
        TimelineState.selected_track = ""
        TimelineState.selected_clips = []
        TimelineInteraction.scroll_x = 0
        Probe.apply_project(project())
        panel = createTemporaryObject(panel_component, test)
        wait(0)
        Probe.clear()
    }

    function test_buttons_that_cannot_act_are_dimmed_and_send_nothing() {
        for (const name of ["undo", "redo", "split", "delete", "unlink"]) {
            const b = button(name)
            verify(!b.enabled, name)
            compare(b.opacity, 0.35, name)
            mouseClick(b)
        }
        compare(Probe.count("undo"), 0)
        compare(Probe.count("redo"), 0)
        compare(Probe.count("split_clip"), 0)
        compare(Probe.count("delete_clips"), 0)
        compare(Probe.count("unlink_clips"), 0)
        for (const name of ["marker", "loop", "magnet", "snap", "link", "fit", "zoom_out", "zoom_in"]) {
            verify(button(name).enabled, name)
            compare(button(name).opacity, 1, name)
        }
    }

    function test_history_buttons_follow_the_session() {
        Session.can_undo = true
        mouseClick(button("undo"))
        compare(Probe.count("undo"), 1)
        Session.can_redo = true
        mouseClick(button("redo"))
        compare(Probe.count("redo"), 1)
    }

    function test_split_only_strictly_inside_the_selected_clip_data() {
        return [
            { tag: "on the start", at: 10, enabled: false },
            { tag: "one tick in", at: 11, enabled: true },
            { tag: "one before the end", at: 29, enabled: true },
            { tag: "on the end", at: 30, enabled: false },
        ]
    }
    function test_split_only_strictly_inside_the_selected_clip(data) {
        TimelineState.selected_track = "1"
        TimelineState.selected_clip = "10"
        TimelineState.playhead = data.at
        compare(button("split").enabled, data.enabled)
        mouseClick(button("split"))
        compare(Probe.count("split_clip"), data.enabled ? 1 : 0)
        if (data.enabled) compare(Probe.last("split_clip"), ["10", data.at])
    }

    // The selection goes with the clips, once a version without them comes
    // in: a Delete the program refuses leaves both. Clicked again before
    // then, Delete asks nothing more.
    function test_delete_sends_the_selection_and_keeps_it_until_the_clips_go() {
        TimelineState.selected_clips = ["10", "11"]
        TimelineState.selected_track = "1"
        TimelineState.selected_clip = "10"
        verify(button("delete").enabled)
        mouseClick(button("delete"))
        compare(Probe.count("delete_clips"), 1)
        compare(Probe.last("delete_clips")[0], ["10", "11"])
        compare(TimelineState.selected_clip, "10")
        compare(TimelineState.selected_clips.length, 2)
        mouseClick(button("delete"))
        compare(Probe.count("delete_clips"), 1)
        TimelineState.selected_clips = ["11"]
        TimelineState.selected_clip = "11"
        mouseClick(button("delete"))
        compare(Probe.count("delete_clips"), 2)
        compare(Probe.last("delete_clips")[0], ["11"])
    }

    function test_unlink_when_the_selection_holds_links() {
        TimelineState.selected_clips = ["10"]
        TimelineState.selected_clip = "10"
        verify(!button("unlink").enabled)
        Probe.apply_project(project(true))   // the answer is read again with the snapshot
        verify(button("unlink").enabled)
        mouseClick(button("unlink"))
        compare(Probe.count("unlink_clips"), 1)
        compare(Probe.last("unlink_clips")[0], ["10"])
        compare(TimelineState.selected_clip, "10")
    }

    function test_toggles_flip_their_mode_and_tell_the_program_only_of_links_and_magnet() {
        click("link")
        click("link")
        compare(Probe.calls("set_linkage"), [[false], [true]])
        verify(TimelineState.linkage_enabled)
        click("magnet")
        verify(!TimelineState.magnet_enabled)
        compare(Probe.calls("set_magnet"), [[false]])
        click("snap")
        verify(!TimelineState.snap_enabled)
        click("loop")
        verify(TimelineState.loop_enabled)
        compare(Probe.count("set_linkage") + Probe.count("set_magnet"), 3)
    }

    function test_toggle_looks_follow_their_flag() {
        const snap = button("snap")
        const frame = find(snap, "frame")
        const caption = find(snap, "caption")
        compare(frame.border.width, 1)
        compare(caption.color, Theme.palette.highlight)
        fuzzyCompare(frame.color.a, 0.2, 0.004)
        TimelineState.snap_enabled = false   // e.g. from a shortcut
        compare(frame.border.width, 0)
        compare(caption.color, Theme.palette.text_primary)
        compare(frame.color, Qt.color("#00000000"))
        Theme.theme = 0
        TimelineState.snap_enabled = true
        compare(caption.color, Qt.color("#FF00E5C7"))
        Theme.theme = 2
    }

    function test_zoom_buttons_step_the_slider_data() {
        return [
            { tag: "in from the default", zoom: 3, step: "zoom_in", expect: 5.12116 },
            { tag: "out from the default", zoom: 3, step: "zoom_out", expect: 1.75741 },
            { tag: "out to the lower limit", zoom: 0.05 * Math.pow(800, 0.03), step: "zoom_out", expect: 0.05 },
            { tag: "out stays at the lower limit", zoom: 0.05, step: "zoom_out", expect: 0.05 },
            { tag: "in to the upper limit", zoom: 0.05 * Math.pow(800, 0.95), step: "zoom_in", expect: 40 },
            { tag: "in stays at the upper limit", zoom: 40, step: "zoom_in", expect: 40 },
        ]
    }
    function test_zoom_buttons_step_the_slider(data) {
        TimelineState.zoom = data.zoom
        click(data.step)
        fuzzyCompare(TimelineState.zoom, data.expect, 1e-4)
        const slider = find(panel, "toolbar_zoom_slider")
        fuzzyCompare(slider.value, Math.log(TimelineState.zoom / 0.05) / Math.log(800) * 100, 1e-3)
    }

    function test_slider_shows_the_zoom_whoever_sets_it() {
        const slider = find(panel, "toolbar_zoom_slider")
        fuzzyCompare(slider.value, 61.2503, 1e-3)
        TimelineState.zoom = 40
        fuzzyCompare(slider.value, 100, 1e-3)
        TimelineState.zoom = 0.05
        fuzzyCompare(slider.value, 0, 1e-3)
    }

    // Assistive technology reads the zoom slider's position, range and step
    // (a hundredth of the range), and each action zooms as a drag does, about
    // the visible playhead: increment, decrement and a set value, clamped;
    // what is not a number changes nothing.
    function test_zoom_slider_accessibility() {
        const slider = find(panel, "toolbar_zoom_slider")
        const zoom_at = (p) => 0.05 * Math.pow(800, p / 100)
        TimelineState.playhead = 100                    // x 300
        let node = Probe.accessible_value(slider)
        fuzzyCompare(Number(node.value), 61.2503, 1e-3)
        compare(Number(node.minimum), 0)
        compare(Number(node.maximum), 100)
        compare(Number(node.step), 1)
        compare(find(slider, "zoom_access").Accessible.role, Accessible.Slider)
        verify(Probe.accessible_action(slider, "increase"))
        fuzzyCompare(TimelineState.zoom, zoom_at(62.2503), 1e-4)
        fuzzyCompare(TimelineState.playhead * TimelineState.zoom + TimelineInteraction.scroll_x, 300, 0.01)
        verify(Probe.accessible_action(slider, "decrease"))
        verify(Probe.accessible_action(slider, "decrease"))
        fuzzyCompare(TimelineState.zoom, zoom_at(60.2503), 1e-4)
        Probe.accessible_set_value(slider, "20")
        fuzzyCompare(TimelineState.zoom, zoom_at(20), 1e-4)
        fuzzyCompare(slider.value, 20, 1e-3)
        fuzzyCompare(Number(Probe.accessible_value(slider).value), 20, 1e-3)
        Probe.accessible_set_value(slider, 150)
        fuzzyCompare(TimelineState.zoom, 40, 1e-4)
        for (const junk of ["twelve", "nan", "inf"]) Probe.accessible_set_value(slider, junk)
        fuzzyCompare(TimelineState.zoom, 40, 1e-4)
        verify(Probe.accessible_action(slider, "increase"))     // at the top it stays there
        fuzzyCompare(TimelineState.zoom, 40, 1e-4)
        // The node keeps showing the zoom, whoever sets it.
        TimelineState.zoom = 3
        fuzzyCompare(Number(Probe.accessible_value(slider).value), 61.2503, 1e-3)
    }

    function test_zoom_about_the_visible_playhead() {
        TimelineState.playhead = 100                    // x 300
        click("zoom_in")
        fuzzyCompare(TimelineState.playhead * TimelineState.zoom + TimelineInteraction.scroll_x, 300, 0.01)
    }

    function test_fit_shows_the_whole_timeline_from_its_start() {
        TimelineState.zoom = 40
        TimelineInteraction.scroll_x = -20000
        click("fit")
        const w = TimelineInteraction.lanes_width
        fuzzyCompare(TimelineState.zoom, w / (2700 * 1.05), 1e-4)
        compare(TimelineInteraction.scroll_x, 0)
        // The last clip's end is inside the view.
        verify(2700 * TimelineState.zoom + TimelineInteraction.scroll_x <= w)
        verify(2700 * TimelineState.zoom + TimelineInteraction.scroll_x > 0.9 * w)
    }

    function test_fit_on_an_empty_timeline_resets_the_zoom() {
        Probe.apply_project(TimelineEnd.project_ending_at(0, 30))
        TimelineState.zoom = 12
        click("fit")
        compare(TimelineState.zoom, 3)
    }

    function test_timecode_readout_shows_playhead_and_end() {
        TimelineState.playhead = 132
        // 30 fps: tick 132 is 4 s and 12 frames, the end at 2700 is 90 s.
        compare(find(panel, "toolbar_timecode").text, "00:00:04:12 / 00:01:30:00")
        compare(find(panel, "toolbar_timecode").font.family, Theme.palette.mono_font_family)
    }

    function test_row_places_every_item() {
        const undo = button("undo")
        const redo = button("redo")
        const split = button("split")
        const p = undo.mapToItem(find(panel, "timeline_toolbar"), 0, 0)
        compare(p.x, 10)
        compare(p.y, 8)
        compare(undo.height, 24)
        const caption = find(undo, "caption")
        compare(undo.width, Math.ceil(caption.implicitWidth) + 16)
        compare(redo.x - (undo.x + undo.width), 4)
        compare(split.x - (redo.x + redo.width), 16)
        const plus = button("zoom_in")
        const bar = find(panel, "timeline_toolbar")
        compare(plus.mapToItem(bar, 0, 0).x + plus.width, bar.width - 10)
        compare(find(panel, "toolbar_zoom_slider").width, 110)
        compare(button("zoom_out").text, "\u2212")
        const divider = find(panel, "toolbar_divider")
        compare(divider.y, 39)
        compare(divider.height, 1)
        compare(divider.width, bar.width)
        // A wider bar widens only the timecode box.
        const loop_x = button("loop").mapToItem(bar, 0, 0).x
        const delete_x = button("delete").mapToItem(bar, 0, 0).x
        panel.width = 1300
        wait(0)
        compare(button("loop").mapToItem(bar, 0, 0).x, loop_x + 100)
        compare(button("delete").mapToItem(bar, 0, 0).x, delete_x)
    }
}
