import QtQuick
import Vantrel

// An overlay scroll bar for a Flickable: it exists while the content overflows
// or the bar is hovered or pressed, shows while the area scrolls or its content
// changes size or the bar is engaged, and fades out 1.1 s after the last such
// change. A press on the track jumps the thumb (centred on the pointer as far
// as the track allows); a drag moves the content by the thumb's travel ratio.
// The thumb widens by one pixel each side while the pointer is on the bar.
Item {
    id: bar
    required property Flickable flickable
    property bool horizontal: false
    property bool recently_scrolled: false

    readonly property real content_length: horizontal ? flickable.contentWidth : flickable.contentHeight
    readonly property real visible_length: horizontal ? flickable.width : flickable.height
    readonly property bool overflows: content_length > visible_length
    readonly property bool pressed: touch.pressed
    readonly property bool hovered: touch.containsMouse
    readonly property bool engaged: hovered || pressed
    readonly property real thickness: Theme.palette.scrollbar_width
    readonly property real inset: Theme.palette.scrollbar_inset

    readonly property real track_length: horizontal ? width : height
    readonly property real max_scroll: Math.max(0, content_length - visible_length)
    readonly property real thumb_length: Math.max(
        Math.min(Theme.palette.scrollbar_min_thumb, track_length),
        Math.min(track_length * visible_length / Math.max(content_length, 1), track_length))
    readonly property real travel: Math.max(0, track_length - thumb_length)
    readonly property real scroll_offset: horizontal ? flickable.contentX : flickable.contentY
    // Clamped so a flick past the ends never draws the thumb off the track.
    readonly property real thumb_position:
        Math.max(0, Math.min(travel, scroll_offset * travel / Math.max(max_scroll, 1)))
    readonly property real pointer_position: horizontal ? touch.mouseX : touch.mouseY
    readonly property bool thumb_hovered: touch.containsMouse
        && pointer_position >= thumb_position && pointer_position <= thumb_position + thumb_length

    visible: overflows || engaged
    opacity: recently_scrolled || engaged ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }

    x: horizontal ? 0 : flickable.x + flickable.width - thickness
    y: horizontal ? flickable.y + flickable.height - thickness : 0
    width: horizontal ? flickable.width : thickness
    height: horizontal ? thickness : flickable.height

    Timer {
        id: fade_timer
        interval: 1100
        onTriggered: bar.recently_scrolled = false
    }
    // Scrolling either way and the content growing or shrinking all show the
    // bar: a change of length is as much news to the user as a change of place.
    Connections {
        target: bar.flickable
        function onContentXChanged() { bar.scrolled() }
        function onContentYChanged() { bar.scrolled() }
        function onContentWidthChanged() { bar.scrolled() }
        function onContentHeightChanged() { bar.scrolled() }
    }
    function scrolled() {
        recently_scrolled = true
        fade_timer.restart()
    }

    function scroll_to(offset) {
        const next = Math.max(0, Math.min(max_scroll, offset))
        if (horizontal) flickable.contentX = next
        else flickable.contentY = next
    }

    Rectangle {
        objectName: "scroll_track"
        anchors.fill: parent
        color: Theme.palette.scrollbar_track
    }
    Rectangle {
        id: thumb
        objectName: "scroll_thumb"
        readonly property real side_inset: bar.engaged ? Math.max(bar.inset - 1, 0) : bar.inset
        property real shown_inset: side_inset
        Behavior on shown_inset {
            NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
        x: bar.horizontal ? bar.thumb_position : shown_inset
        y: bar.horizontal ? shown_inset : bar.thumb_position
        width: bar.horizontal ? bar.thumb_length : bar.thickness - 2 * shown_inset
        height: bar.horizontal ? bar.thickness - 2 * shown_inset : bar.thumb_length
        radius: Theme.palette.scrollbar_radius
        color: bar.pressed ? Theme.palette.scrollbar_thumb_pressed
             : bar.thumb_hovered ? Theme.palette.scrollbar_thumb_hover
             : Theme.palette.scrollbar_thumb
        Behavior on color {
            ColorAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
    }
    MouseArea {
        id: touch
        objectName: "scroll_bar_touch"
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.LeftButton
        property real drag_start_position: 0
        property real drag_start_offset: 0
        onPressed: (mouse) => {
            if (bar.travel <= 0) return
            const at = bar.horizontal ? mouse.x : mouse.y
            // A press on the track outside the thumb centres the thumb on the
            // pointer; a press on the thumb only starts a drag.
            if (at < bar.thumb_position || at > bar.thumb_position + bar.thumb_length)
                bar.scroll_to(bar.max_scroll * (at - bar.thumb_length * 0.5) / bar.travel)
            drag_start_position = at
            drag_start_offset = bar.scroll_offset
        }
        onPositionChanged: (mouse) => {
            if (!pressed || bar.travel <= 0) return
            const moved = (bar.horizontal ? mouse.x : mouse.y) - drag_start_position
            bar.scroll_to(drag_start_offset + bar.max_scroll * moved / bar.travel)
        }
    }
}
