import QtQuick
import Vantrel

// One inspector row for a two-dimensional animatable value: caption, "X" and
// "Y" number fields, and the keyframe strip at the right. A keyframe arrow
// moves the playhead itself; everything else goes to the host.
Item {
    id: row
    property string caption: "Position"
    property real value_x: 0
    property real value_y: 0
    property var keyframe_state: ({ easing: 0, next_tick: -1, prev_tick: -1, has_keyframes: false, at_tick: false })
    property bool can_keyframe: false

    signal x_committed(real number)
    signal y_committed(real number)
    signal easing_picked(int index)
    signal toggle_keyframe()
    signal edit_began()

    // The numbers typed in the X and Y fields, taken out of them ([x, y],
    // undefined where nothing was typed or it does not read).
    function take_typed() { return [field_x.take_typed(), field_y.take_typed()] }

    implicitWidth: 96 + 92 + 92 + 62 + 4 * Theme.palette.spacing_medium
    implicitHeight: 28
    height: 28

    // Width beyond the fixed cells is shared 1 : 4 between the free space and
    // the keyframe strip, which keeps its 62 px centred in its share.
    readonly property real spare: Math.max(0, width - implicitWidth)

    Row {
        anchors.fill: parent
        spacing: Theme.palette.spacing_medium
        ChipButton {
            text: row.caption
        }
        NumberField {
            id: field_x
            objectName: "field_x"
            caption: "X"
            value: row.value_x
            onCommitted: (number) => row.x_committed(number)
            onEdit_began: row.edit_began()
        }
        NumberField {
            id: field_y
            objectName: "field_y"
            caption: "Y"
            value: row.value_y
            onCommitted: (number) => row.y_committed(number)
            onEdit_began: row.edit_began()
        }
        Item {
            objectName: "position_spacer"
            width: row.spare / 5
            height: 28
        }
        EasingPicker {
            objectName: "position_strip"
            width: 62 + row.spare * 4 / 5
            height: 28
            can_keyframe: row.can_keyframe
            keyframe_state: row.keyframe_state
            onJump_to_tick: (tick) => TimelineState.playhead = tick
            onEasing_picked: (index) => row.easing_picked(index)
            onToggle_keyframe: row.toggle_keyframe()
        }
    }
}
