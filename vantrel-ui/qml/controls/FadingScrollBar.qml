import QtQuick
import Vantrel

// An overlay scroll bar for a Flickable: it exists while the content overflows
// or the bar is hovered or pressed, shows while the area scrolls or the bar is
// engaged, and fades out 1.1 s after the last scroll movement.
Item {
    id: bar
    required property Flickable flickable
    property bool horizontal: false
    property bool recently_scrolled: false

    readonly property real content_length: horizontal ? flickable.contentWidth : flickable.contentHeight
    readonly property real visible_length: horizontal ? flickable.width : flickable.height
    readonly property bool overflows: content_length > visible_length
    readonly property bool engaged: touch.containsMouse || touch.pressed
    readonly property real thickness: Theme.palette.scrollbar_width
    readonly property real inset: Theme.palette.scrollbar_inset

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
    Connections {
        target: bar.flickable
        function onContentXChanged() { if (bar.horizontal) bar.scrolled() }
        function onContentYChanged() { if (!bar.horizontal) bar.scrolled() }
    }
    function scrolled() {
        recently_scrolled = true
        fade_timer.restart()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.palette.scrollbar_track
    }
    Rectangle {
        id: thumb
        readonly property real track: (bar.horizontal ? bar.width : bar.height) - 2 * bar.inset
        readonly property real length: bar.content_length > 0
            ? Math.max(Theme.palette.scrollbar_min_thumb, track * bar.visible_length / bar.content_length)
            : track
        readonly property real travel: Math.max(0, bar.content_length - bar.visible_length)
        readonly property real offset: travel > 0
            ? (bar.horizontal ? bar.flickable.contentX : bar.flickable.contentY) / travel * (track - length)
            : 0
        x: bar.horizontal ? bar.inset + offset : bar.inset
        y: bar.horizontal ? bar.inset : bar.inset + offset
        width: bar.horizontal ? length : bar.thickness - 2 * bar.inset
        height: bar.horizontal ? bar.thickness - 2 * bar.inset : length
        radius: Theme.palette.scrollbar_radius
        color: touch.pressed ? Theme.palette.scrollbar_thumb_pressed
             : touch.containsMouse ? Theme.palette.scrollbar_thumb_hover
             : Theme.palette.scrollbar_thumb
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        property real press_at: 0
        property real press_content: 0
        onPressed: (mouse) => {
            press_at = bar.horizontal ? mouse.x : mouse.y
            press_content = bar.horizontal ? bar.flickable.contentX : bar.flickable.contentY
        }
        onPositionChanged: (mouse) => {
            if (!pressed || thumb.track <= thumb.length) return
            const moved = (bar.horizontal ? mouse.x : mouse.y) - press_at
            const next = Math.max(0, Math.min(thumb.travel,
                                  press_content + moved * thumb.travel / (thumb.track - thumb.length)))
            if (bar.horizontal) bar.flickable.contentX = next
            else bar.flickable.contentY = next
        }
    }
}
