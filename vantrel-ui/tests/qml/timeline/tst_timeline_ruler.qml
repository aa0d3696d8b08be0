import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The time ruler: seeking by press and drag with snapping, the in/out range,
// the tick rows as the program gives them, and markers (shown where their tick
// is, removed by a right-button press without moving the playhead).
TestCase {
    id: test
    name: "TimelineRuler"
    when: windowShown
    visible: true
    width: 1200
    height: 420

    Component {
        id: panel_component
        TimelinePanel { width: 1200; height: 400 }
    }
    property var panel: null
    property var ruler: null

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        return null
    }
    // Visible items only: mark items wait hidden for later marks.
    function find_all(item, name, out) {
        if (!item || !item.visible) return out
        if (item.objectName === name) out.push(item)
        for (let i = 0; i < item.children.length; ++i) find_all(item.children[i], name, out)
        return out
    }

    // One video track with a clip over ticks 50 .. 200 at 30 fps, and one
    // over 900 .. 1000 that ends the timeline.
    function project(markers) {
        const at_30 = (clip) => Object.assign({ start_rate_num: 30, start_rate_den: 1,
                                                duration_rate_num: 30, duration_rate_den: 1 }, clip)
        return {
            timeline: {
                rate_num: 30, rate_den: 1,
                tracks: [{ id: "1", name: "V1", color: "#FF4A6FA5", kind: 0, enabled: true,
                           locked: false, muted: false, duck_source: false,
                           clips: [at_30({ id: "10", name: "A", start: 50, duration: 150 }),
                                   at_30({ id: "11", name: "B", start: 900, duration: 100 })],
                           transitions: [] }],
                markers: markers || []
            }
        }
    }

    function init() {
        Probe.fresh_globals()
        TimelineState.zoom = 3
        TimelineState.playhead = 0
        TimelineState.in_point = -1
        TimelineState.out_point = -1
        TimelineState.snap_enabled = false
        TimelineInteraction.scroll_x = 0
        TimelineInteraction.scroll_y = 0
        Probe.apply_project(project())
        panel = createTemporaryObject(panel_component, test)
        ruler = find(panel, "timeline_ruler")
        wait(0)
        Probe.clear()
    }

    function test_press_seeks_to_the_tick_under_the_pointer_data() {
        return [
            { tag: "half rounds away from zero", x: 4.5, snap: false, tick: 2 },
            { tag: "below half", x: 4.4, snap: false, tick: 1 },
            { tag: "scrolled: x 0 is tick 100", x: 0, scroll: -300, snap: false, tick: 100 },
            { tag: "near 0 snaps to 0", x: 6, snap: true, tick: 0 },
            { tag: "3 ticks before the clip snaps to its start", x: 141, snap: true, tick: 50 },
            { tag: "3 ticks into the clip snaps to its start", x: 159, snap: true, tick: 50 },
            { tag: "4 ticks before stays", x: 138, snap: true, tick: 46 },
            { tag: "near the clip's end", x: 609, snap: true, tick: 200 },
            { tag: "snapping off", x: 141, snap: false, tick: 47 },
            { tag: "beyond the end stops at the end", x: 1030, scroll: -2000, snap: false, tick: 1000 },
        ]
    }
    function test_press_seeks_to_the_tick_under_the_pointer(data) {
        TimelineState.snap_enabled = data.snap
        if (data.scroll !== undefined) TimelineInteraction.scroll_x = data.scroll
        const before = AppState.interaction_counter
        mousePress(ruler, data.x, 15)
        mouseRelease(ruler, data.x, 15)
        compare(TimelineState.playhead, data.tick)
        compare(AppState.interaction_counter, before + 1)
    }

    function test_left_drag_keeps_seeking_other_buttons_seek_once() {
        mousePress(ruler, 30, 15, Qt.LeftButton)
        compare(TimelineState.playhead, 10)
        mouseMove(ruler, 60, 15, -1, Qt.LeftButton)
        compare(TimelineState.playhead, 20)
        // Outside the ruler the drag still seeks; left of tick 0 gives 0.
        mouseMove(ruler, -40, 15, -1, Qt.LeftButton)
        compare(TimelineState.playhead, 0)
        mouseMove(ruler, 90, 50, -1, Qt.LeftButton)
        compare(TimelineState.playhead, 30)
        mouseRelease(ruler, 90, 50, Qt.LeftButton)
        mouseMove(ruler, 150, 15)
        compare(TimelineState.playhead, 30)

        mousePress(ruler, 120, 15, Qt.RightButton)
        compare(TimelineState.playhead, 40)
        mouseMove(ruler, 180, 15, -1, Qt.RightButton)
        compare(TimelineState.playhead, 40)
        mouseRelease(ruler, 180, 15, Qt.RightButton)
        mouseClick(ruler, 150, 15, Qt.MiddleButton)
        compare(TimelineState.playhead, 50)
    }

    function test_in_out_layers_data() {
        return [
            { tag: "in only", in_point: 10, out_point: -1, band: false, in_mark: true, out_mark: false },
            { tag: "out only", in_point: -1, out_point: 100, band: false, in_mark: false, out_mark: true },
            { tag: "equal", in_point: 10, out_point: 10, band: false, in_mark: true, out_mark: true },
            { tag: "in after out", in_point: 40, out_point: 10, band: false, in_mark: true, out_mark: true },
            { tag: "range", in_point: 10, out_point: 40, band: true, in_mark: true, out_mark: true },
        ]
    }
    function test_in_out_layers(data) {
        TimelineState.in_point = data.in_point
        TimelineState.out_point = data.out_point
        const band = find(ruler, "ruler_range")
        const in_mark = find(ruler, "ruler_in")
        const out_mark = find(ruler, "ruler_out")
        compare(band.visible, data.band)
        compare(in_mark.visible, data.in_mark)
        compare(out_mark.visible, data.out_mark)
        if (data.band) {
            compare(band.x, 30); compare(band.width, 90)
            compare(in_mark.x, 30); compare(out_mark.x, 118); compare(out_mark.width, 2)
            // The band is the highlight at alpha 0.1.
            fuzzyCompare(band.color.a, 0.1, 0.004)
        }
    }

    // At 30 fps and zoom 3 the program puts a label every second (90 px) and
    // a dot every 5 frames (15 px) between them.
    function test_ticks_are_drawn_where_the_program_puts_them() {
        const labels = find_all(ruler, "ruler_tick_label", [])
        const dots = find_all(ruler, "ruler_tick_dot", [])
        verify(labels.length > 2)
        compare(labels[0].text, "00:00")
        // A label is centred on its tick and on the ruler's middle line; a dot
        // is 2 x 2 around the tick on the middle line.
        const second = labels.find(l => l.text === "00:01")
        const p = second.mapToItem(ruler, 0, 0)
        fuzzyCompare(p.x + second.width / 2, 90, 0.01)
        fuzzyCompare(p.y + second.height / 2, 15, 0.01)
        compare(second.font.family, Theme.palette.mono_font_family)
        const dot = dots.find(d => d.mapToItem(ruler, 0, 0).x > 90)
        compare(dot.mapToItem(ruler, 0, 0).x, 104)
        compare(dot.mapToItem(ruler, 0, 0).y, 14)
        compare(dot.width, 2)
        // Scrolling moves the marks with the strip.
        TimelineInteraction.scroll_x = -10
        const after = find_all(ruler, "ruler_tick_label", [])
        const moved = after.find(l => l.text === "00:01")
        fuzzyCompare(moved.mapToItem(ruler, 0, 0).x + moved.width / 2, 80, 0.01)
        // Fewer marks closer in: the items left over are hidden, not destroyed.
        const items = find(ruler, "ruler_ticks").count
        const shown = find_all(ruler, "ruler_tick_dot", []).length
        TimelineState.zoom = 40
        verify(find_all(ruler, "ruler_tick_dot", []).length < shown)
        compare(find(ruler, "ruler_ticks").count, items)
    }

    // The program's scale as drawn: labels at every major step with the dots
    // of the minor steps between them, at several zooms and rates.
    function test_scale_at_zooms_and_rates_data() {
        return [
            { tag: "30 fps, zoom 3: a label each second, 5 dots between",
              rate: [30, 1], zoom: 3, label_gap: 90, dot_gap: 15, labels: ["00:00", "00:01", "00:02"] },
            { tag: "30 fps, zoom 40: labels every 3 frames",
              rate: [30, 1], zoom: 40, label_gap: 120, dot_gap: 40, labels: ["00:00", "3f", "6f"] },
            { tag: "25 fps, zoom 40: labels every 5 frames",
              rate: [25, 1], zoom: 40, label_gap: 200, dot_gap: 40, labels: ["00:00", "5f", "10f"] },
            { tag: "29.97 drop-frame, zoom 40: as 30",
              rate: [30000, 1001], zoom: 40, drop: true, label_gap: 120, dot_gap: 40, labels: ["00:00", "3f", "6f"] },
            { tag: "29.97 drop-frame, zoom 3",
              rate: [30000, 1001], zoom: 3, drop: true, label_gap: 90, dot_gap: 15, labels: ["00:00", "00:01", "00:02"] },
            { tag: "30 fps, zoom 0.05: a label each minute",
              rate: [30, 1], zoom: 0.05, label_gap: 90, dot_gap: 15, labels: ["00:00", "01:00", "02:00"] },
        ]
    }
    function test_scale_at_zooms_and_rates(data) {
        Probe.apply_project({ timeline: { rate_num: data.rate[0], rate_den: data.rate[1],
                                          drop_frame: !!data.drop, tracks: [], markers: [] } })
        TimelineState.zoom = data.zoom
        const at = (item) => Math.round(item.mapToItem(ruler, item.width / 2, 0).x)
        const labels = find_all(ruler, "ruler_tick_label", []).sort((a, b) => at(a) - at(b))
        const dots = find_all(ruler, "ruler_tick_dot", []).sort((a, b) => at(a) - at(b))
        verify(labels.length >= 3)
        for (let i = 0; i < data.labels.length; ++i) {
            compare(labels[i].text, data.labels[i])
            // Labels are centred on their marks, except the start's, which
            // starts at its mark so that none of it lies before the ruler.
            if (i === 0) compare(Math.round(labels[i].mapToItem(ruler, 0, 0).x), 0)
            else compare(at(labels[i]), i * data.label_gap)
        }
        compare(at(dots[0]), data.dot_gap)
        compare(at(dots[1]) - at(dots[0]), data.dot_gap)
        // The marks cover the ruler and stop a margin past its right edge.
        const last = Math.max(at(labels[labels.length - 1]), at(dots[dots.length - 1]))
        verify(last >= ruler.width)
        verify(last <= ruler.width + 60 + data.dot_gap + data.label_gap)
    }

    function test_markers_follow_the_mapping_and_show_their_names() {
        Probe.apply_project(project([
            { id: "7", name: "Intro", color: "#FFF55A5A", tick: 100 },
            { id: "8", name: "", color: "#FF4A9EF5", tick: 200 },
        ]))
        let markers = find_all(ruler, "ruler_marker", [])
        compare(markers.length, 2)
        const at = (m) => m.mapToItem(ruler, 0, 0).x
        compare(at(markers[0]), 300)
        compare(at(markers[1]), 600)
        const label = find(markers[0], "marker_label")
        verify(label.visible)
        compare(label.text, "Intro")
        compare(label.color, Qt.color("#FFF55A5A"))
        verify(!find(markers[1], "marker_label").visible)
        const flag = find(markers[1], "marker_flag")
        compare(flag.color, Qt.color("#FF4A9EF5"))
        compare(flag.x, -3); compare(flag.y, 2); compare(flag.width, 6); compare(flag.height, 10)
        TimelineInteraction.scroll_x = -300
        compare(at(markers[0]), 0)
        TimelineState.zoom = 6
        compare(at(markers[0]), 300)
    }

    function test_right_press_on_a_marker_removes_it_without_seeking() {
        Probe.apply_project(project([{ id: "7", name: "Intro", color: "#FFF55A5A", tick: 100 }]))
        TimelineState.playhead = 20
        const before = AppState.interaction_counter
        mouseClick(ruler, 306, 15, Qt.RightButton)   // 6 px right of the marker
        compare(Probe.count("remove_marker"), 1)
        compare(Probe.last("remove_marker")[0], "7")
        compare(TimelineState.playhead, 20)
        compare(AppState.interaction_counter, before + 1)
        // 9 px away is outside the marker: the ruler seeks instead.
        mouseClick(ruler, 309, 15, Qt.RightButton)
        compare(Probe.count("remove_marker"), 1)
        compare(TimelineState.playhead, 103)
        // A left press over the marker seeks.
        mouseClick(ruler, 300, 15, Qt.LeftButton)
        compare(TimelineState.playhead, 100)
        compare(Probe.count("remove_marker"), 1)
        // The marker stays until the program's next snapshot drops it.
        compare(find_all(ruler, "ruler_marker", []).length, 1)
        Probe.apply_project(project([]))
        compare(find_all(ruler, "ruler_marker", []).length, 0)
    }

    function test_marker_without_id_removes_nothing() {
        Probe.apply_project(project([{ id: "", name: "", color: "#FF6FD85E", tick: 10 }]))
        const before = AppState.interaction_counter
        mouseClick(ruler, 30, 15, Qt.RightButton)
        compare(Probe.count("remove_marker"), 0)
        compare(AppState.interaction_counter, before + 1)
    }

    function test_marker_button_adds_at_the_playhead_and_the_snapshot_shows_it() {
        TimelineState.playhead = 45
        mouseClick(find(panel, "toolbar_marker"))
        compare(Probe.count("add_marker"), 1)
        compare(Probe.last("add_marker"), ["", 45, ""])
        Probe.apply_project(project([{ id: "3", name: "", color: "#FF00E5C7", tick: 45 }]))
        const markers = find_all(ruler, "ruler_marker", [])
        compare(markers.length, 1)
        compare(markers[0].mapToItem(ruler, 0, 0).x, 135)
    }

    function test_playhead_follows_the_mapping() {
        TimelineState.playhead = 100
        TimelineInteraction.scroll_x = -60
        compare(find(ruler, "ruler_playhead").x, 240)
        compare(find(ruler, "ruler_playhead_handle").x, 235.5)
        compare(find(ruler, "ruler_playhead_tip").x, 235.5)
        compare(find(ruler, "ruler_playhead_tip").y, 12)
    }
}
