import QtQuick
import QtTest
import Vantrel
import VantrelTest
import "../fixtures/timeline_end.js" as TimelineEnd

// The editor actions and the playback timer that follows a running playback.
TestCase {
    id: test
    name: "Playback"
    when: windowShown
    visible: true
    width: 1000
    height: 1000

    Component {
        id: content_component
        MainContent { width: 1000; height: 1000 }
    }
    property var content: null

    function init() {
        Probe.fresh_globals()
        AppState.show_home = false
        TimelineInteraction.lanes_width = 600
        Probe.apply_project(TimelineEnd.project_ending_at(300))
        content = createTemporaryObject(content_component, test)
        wait(0)
        Probe.clear()
    }
    function cleanup() { TimelineState.playing = false }

    function test_empty_timeline_ignores_transport_but_pause_still_stops() {
        Probe.apply_project(TimelineEnd.project_ending_at(0))
        EditorActions.toggle_play()
        EditorActions.shuttle_forward()
        EditorActions.shuttle_reverse()
        verify(!TimelineState.playing)
        compare(Probe.count("play"), 0)
        TimelineState.playing = true
        EditorActions.pause()
        verify(!TimelineState.playing)
        compare(Probe.count("pause"), 1)
    }

    function test_shuttle_speeds_data() {
        return [
            { tag: "L from pause", steps: ["L"], speed: 1 },
            { tag: "L four times", steps: ["L", "L", "L", "L"], speed: 8 },
            { tag: "L five times stays at 8", steps: ["L", "L", "L", "L", "L"], speed: 8 },
            { tag: "J after forward", steps: ["L", "L", "J"], speed: -1 },
            { tag: "J three times", steps: ["J", "J", "J"], speed: -4 },
            { tag: "L after reverse", steps: ["J", "J", "L"], speed: 1 },
        ]
    }
    function test_shuttle_speeds(data) {
        TimelineState.playhead = 100
        for (const s of data.steps) {
            if (s === "L") EditorActions.shuttle_forward()
            else EditorActions.shuttle_reverse()
        }
        compare(TimelineState.play_speed, data.speed)
        compare(TimelineState.play_speed_divisor, 1)
        verify(TimelineState.playing)
    }

    function test_marks_data() {
        return [
            { tag: "O at tick 0 does nothing", in_p: -1, out_p: -1, at: 0, action: "out", expect_in: -1, expect_out: -1 },
            { tag: "I at the out point clears it", in_p: -1, out_p: 50, at: 50, action: "in", expect_in: 50, expect_out: -1 },
            { tag: "I before the out point keeps it", in_p: -1, out_p: 50, at: 20, action: "in", expect_in: 20, expect_out: 50 },
            { tag: "O at the in point clears it", in_p: 30, out_p: -1, at: 30, action: "out", expect_in: -1, expect_out: 30 },
            { tag: "O after the in point keeps it", in_p: 30, out_p: -1, at: 80, action: "out", expect_in: 30, expect_out: 80 },
        ]
    }
    function test_marks(data) {
        TimelineState.in_point = data.in_p
        TimelineState.out_point = data.out_p
        TimelineState.playhead = data.at
        if (data.action === "in") EditorActions.mark_in()
        else EditorActions.mark_out()
        compare(TimelineState.in_point, data.expect_in)
        compare(TimelineState.out_point, data.expect_out)
    }

    function test_play_starts_from_the_range_start_when_outside() {
        TimelineState.in_point = 30
        TimelineState.out_point = 10  // no range: start is 0
        TimelineState.playhead = 300
        EditorActions.toggle_play()
        compare(TimelineState.playhead, 0)
        EditorActions.pause()
        TimelineState.in_point = 40
        TimelineState.out_point = 90
        TimelineState.playhead = 95
        EditorActions.toggle_play()
        compare(TimelineState.playhead, 40)
        compare(Probe.last("play"), [40, 1, 1])
    }

    function test_split_needs_the_playhead_strictly_inside_the_clip_data() {
        return [
            { tag: "on the start", at: 10, splits: false },
            { tag: "inside", at: 11, splits: true },
            { tag: "on the end", at: 30, splits: false },
        ]
    }
    function test_split_needs_the_playhead_strictly_inside_the_clip(data) {
        Probe.apply_project({ timeline: { tracks: [{ id: "1", kind: 0, clips: [{ id: "4", start: 10, duration: 20 }] }] } })
        TimelineState.selected_clip = "4"
        TimelineState.playhead = data.at
        EditorActions.split_at_playhead()
        compare(Probe.count("split_clip"), data.splits ? 1 : 0)
    }

    function test_zoom_keeps_the_anchor_and_its_limits() {
        // A timeline far wider than the lanes, so that the panel's scroll
        // bounds leave every offset below alone.
        Probe.apply_project(TimelineEnd.project_ending_at(1000000))
        const lanes = TimelineInteraction.lanes_width
        TimelineState.playhead = 100  // at x 300, inside the lanes
        EditorActions.zoom_keeping_focus(6)
        compare(TimelineState.zoom, 6)
        compare(TimelineInteraction.scroll_x, -300)  // the playhead stays at x 300
        EditorActions.set_zoom(1000, 0)
        compare(TimelineState.zoom, 40)
        EditorActions.set_zoom(0.001, 0)
        compare(TimelineState.zoom, 0.05)
        // Playhead off screen: the viewport centre stays.
        TimelineState.zoom = 2
        TimelineInteraction.scroll_x = -1000
        TimelineState.playhead = 0
        EditorActions.zoom_keeping_focus(4)
        // centre tick (lanes / 2 + 1000) / 2 → scroll -1000 + centre * (2 - 4)
        const centre = (lanes / 2 + 1000) / 2
        compare(TimelineInteraction.scroll_x, -1000 + centre * (2 - 4))
        // The content never starts right of the left edge.
        TimelineInteraction.scroll_x = 0
        EditorActions.set_zoom(1, 100)
        compare(TimelineInteraction.scroll_x, 0)
    }

    function test_timer_follows_the_clock() {
        Probe.clock_tick = 120
        EditorActions.toggle_play()
        tryCompare(TimelineState, "playhead", 120)
        compare(EditorActions.next_tick, 120)
        const q = Probe.last("current_tick")
        compare(q[3], 24)  // the timeline rate of the project
        compare(q[5], 1)
    }

    // The clock's milliseconds reach the playhead query whole: a play that
    // began 24.8 days into the program (past 2^31 ms) keeps advancing.
    function test_clock_milliseconds_past_thirty_two_bits_pass_whole() {
        Probe.clock_tick = 10
        EditorActions.toggle_play()
        tryVerify(() => Probe.count("current_tick") > 0)
        const started = Probe.last("current_tick")
        compare(started[1], EditorActions.play_start_ms)
        verify(started[2] >= started[1])
        const late = 2147483648 + 5000
        EditorActions.play_start_ms = late
        const queries = Probe.count("current_tick")
        tryVerify(() => Probe.count("current_tick") > queries)
        compare(Probe.last("current_tick")[1], late)
    }

    function test_seek_while_playing_restarts_from_the_new_position() {
        Probe.clock_tick = 50
        EditorActions.toggle_play()
        tryCompare(TimelineState, "playhead", 50)
        const plays = Probe.count("play")
        TimelineState.playhead = 200
        tryVerify(() => Probe.count("play") > plays)
        compare(Probe.last("play")[0], 200)
        compare(EditorActions.play_start_tick, 200)
    }

    // playback_ended fires once per end.
    function test_forward_end_stops_once_on_the_range_end() {
        Probe.clock_tick = 1000
        EditorActions.toggle_play()
        tryCompare(TimelineState, "playing", false)
        compare(TimelineState.playhead, 300)
        wait(50)
        compare(Probe.count("playback_ended"), 1)
        compare(TimelineState.playhead, 300)
    }

    function test_backward_end_stops_on_the_range_start() {
        TimelineState.in_point = 20
        TimelineState.out_point = 200
        TimelineState.playhead = 150
        Probe.clock_tick = 5
        EditorActions.shuttle_reverse()
        tryCompare(TimelineState, "playing", false)
        compare(TimelineState.playhead, 20)
        wait(50)
        compare(Probe.count("playback_ended"), 1)
    }

    function test_loop_continues_from_the_range_start() {
        TimelineState.loop_enabled = true
        TimelineState.in_point = 40
        TimelineState.out_point = 90
        TimelineState.playhead = 50
        Probe.clock_tick = 95
        EditorActions.toggle_play()
        tryVerify(() => Probe.count("play") >= 2)
        compare(Probe.calls("play")[1][0], 40)
        compare(Probe.count("playback_ended"), 0)
        verify(TimelineState.playing)
    }

    function test_loop_without_a_usable_range_stops() {
        TimelineState.loop_enabled = true
        Probe.clock_tick = 100
        EditorActions.toggle_play()
        tryCompare(TimelineState, "playhead", 100)
        Probe.apply_project(TimelineEnd.project_ending_at(0))  // the timeline emptied while playing: no range to loop in
        tryCompare(TimelineState, "playing", false)
        compare(TimelineState.playhead, 0)
        compare(Probe.count("playback_ended"), 1)
    }

    function test_pausing_stops_the_timer() {
        Probe.clock_tick = 60
        EditorActions.toggle_play()
        tryCompare(TimelineState, "playhead", 60)
        EditorActions.pause()
        const queries = Probe.count("current_tick")
        Probe.clock_tick = 70
        wait(50)
        compare(Probe.count("current_tick"), queries)
        compare(TimelineState.playhead, 60)
    }

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        return null
    }

    function test_player_letterboxes_and_seeks() {
        AppState.preview_expanded = true
        const shell = find(content, "editor_shell")
        verify(shell)
        const frame = find(shell, "player_frame")
        compare(frame.width, 1000)
        compare(frame.height, 562.5)
        compare(frame.y, 218.75)
        const bar = find(shell, "player_control_bar")
        compare(bar.x, 210)
        compare(bar.y, 1000 - 45 - 65)
        // The slider follows the playhead; a user seek moves the playhead.
        TimelineState.playhead = 150
        const slider = find(shell, "player_seek_slider")
        compare(slider.value, 50)
        slider.value = 1
        slider.moved()
        compare(TimelineState.playhead, 3)
        mouseClick(find(shell, "player_exit_button"))
        verify(!AppState.preview_expanded)
    }

    // On a timeline of 2^33 ticks the player's slider seeks past 2^31.
    function test_player_seeks_a_long_timeline() {
        const end = 8589934592
        Probe.apply_project(TimelineEnd.project_ending_at(end))
        AppState.preview_expanded = true
        const shell = find(content, "editor_shell")
        const slider = find(shell, "player_seek_slider")
        slider.value = 50
        slider.moved()
        compare(TimelineState.playhead, end / 2)
        slider.value = 100
        slider.moved()
        compare(TimelineState.playhead, end)
        TimelineState.playhead = end * 3 / 4
        compare(slider.value, 75)
    }

    function test_player_bar_hides_after_idle_ticks() {
        AppState.preview_expanded = true
        const shell = find(content, "editor_shell")
        verify(shell.controls_visible)
        tryCompare(shell, "controls_visible", false, 4000)
        // While hidden, a press only brings the bar back.
        mouseClick(shell, 240, 1000 - 65 - 22)
        verify(shell.controls_visible)
        verify(!TimelineState.playing)
    }
}
