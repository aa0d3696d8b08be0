import QtQuick
import Vantrel

// One transition of a track: a block centred on the cut between two clips,
// as wide as the transition at the current zoom (at least 18 px, so that a
// short one can still be grabbed). The strip at its right edge drags the
// duration (the block grows on both sides of the cut, so the strip's travel
// counts twice), the round "×" removes the transition. The block edits
// nothing itself: the program answers the two callbacks with a new snapshot.
// Until a snapshot that holds it comes in, the block shows the duration it
// last sent, and the next drag starts from it (`AppState.keep_sent`, under
// "transition" and the left clip), not from the duration before it.
//
// Placed in its track's transitions row, whose x is the lanes content's. The
// row draws its transitions itself and makes this item only for the one under
// the pointer.
Item {
    id: item
    // The TransitionRow; repeated rows set these from the track's model.
    required property string label
    required property string clip_id
    required property real at_tick
    required property real duration
    property real lane_height: Theme.palette.track_height - 5

    property bool dragging: false
    property real drag_start_duration: 0
    property real press_x: 0
    property real live_duration: 0

    // The duration last sent for this transition, or null once the snapshot
    // shown holds it.
    readonly property var sent: {
        AppState.sent_count
        Session.revision
        const kept = AppState.sent("transition", clip_id)
        return kept && kept.duration !== undefined ? Number(kept.duration) : null
    }
    readonly property real held_duration: sent !== null ? sent : duration
    readonly property real zoom: TimelineState.zoom
    readonly property real shown_duration: dragging ? live_duration : held_duration
    readonly property real junction_x: at_tick * zoom
    readonly property real block_width: Math.max(shown_duration * zoom, 18)
    readonly property real block_height: 0.62 * lane_height

    x: junction_x - block_width / 2
    y: (lane_height - block_height) / 2
    width: block_width
    height: block_height

    function window_x(area, mouse) { return area.mapToItem(null, mouse.x, mouse.y).x }
    // Whether a point of the item falls on the remove button (which lies over
    // the top of the strip) or on the strip.
    function on_remove_button(px, py) {
        return px >= remove_button.x && px < remove_button.x + remove_button.width
            && py >= remove_button.y && py < remove_button.y + remove_button.height
    }
    function on_strip(px) { return px >= duration_handle.x && px < block_width }

    // The duration drag; `zone` is the pointer area the press came through
    // (the strip's own, or the track's when the press was handed over).
    function begin_duration_drag(zone, mouse) {
        drag_start_duration = held_duration
        live_duration = held_duration
        press_x = window_x(zone, mouse)
        dragging = true
    }
    function duration_moved(zone, mouse) {
        if (!dragging) return
        live_duration = TimelineMath.transition_drag_duration(drag_start_duration, press_x,
                                                              window_x(zone, mouse), zoom)
    }
    // A release commits a changed duration; a cancel (grab stolen, item going
    // away) only ends the drag.
    function finish_drag(commit) {
        if (!dragging) return
        dragging = false
        if (!commit || live_duration === held_duration) return
        EffectsState.set_transition_duration(clip_id, live_duration)
        AppState.keep_sent("transition", clip_id, { duration: live_duration })
    }

    Rectangle {
        id: block
        objectName: "transition_block"
        anchors.fill: parent
        color: "#CCC84A8F"
        border.width: 1
        border.color: "#66FFFFFF"
        radius: Theme.palette.radius_small
        clip: true

        // Keeps presses on the block from reaching the lane below: a
        // transition has no selected state.
        MouseArea {
            id: body_area
            objectName: "transition_body"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            cursorShape: Qt.PointingHandCursor
        }

        Label {
            id: name_label
            objectName: "transition_label"
            anchors.fill: parent
            text: item.label
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text_style: Theme.palette.text_label
            color: Theme.palette.text_primary
        }

        Rectangle {
            id: duration_handle
            objectName: "transition_handle"
            x: item.block_width - 7
            y: 0
            width: 7
            height: item.block_height
            color: handle_area.containsMouse || item.dragging ? "#55FFFFFF" : "#00000000"

            MouseArea {
                id: handle_area
                objectName: "transition_handle_area"
                anchors.fill: parent
                hoverEnabled: true
                preventStealing: true
                acceptedButtons: Qt.LeftButton
                cursorShape: Qt.SizeHorCursor
                onPressed: (mouse) => item.begin_duration_drag(handle_area, mouse)
                onPositionChanged: (mouse) => item.duration_moved(handle_area, mouse)
                onReleased: item.finish_drag(true)
                onCanceled: item.finish_drag(false)
            }
        }

        Rectangle {
            id: remove_button
            objectName: "transition_remove"
            x: item.block_width - 14
            y: 1
            width: 13
            height: 13
            radius: 6.5
            color: remove_area.containsMouse ? "#E0000000" : "#88000000"

            Label {
                anchors.fill: parent
                text: "\u00D7"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text_style: Theme.palette.text_label
                color: Theme.palette.text_primary
            }
            MouseArea {
                id: remove_area
                objectName: "transition_remove_area"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: EffectsState.remove_transition(item.clip_id)
            }
        }
    }
}
