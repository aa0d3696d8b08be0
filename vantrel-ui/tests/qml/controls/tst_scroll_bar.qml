import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The shared overlay scroll bar on a 100 × 200 view: thumb size and place,
// press on the track, drag, hover widening and colours, and the fade that
// follows scrolling and content size changes.
TestCase {
    id: test
    name: "ScrollBar"
    when: windowShown
    visible: true
    width: 400
    height: 400

    Component {
        id: view_component
        Item {
            width: 100
            height: 200
            property alias flick: flick
            property alias bar: bar
            property alias hbar: hbar
            Flickable {
                id: flick
                anchors.fill: parent
                contentWidth: 100
                contentHeight: 800
                boundsBehavior: Flickable.StopAtBounds
            }
            FadingScrollBar { id: bar; flickable: flick }
            FadingScrollBar { id: hbar; flickable: flick; horizontal: true }
        }
    }

    property var view: null

    function init() {
        Probe.fresh_globals()
        view = createTemporaryObject(view_component, test)
        waitForRendering(view)
    }

    function thumb(b) { return findChild(b || view.bar, "scroll_thumb") }

    function test_thumb_length_and_travel_data() {
        return [
            // 200 of 800 shown on a 200 track: a quarter of it.
            { tag: "proportional", content: 800, track: 200, length: 50 },
            // 200 of 100,000: the shortest thumb.
            { tag: "shortest thumb", content: 100000, track: 200, length: 24 },
            // A track shorter than the shortest thumb: the thumb fills it.
            { tag: "track shorter than the shortest thumb", content: 800, track: 20, length: 20 },
            // Nothing to scroll: the thumb fills the track.
            { tag: "content fits", content: 150, track: 200, length: 200 },
        ]
    }
    function test_thumb_length_and_travel(data) {
        view.flick.contentHeight = data.content
        view.bar.height = data.track
        compare(view.bar.thumb_length, data.length)
        compare(thumb().height, data.length)
        compare(view.bar.travel, data.track - data.length)
    }

    function test_thumb_follows_the_offset_to_both_ends() {
        compare(thumb().y, 0)
        view.flick.contentY = 300          // half of the 600 there is to scroll
        compare(thumb().y, 75)             // half of the 150 travel
        view.flick.contentY = 600
        compare(thumb().y + thumb().height, view.bar.height)
    }

    function test_existence_follows_overflow_or_engagement() {
        verify(view.bar.visible)
        verify(!view.hbar.visible)         // content exactly as wide as the view
        view.flick.contentHeight = 200
        verify(!view.bar.visible)
    }

    function test_press_on_the_track_centres_the_thumb_on_the_pointer() {
        // Thumb 50 long, travel 150, 600 to scroll: a press at 125 puts the
        // thumb's centre there, that is the thumb at 100 and the content at 400.
        mousePress(view.bar, 5, 125)
        compare(view.flick.contentY, 400)
        compare(thumb().y, 100)
        // A drag goes on from the jumped-to place: 15 px of thumb is 60 px of content.
        mouseMove(view.bar, 5, 140)
        compare(view.flick.contentY, 460)
        mouseRelease(view.bar, 5, 140)
        compare(view.flick.contentY, 460)
    }

    function test_press_near_an_end_stops_at_the_end() {
        mousePress(view.bar, 5, 199)
        compare(view.flick.contentY, 600)
        mouseRelease(view.bar, 5, 199)
        view.flick.contentY = 300
        mousePress(view.bar, 5, 1)
        compare(view.flick.contentY, 0)
        mouseRelease(view.bar, 5, 1)
    }

    function test_press_on_the_thumb_only_starts_a_drag() {
        view.flick.contentY = 300           // thumb at 75..125
        mousePress(view.bar, 5, 100)
        compare(view.flick.contentY, 300)
        mouseMove(view.bar, 5, 400)         // far past the end: limited
        compare(view.flick.contentY, 600)
        mouseMove(view.bar, 5, -400)
        compare(view.flick.contentY, 0)
        mouseRelease(view.bar, 5, -400)
    }

    function test_other_buttons_and_nothing_to_scroll_do_nothing() {
        mousePress(view.bar, 5, 150, Qt.RightButton)
        compare(view.flick.contentY, 0)
        mouseRelease(view.bar, 5, 150, Qt.RightButton)
        // Content that fits: a bar held present by the pointer never scrolls.
        view.flick.contentHeight = 200
        view.bar.visible = true
        mousePress(view.bar, 5, 150)
        mouseMove(view.bar, 5, 190)
        compare(view.flick.contentY, 0)
        mouseRelease(view.bar, 5, 190)
    }

    function test_thumb_widens_while_the_pointer_is_on_the_bar() {
        compare(thumb().x, 2)
        compare(thumb().width, 6)
        mouseMove(view.bar, 5, 150)        // on the track, below the thumb
        tryCompare(thumb(), "width", 8)
        compare(thumb().x, 1)
        // Not on the thumb: the thumb keeps its rest colour.
        compare(String(thumb().color), String(Theme.palette.scrollbar_thumb))
        mouseMove(view.bar, 5, 20)         // on the thumb
        tryCompare(thumb(), "color", Theme.palette.scrollbar_thumb_hover)
        mousePress(view.bar, 5, 20)
        tryCompare(thumb(), "color", Theme.palette.scrollbar_thumb_pressed)
        mouseRelease(view.bar, 5, 20)
        mouseMove(test, 300, 300)
        tryCompare(thumb(), "width", 6)
        tryCompare(thumb(), "color", Theme.palette.scrollbar_thumb)
    }

    function test_bars_show_on_scroll_and_on_content_resize_then_fade() {
        compare(view.bar.opacity, 0)
        view.flick.contentY = 10
        verify(view.bar.recently_scrolled)
        tryCompare(view.bar, "opacity", 1)
        tryCompare(view.bar, "recently_scrolled", false, 2000)
        tryCompare(view.bar, "opacity", 0)

        // A section growing shows both bars the same way as a scroll.
        view.flick.contentHeight = 900
        verify(view.bar.recently_scrolled)
        verify(view.hbar.recently_scrolled)
        tryCompare(view.bar, "opacity", 1)

        // Another change inside the wait starts it again.
        wait(800)
        view.flick.contentWidth = 100.5
        wait(800)
        verify(view.bar.recently_scrolled)
        tryCompare(view.bar, "recently_scrolled", false, 2000)
    }

    function test_hover_keeps_a_faded_bar_shown() {
        compare(view.bar.opacity, 0)
        mouseMove(view.bar, 5, 150)
        tryCompare(view.bar, "opacity", 1)
        wait(1300)
        compare(view.bar.opacity, 1)
        mouseMove(test, 300, 300)
        tryCompare(view.bar, "opacity", 0)
    }
}
