import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The transition block: its size and place around the cut, the duration drag
// on its right strip and the remove button.
TestCase {
    id: test
    name: "TransitionItem"
    when: windowShown
    visible: true
    width: 1200
    height: 200

    Component {
        id: item_component
        TransitionItem {}
    }
    Item { id: lane; y: 20; width: 1200; height: 55 }

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function make(duration, label) {
        return createTemporaryObject(item_component, lane, {
            label: label || "Cross Fade", clip_id: "5", at_tick: 100, duration: duration })
    }

    function init() {
        Probe.fresh_globals()
        TimelineState.zoom = 3
        Theme.theme = 2
        Probe.clear()
    }

    function test_block_size_and_place_data() {
        return [
            { tag: "1 tick: the 18-px minimum", duration: 1, width: 18 },
            { tag: "30 ticks", duration: 30, width: 90 },
            { tag: "5 ticks", duration: 5, width: 18 },
            { tag: "7 ticks", duration: 7, width: 21 },
        ]
    }
    function test_block_size_and_place(data) {
        const t = make(data.duration)
        compare(t.width, data.width)
        compare(t.x + t.width / 2, 300)          // centred on the cut at tick 100
        fuzzyCompare(t.height, 34.1, 1e-4)
        fuzzyCompare(t.y, (55 - 34.1) / 2, 1e-4)
        const remove = find(t, "transition_remove")
        compare(remove.x, data.width - 14)
        compare(remove.y, 1)
        compare(remove.width, 13)
        const handle = find(t, "transition_handle")
        compare(handle.x, data.width - 7)
        compare(handle.width, 7)
        compare(find(t, "transition_block").color, Qt.color("#CCC84A8F"))
    }

    function test_block_follows_the_zoom() {
        const t = make(30)
        TimelineState.zoom = 6
        compare(t.width, 180)
        compare(t.x + t.width / 2, 600)
    }

    function test_long_names_are_elided() {
        const t = make(10, "A transition with a very long name indeed")
        const label = find(t, "transition_label")
        compare(label.elide, Text.ElideRight)
        verify(label.truncated)
    }

    // Drags the strip by dx px; the pointer is given in the lane's
    // coordinates, which do not move with the growing block.
    property point press_at
    function drag_handle(t, dx, button) {
        const handle = find(t, "transition_handle_area")
        const b = button || Qt.LeftButton
        press_at = handle.mapToItem(lane, 3, 25)
        mousePress(lane, press_at.x, press_at.y, b)
        mouseMove(lane, press_at.x + dx / 2, press_at.y, -1, b)
        mouseMove(lane, press_at.x + dx, press_at.y, -1, b)
        return handle
    }
    function release_at(dx, button) { mouseRelease(lane, press_at.x + dx, press_at.y, button || Qt.LeftButton) }

    function test_duration_drag_counts_twice_and_commits_once() {
        const t = make(30)
        drag_handle(t, 15)
        verify(t.dragging)
        compare(t.live_duration, 40)
        compare(t.width, 120)                    // grows on both sides of the cut
        compare(t.x + t.width / 2, 300)
        compare(Probe.count("set_transition_duration"), 0)
        release_at(15)
        verify(!t.dragging)
        compare(Probe.calls("set_transition_duration"), [["5", 40]])
        compare(t.width, 120)                    // what was sent, until the snapshot
    }

    // Two drags before the program answers the first: the block keeps what
    // it sent, the second drag starts from it, and a snapshot holding only the
    // first leaves the second standing; the snapshot holding the second (the
    // program's duration, whatever it made of it) takes over.
    function test_the_duration_sent_stands_until_its_snapshot() {
        const t = make(30)
        Probe.command_sent(1)
        drag_handle(t, 15)
        release_at(15)
        compare(t.width, 120)
        Probe.command_sent(2)
        drag_handle(t, 15)
        compare(t.live_duration, 50)
        release_at(15)
        compare(Probe.calls("set_transition_duration"), [["5", 40], ["5", 50]])
        compare(t.width, 150)
        Probe.version_in(1)
        t.duration = 40
        compare(t.width, 150)
        Probe.version_in(2)
        t.duration = 48
        compare(t.width, 144)
        drag_handle(t, 15)
        compare(t.live_duration, 58)
    }

    function test_drag_from_40_by_30_px_gives_60() {
        const t = make(40)
        drag_handle(t, 30)
        compare(t.live_duration, 60)
        release_at(30)
        compare(Probe.calls("set_transition_duration"), [["5", 60]])
    }

    function test_dragging_far_left_never_goes_below_one_tick() {
        const t = make(30)
        drag_handle(t, -500)
        compare(t.live_duration, 1)
        compare(t.width, 18)
        release_at(-500)
        compare(Probe.last("set_transition_duration"), ["5", 1])
    }

    function test_unchanged_duration_sends_nothing() {
        const t = make(30)
        const handle = find(t, "transition_handle_area")
        mousePress(handle, 3, 25)
        mouseRelease(handle, 3, 25)
        drag_handle(t, 12)
        mouseMove(lane, press_at.x, press_at.y, -1, Qt.LeftButton)
        release_at(0)
        compare(Probe.count("set_transition_duration"), 0)
    }

    function test_right_button_on_the_strip_starts_nothing() {
        const t = make(30)
        const handle = find(t, "transition_handle_area")
        mousePress(handle, 3, 25, Qt.RightButton)
        verify(!t.dragging)
        mouseRelease(handle, 3, 25, Qt.RightButton)
        compare(Probe.count("set_transition_duration"), 0)
    }

    function test_a_cancelled_drag_commits_nothing() {
        const t = make(30)
        drag_handle(t, 15)
        compare(t.live_duration, 40)
        // The grab is taken away (as when the item is covered or the window
        // loses the pointer): the drag ends without an edit.
        find(t, "transition_handle_area").visible = false
        verify(!t.dragging)
        compare(Probe.count("set_transition_duration"), 0)
    }

    function test_remove_button_removes_by_the_left_clip() {
        const t = make(30)
        mouseClick(find(t, "transition_remove_area"))
        compare(Probe.calls("remove_transition"), [["5"]])
        // A click on the block elsewhere does nothing.
        mouseClick(find(t, "transition_body"), 20, 20)
        compare(Probe.count("remove_transition"), 1)
        compare(Probe.count("set_transition_duration"), 0)
    }
}
