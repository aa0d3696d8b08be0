import QtQuick
import Vantrel

// The keyframe strip of an animatable value slider: fed from the slider, its
// arrows move the playhead, its diamond and easing menu go back to the slider.
EasingPicker {
    id: slot
    property Item owner: null

    height: 28
    can_keyframe: owner ? owner.can_keyframe : false
    keyframe_state: owner ? owner.keyframe_state
                           : ({ easing: 0, next_tick: -1, prev_tick: -1, has_keyframes: false, at_tick: false })
    onJump_to_tick: (tick) => TimelineState.playhead = tick
    onEasing_picked: (index) => { if (slot.owner) slot.owner.easing_picked(index) }
    onToggle_keyframe: { if (slot.owner) slot.owner.toggle_keyframe() }
}
