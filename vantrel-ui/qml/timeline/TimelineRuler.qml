import QtQuick
import QtQuick.Shapes
import Vantrel

// The time ruler above the lanes: in/out range, the program's tick scale,
// markers and the playhead. Tick t lies at x = scroll_x + zoom × t, the same
// mapping as the lanes below. Pressing anywhere seeks to the tick under the
// pointer (snapped to clip edges while snapping is on) and dragging with the
// left button keeps seeking; a right-button press on a marker removes it.
Item {
    id: ruler
    height: 30

    readonly property real origin_x: TimelineInteraction.scroll_x
    readonly property real scale: TimelineState.zoom
    readonly property real playhead_x: origin_x + scale * TimelineState.playhead
    readonly property real in_x: origin_x + scale * TimelineState.in_point
    readonly property real out_x: origin_x + scale * TimelineState.out_point
    readonly property real snap_threshold: TimelineMath.snap_threshold(scale, TimelineState.snap_enabled)
    readonly property var timeline: Session.project.timeline

    // The marks hang on `scale_strip`, which sits at the origin, and their
    // items are reused as the view scrolls and zooms (see RulerTickModel).
    RulerTickModel { id: tick_rows }
    function refresh_ticks() {
        tick_rows.refresh(origin_x, width, scale, timeline.rate_num, timeline.rate_den)
    }
    onOrigin_xChanged: refresh_ticks()
    onWidthChanged: refresh_ticks()
    onScaleChanged: refresh_ticks()
    onTimelineChanged: refresh_ticks()
    Component.onCompleted: refresh_ticks()

    function seek_to_x(x) {
        const t = TimelineMath.seek_tick(x, origin_x, scale)
        const snapped = TimelineSnap.snap_span("", "", t, 0, snap_threshold, 0)
        TimelineState.playhead = TimelineMath.seek_clamp(snapped.start, EditorActions.timeline_end())
    }

    Rectangle {
        id: range_band
        objectName: "ruler_range"
        visible: TimelineState.in_point >= 0 && TimelineState.in_point < TimelineState.out_point
        x: ruler.in_x
        y: 0
        width: ruler.out_x - ruler.in_x
        height: ruler.height
        color: Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g,
                       Theme.palette.highlight.b, 0.1)
    }
    Rectangle {
        id: in_mark
        objectName: "ruler_in"
        visible: TimelineState.in_point >= 0
        x: ruler.in_x
        width: 2
        height: ruler.height
        color: Theme.palette.highlight
    }
    Rectangle {
        id: out_mark
        objectName: "ruler_out"
        visible: TimelineState.out_point >= 0
        x: ruler.out_x - 2
        width: 2
        height: ruler.height
        color: Theme.palette.highlight
    }

    Item {
        id: scale_strip
        objectName: "ruler_scale"
        x: ruler.origin_x
        width: 0
        height: ruler.height

        Repeater {
            id: tick_repeater
            objectName: "ruler_ticks"
            model: tick_rows
            delegate: Item {
                id: tick
                required property real offset
                required property string tick_label
                required property bool tick_major
                required property bool shown
                visible: shown
                x: offset
                width: 0
                height: ruler.height

                Rectangle {
                    objectName: "ruler_tick_dot"
                    visible: !tick.tick_major
                    x: -1
                    y: ruler.height * 0.5 - 1
                    width: 2
                    height: 2
                    radius: 1
                    color: Theme.palette.text_muted
                }
                Label {
                    objectName: "ruler_tick_label"
                    visible: tick.tick_major
                    text: tick.tick_label
                    width: implicitWidth
                    height: implicitHeight
                    // Centred on its mark, except the mark of the timeline's
                    // start: nothing lies before it, so its label starts there
                    // rather than half outside the ruler.
                    x: tick.offset < 1 ? 0 : -width * 0.5
                    y: ruler.height * 0.5 - height * 0.5
                    mono: true
                    text_style: Theme.palette.text_small
                    color: Theme.palette.text_secondary
                }
            }
        }
    }

    // Every press seeks (and hands the keyboard back to the editor); only the
    // left button keeps seeking while the pointer moves.
    MouseArea {
        id: pointer_area
        objectName: "ruler_pointer_area"
        x: 0
        y: 0
        width: ruler.width
        height: ruler.height
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        onPressed: (mouse) => {
            AppState.request_focus()
            ruler.seek_to_x(mouse.x)
        }
        onPositionChanged: (mouse) => {
            if (pressedButtons & Qt.LeftButton) ruler.seek_to_x(mouse.x)
        }
    }

    // Markers lie above the ruler's pointer area: their hit areas take only
    // the right button (removal) and let every other press through to the
    // seek below, so a marker can be removed without moving the playhead.
    Item {
        id: marker_strip
        x: ruler.origin_x
        width: 0
        height: ruler.height

    Repeater {
        id: marker_repeater
        objectName: "ruler_markers"
        model: ruler.timeline.markers
        delegate: Item {
            id: marker
            required property var model
            readonly property string marker_id: model.id === undefined || model.id === null ? "" : String(model.id)
            readonly property string name: model.name ? String(model.name) : ""
            readonly property color color: model.color
            readonly property real tick: Number(model.tick) || 0
            objectName: "ruler_marker"
            x: ruler.scale * tick
            y: 0
            width: 0
            height: ruler.height

            Rectangle {
                objectName: "marker_flag"
                x: -3
                y: 2
                width: 6
                height: 10
                radius: 1
                color: marker.color
            }
            Label {
                objectName: "marker_label"
                visible: marker.name !== ""
                x: 5
                y: 1
                width: implicitWidth
                height: implicitHeight
                text: marker.name
                color: marker.color
                text_style: Theme.palette.text_small
            }
            MouseArea {
                objectName: "marker_hit_area"
                x: -8
                y: 0
                width: 16
                height: ruler.height
                acceptedButtons: Qt.RightButton
                cursorShape: Qt.PointingHandCursor
                onPressed: {
                    AppState.request_focus()
                    if (marker.marker_id !== "") TimelineState.remove_marker(marker.marker_id)
                }
            }
        }
    }
    }

    Rectangle {
        id: playhead_line
        objectName: "ruler_playhead"
        x: ruler.playhead_x
        y: 0
        width: 1
        height: ruler.height
        color: Theme.palette.text_primary
    }
    Rectangle {
        id: playhead_handle
        objectName: "ruler_playhead_handle"
        x: ruler.playhead_x - 4.5
        y: 3
        width: 10
        height: 10
        radius: 3
        color: Theme.palette.text_primary
    }
    Shape {
        id: playhead_tip
        objectName: "ruler_playhead_tip"
        x: ruler.playhead_x - 4.5
        y: 12
        width: 10
        height: 5
        // Drawn without a GPU, a shape wholly outside the ruler's clip is
        // painted unclipped, over the corner beside the ruler: it is only
        // shown while some of it lies in the ruler.
        visible: x + width > 0 && x < ruler.width
        ShapePath {
            strokeWidth: -1
            fillColor: Theme.palette.text_primary
            startX: 0; startY: 0
            PathLine { x: 10; y: 0 }
            PathLine { x: 5; y: 5 }
            PathLine { x: 0; y: 0 }
        }
    }
}
