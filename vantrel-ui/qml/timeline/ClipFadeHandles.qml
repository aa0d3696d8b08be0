import QtQuick
import Vantrel

// Two round handles on a selected audio clip's top edge, where its fade-in
// ends and its fade-out begins. Dragging one changes that fade live (the
// clip's shown widths follow `fade_drag_dx`); the release sends the new pair
// of fades in seconds, unless nothing changed: the other fade as the
// inspector last sent it, when the clip shown does not hold that yet. A
// cancelled press, or the handles going away mid-drag, drops the drag without
// sending anything.
Item {
    id: handles
    property var host

    readonly property real fade_out_handle_x: host.clip_width - host.fade_out_shown_px - 7
    property real press_x: 0

    x: 0
    y: 0
    width: host.clip_width
    height: host.clip_height

    // Travel is measured in the clip's coordinates: the handle itself moves
    // with the drag, so its own coordinates would chase the pointer.
    function begin(mode, area, mouse) {
        AppState.commit_typed_values()
        AppState.request_focus()
        host.fade_drag_mode = mode
        host.fade_drag_dx = 0
        press_x = area.mapToItem(host, mouse.x, mouse.y).x
    }
    function move(mode, area, mouse) {
        if (host.fade_drag_mode !== mode) return
        host.fade_drag_dx = area.mapToItem(host, mouse.x, mouse.y).x - press_x
    }
    function finish(mode, commit) {
        if (host.fade_drag_mode !== mode) return
        if (commit && host.clip_width > 0) {
            const row = host.row
            const sent = AppState.sent("audio", String(row.id))
            const sent_fades = !!sent && sent.fade_in !== undefined
            const fade_in = Number(sent_fades ? sent.fade_in : row.fade_in) || 0
            const fade_out = Number(sent_fades ? sent.fade_out : row.fade_out) || 0
            const dragged = host.duration_seconds
                * ((mode === 1 ? host.fade_in_shown_px : host.fade_out_shown_px) / host.clip_width)
            const before = mode === 1 ? fade_in : fade_out
            // A click, or a drag back to where it began, sends nothing.
            if (Math.abs(dragged - before) > 1e-6 * Math.max(1, host.duration_seconds)) {
                const fades = mode === 1 ? { fade_in: dragged, fade_out: fade_out } : { fade_in: fade_in, fade_out: dragged }
                ClipInspector.set_clip_fades(String(row.id), fades.fade_in, fades.fade_out)
                AppState.keep_sent("audio", String(row.id), Object.assign({}, sent || ({}), fades))
            }
        }
        host.fade_drag_mode = 0
        host.fade_drag_dx = 0
    }
    Component.onDestruction: if (host && host.fade_drag_mode !== 0) {
        host.fade_drag_mode = 0
        host.fade_drag_dx = 0
    }

    Repeater {
        model: [1, 2]
        delegate: Item {
            id: handle
            required property int modelData
            readonly property int mode: modelData
            objectName: mode === 1 ? "fade_in_handle" : "fade_out_handle"
            x: mode === 1 ? handles.host.fade_in_shown_px - 7 : handles.fade_out_handle_x
            y: 1
            width: 14
            height: 14
            z: mode

            Rectangle {
                objectName: "fade_dot"
                x: 3
                y: 3
                width: 8
                height: 8
                radius: 4
                border.width: 1
                border.color: "#A0000000"
                color: area.containsMouse || handles.host.fade_drag_mode === handle.mode
                       ? Theme.palette.highlight : "#FFFFFFFF"
            }
            MouseArea {
                id: area
                objectName: "fade_hit_area"
                anchors.fill: parent
                enabled: !handles.host.track_locked
                hoverEnabled: true
                preventStealing: true
                cursorShape: Qt.SizeHorCursor
                acceptedButtons: Qt.LeftButton
                onPressed: (mouse) => handles.begin(handle.mode, area, mouse)
                onPositionChanged: (mouse) => { if (pressed) handles.move(handle.mode, area, mouse) }
                onReleased: handles.finish(handle.mode, true)
                onCanceled: handles.finish(handle.mode, false)
            }
        }
    }
}
