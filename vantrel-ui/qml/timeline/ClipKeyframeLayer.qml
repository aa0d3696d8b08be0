import QtQuick
import Vantrel

// A diamond at every tick where one of a selected clip's transform parameters
// has a keyframe. Dragging a diamond retimes that tick's keyframes (sent on
// release when the target differs); a right press removes them.
Item {
    id: key_layer
    property var host

    // Bumped whenever one of the keyframe lists changes in place, so that the
    // ticks are asked for again.
    property int lists_revision: 0
    readonly property var lists: [host.row.position_keyframes, host.row.anchor_keyframes,
                                  host.row.scale_keyframes, host.row.rotation_keyframes,
                                  host.row.opacity_keyframes]
    function rows_of(list) {
        if (!list) return []
        if (list.to_list) return list.to_list()
        return list
    }
    readonly property var ticks: {
        lists_revision
        const row = host.row
        return KeyframeActions.keyframe_ticks({
            id: row.id !== undefined ? String(row.id) : "",
            position_keyframes: rows_of(lists[0]),
            anchor_keyframes: rows_of(lists[1]),
            scale_keyframes: rows_of(lists[2]),
            rotation_keyframes: rows_of(lists[3]),
            opacity_keyframes: rows_of(lists[4]),
        })
    }
    Instantiator {
        model: key_layer.lists
        delegate: Connections {
            required property var modelData
            target: modelData && modelData.index_of ? modelData : null
            ignoreUnknownSignals: true
            function onDataChanged() { key_layer.lists_revision++ }
            function onRowsInserted() { key_layer.lists_revision++ }
            function onRowsRemoved() { key_layer.lists_revision++ }
            function onRowsMoved() { key_layer.lists_revision++ }
            function onModelReset() { key_layer.lists_revision++ }
        }
    }

    x: 0
    y: 0
    width: host.clip_width
    height: host.clip_height

    // A drag ends cleanly however it ends: cancelled or torn down, it sends
    // nothing and leaves the clip idle.
    Component.onDestruction: if (host && host.keyframe_drag_tick >= 0) {
        host.keyframe_drag_tick = -1
        host.keyframe_drag_offset = 0
    }

    Repeater {
        model: key_layer.ticks
        delegate: Item {
            id: marker
            objectName: "keyframe_marker"
            required property var modelData
            readonly property real tick: Number(modelData)
            readonly property bool dragging: key_layer.host.keyframe_drag_tick === tick
            property real press_x: 0

            x: (tick - key_layer.host.base_start) * key_layer.host.px_per_tick - 7
            y: (key_layer.host.clip_height - 14) / 2
            width: 14
            height: 14

            ClipDiamond {
                x: 2.5
                y: 2.5
                width: 9
                height: 9
                visible: !marker.dragging
                stroke: area.containsMouse ? "#FFFFFFFF" : "#A0000000"
            }
            MouseArea {
                id: area
                objectName: "keyframe_hit_area"
                anchors.fill: parent
                enabled: !key_layer.host.track_locked
                hoverEnabled: true
                preventStealing: true
                cursorShape: Qt.PointingHandCursor
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onPressed: (mouse) => {
                    const c = key_layer.host
                    if (mouse.button === Qt.RightButton) {
                        AppState.request_focus()
                        KeyframeActions.remove_keyframes(c.clip_id, marker.tick)
                        return
                    }
                    AppState.request_focus()
                    marker.press_x = mouse.x
                    c.keyframe_drag_tick = marker.tick
                    c.keyframe_drag_offset = 0
                }
                onPositionChanged: (mouse) => {
                    if (pressed && marker.dragging) key_layer.host.keyframe_drag_offset = mouse.x - marker.press_x
                }
                onReleased: (mouse) => {
                    if (mouse.button !== Qt.LeftButton || !marker.dragging) return
                    const c = key_layer.host
                    const target = c.keyframe_drag_target
                    if (target !== marker.tick) KeyframeActions.retime_keyframes(c.clip_id, marker.tick, target)
                    c.keyframe_drag_tick = -1
                    c.keyframe_drag_offset = 0
                }
                onCanceled: if (marker.dragging) {
                    key_layer.host.keyframe_drag_tick = -1
                    key_layer.host.keyframe_drag_offset = 0
                }
            }
        }
    }
}
