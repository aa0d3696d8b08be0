import QtQuick
import QtTest
import Vantrel
import VantrelTest
import "../fixtures/timeline_end.js" as TimelineEnd

// The timeline's globals at the border: ticks cross as 64-bit integers both
// ways, and the helpers answer for the project the program holds, without
// the markup handing the timeline back.
TestCase {
    id: test
    name: "Timeline"

    function init() { Probe.fresh_globals() }

    function test_ticks_cross_exactly_data() {
        return [
            // 24 fps: 2147483647 = 24 * 89478485 + 7, and 89478485 s is
            // 24855 h 8 min 5 s. Past what 32 bits hold, the timecode names
            // the tick itself.
            { tag: "zero", tick: 0, timecode: "00:00:00:00" },
            { tag: "int maximum", tick: 2147483647, timecode: "24855:08:05:07" },
            { tag: "past 32 bits", tick: 4294967296 + 7, timecode: "49710:16:10:23" },
            { tag: "2^48 + 1", tick: 281474976710657, timecode: "3257812230:26:50:17" },
        ]
    }
    function test_ticks_cross_exactly(data) {
        TimelineState.playhead = data.tick
        compare(TimelineState.playhead, data.tick)
        TimelineState.in_point = data.tick
        compare(TimelineState.in_point, data.tick)
        Probe.apply_project(TimelineEnd.project_ending_at(data.tick))
        compare(Number(TimelineMath.timeline_end_tick().end_tick), data.tick)
        compare(TimelineMath.format_timecode(data.tick, 24, 1, false), data.timecode)
    }

    function test_helpers_without_handlers_answer_their_defaults_data() {
        return [
            { tag: "lane_at", call: () => TimelineSnap.lane_at(10, 0, 0, 0, 10, Kinds.Video, true), field: "lane", value: 0 },
            { tag: "row_index", call: () => ModelLookup.row_index([], ""), field: "clip_id", value: "" },
        ]
    }
    function test_helpers_without_handlers_answer_their_defaults(data) {
        const r = data.call()
        verify(r.hasOwnProperty(data.field), JSON.stringify(r))
        compare(r[data.field], data.value)
    }
}
