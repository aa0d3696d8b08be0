import QtQuick
import QtQuick.Shapes
import Vantrel

// The keyframe strip beside an animatable value: previous-keyframe arrow,
// keyframe diamond, next-keyframe arrow and the easing button. It edits
// nothing: it shows `keyframe_state` (a KeyframeInfo: easing, next_tick,
// prev_tick, has_keyframes, at_tick; -1 = no neighbour) and raises callbacks.
Item {
    id: picker
    property bool can_keyframe: true
    property var keyframe_state: ({ easing: 0, next_tick: -1, prev_tick: -1, has_keyframes: false, at_tick: false })
    readonly property var easing_names: ["Linear", "Ease in", "Ease out", "Ease in & out"]
    // The easing menu this strip opened last, or null.
    property var popup: null

    readonly property bool at_keyframe: !!(keyframe_state && keyframe_state.at_tick)
    readonly property bool animated: !!(keyframe_state && keyframe_state.has_keyframes)
    readonly property int easing: keyframe_state ? Number(keyframe_state.easing) || 0 : 0
    readonly property real prev_tick: keyframe_state && keyframe_state.prev_tick !== undefined ? Number(keyframe_state.prev_tick) : -1
    readonly property real next_tick: keyframe_state && keyframe_state.next_tick !== undefined ? Number(keyframe_state.next_tick) : -1
    readonly property bool popup_open: popup !== null && popup.visible

    signal toggle_keyframe()
    signal jump_to_tick(real tick)
    signal easing_picked(int index)

    implicitWidth: 62
    implicitHeight: 28

    function open_easing_popup() {
        if (popup) {
            const old = popup
            popup = null
            old.close()
        }
        const p = popup_component.createObject(easing_button, {
            x: -104, y: picker.height + 4, names: picker.easing_names })
        p.open()
        popup = p
    }

    Component {
        id: popup_component
        EasingPopup {
            current_easing: picker.easing
            onPicked: (index) => {
                picker.easing_picked(index)
                if (picker.popup) {
                    const p = picker.popup
                    picker.popup = null
                    p.close()
                }
                AppState.request_focus()
            }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        height: picker.height
        spacing: Theme.palette.spacing_none

        KeyframeNavArrow {
            objectName: "prev_keyframe"
            height: picker.height
            points_right: false
            target_tick: picker.prev_tick
            onJump: (tick) => picker.jump_to_tick(tick)
        }
        Item {
            objectName: "keyframe_diamond"
            width: 18
            height: picker.height
            opacity: picker.can_keyframe ? 1.0 : 0.4
            Rectangle {
                anchors.fill: parent
                radius: Theme.palette.radius_small
                border.width: 0
                color: diamond_touch.containsMouse && picker.can_keyframe ? "#14ffffff" : "transparent"
                Shape {
                    x: 4.5
                    y: (parent.height - 9) / 2
                    width: 9
                    height: 9
                    ShapePath {
                        strokeWidth: 1.2
                        strokeColor: picker.at_keyframe || picker.animated ? Theme.palette.highlight : Theme.palette.text_muted
                        fillColor: picker.at_keyframe ? Theme.palette.highlight : "transparent"
                        scale: Qt.size(0.9, 0.9)
                        startX: 5; startY: 0.8
                        PathLine { x: 9.2; y: 5 }
                        PathLine { x: 5; y: 9.2 }
                        PathLine { x: 0.8; y: 5 }
                        PathLine { x: 5; y: 0.8 }
                    }
                }
                MouseArea {
                    id: diamond_touch
                    objectName: "diamond_touch"
                    anchors.fill: parent
                    enabled: picker.can_keyframe
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        picker.toggle_keyframe()
                        AppState.request_focus()
                    }
                }
            }
        }
        KeyframeNavArrow {
            objectName: "next_keyframe"
            height: picker.height
            points_right: true
            target_tick: picker.next_tick
            onJump: (tick) => picker.jump_to_tick(tick)
        }
        Rectangle {
            id: easing_button
            objectName: "easing_button"
            width: 16
            height: picker.height
            radius: Theme.palette.radius_small
            border.width: 0
            color: easing_touch.containsMouse && picker.at_keyframe ? "#14ffffff" : "transparent"
            Loader {
                active: picker.at_keyframe
                sourceComponent: EasingPickerMark { objectName: "easing_mark"; height: picker.height; easing: picker.easing }
            }
            MouseArea {
                id: easing_touch
                objectName: "easing_touch"
                anchors.fill: parent
                enabled: picker.at_keyframe
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: picker.open_easing_popup()
            }
        }
    }
}
