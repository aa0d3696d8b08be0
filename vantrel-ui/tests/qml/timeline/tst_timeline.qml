import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The timeline's globals at the border: ticks cross as 64-bit integers both
// ways, and the helpers answer for the project the program holds, without
// the markup handing the timeline back.
TestCase {
    id: test
    name: "Timeline"

    function init() { Probe.fresh_globals() }

    function test_ticks_cross_exactly_data() {
        return [
            { tag: "zero", tick: 0 },
            { tag: "int maximum", tick: 2147483647 },
            { tag: "past 32 bits", tick: 4294967296 + 7 },
            { tag: "2^48 + 1", tick: 281474976710657 },
        ]
    }
    function test_ticks_cross_exactly(data) {
        TimelineState.playhead = data.tick
        compare(TimelineState.playhead, data.tick)
        TimelineState.in_point = data.tick
        compare(TimelineState.in_point, data.tick)
        Probe.end_tick = data.tick
        compare(Number(TimelineMath.timeline_end_tick().end_tick), data.tick)
        compare(TimelineMath.format_timecode(data.tick, 24, 1, false), String(data.tick))
    }

    function test_helpers_without_handlers_answer_their_defaults_data() {
        return [
            { tag: "lane_at", call: () => TimelineSnap.lane_at(10, 0, 0, 0, 10, false, true), field: "lane", value: 0 },
            { tag: "row_index", call: () => ModelLookup.row_index([], ""), field: "clip_id", value: "" },
        ]
    }
    function test_helpers_without_handlers_answer_their_defaults(data) {
        const r = data.call()
        verify(r.hasOwnProperty(data.field), JSON.stringify(r))
        compare(r[data.field], data.value)
    }
}
