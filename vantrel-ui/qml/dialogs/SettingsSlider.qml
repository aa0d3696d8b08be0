import QtQuick
import Vantrel

// A horizontal slider over minimum..maximum. Every change, by pointer, key or
// assistive technology, goes through set_value: it clamps, updates `value`
// and reports `changed`; the owner stores the setting. Values are not snapped
// to `step` unless `whole_steps` is set. The first change ends a binding on
// `value`, so the slider keeps its own (possibly fractional) value from then
// on.
// With `whole_steps`, every change lands on minimum + a whole number of
// steps, so the handle stands on the value its owner stores and shows; a
// key's step goes from a value between two of them to the next one (1.5 goes
// up to 2 and down to 1).
Item {
    id: slider
    property real minimum: 0
    property real maximum: 1
    property real step: 1
    property real value: 0
    property bool thumb_pressed: false
    property real pressed_value: 0
    property real press_x: 0
    property bool whole_steps: false
    signal changed(real value)
    signal released(real value)

    readonly property real span: maximum - minimum
    readonly property real fraction: span > 0 ? Math.max(0, Math.min(1, (value - minimum) / span)) : 0
    readonly property real thumb_x: fraction * Math.max(0, width - 14)
    readonly property real thumb_y: (height - 14) / 2
    // The pointer lies on the thumb's 14 x 14 square (edges included).
    readonly property bool thumb_hovered: touch.containsMouse
        && touch.mouseX >= thumb_x && touch.mouseX <= thumb_x + 14
        && touch.mouseY >= thumb_y && touch.mouseY <= thumb_y + 14
    // Pressed 26, thumb hovered or focused 22, else 0.
    readonly property real halo_size: thumb_pressed ? 26 : (thumb_hovered || keys.activeFocus) ? 22 : 0
    height: 20
    opacity: enabled ? 1.0 : 0.4

    // The whole step nearest to `t` (halves away from the minimum).
    function on_step(t) {
        if (!whole_steps || !(step > 0)) return t
        return minimum + Math.floor((t - minimum) / step + 0.5) * step
    }
    function set_value(target) {
        const t = on_step(Number(target))
        if (!isFinite(t)) return
        if (Math.abs(value - t) < 0.000001) return
        value = Math.max(Math.min(t, maximum), minimum)
        changed(value)
    }
    // What a key's step goes to: one step on, or with `whole_steps` the next
    // whole step beyond the value.
    function step_up() {
        if (!whole_steps || !(step > 0)) return value + step
        return minimum + (Math.floor((value - minimum) / step + 0.000001) + 1) * step
    }
    function step_down() {
        if (!whole_steps || !(step > 0)) return value - step
        return minimum + (Math.ceil((value - minimum) / step - 0.000001) - 1) * step
    }
    // A step never moves the value the other way: from outside the range (a
    // limit of 500 MB that the settings file sets under a slider starting at
    // 1 GB) the step away from the range leaves it.
    function increment() {
        const to = step_up()
        if (Math.min(to, maximum) >= value) set_value(to)
    }
    function decrement() {
        const to = step_down()
        if (Math.max(to, minimum) <= value) set_value(to)
    }

    // What assistive technology sees and drives: the value, its bounds and
    // step, increment, decrement and set-value. A client sets a value by
    // writing `value` here; the write goes through set_value like every other
    // change, and this node goes back to showing the slider's value.
    Item {
        id: access
        objectName: "slider_access"
        anchors.fill: parent
        property real value: slider.value
        readonly property real minimumValue: slider.minimum
        readonly property real maximumValue: slider.maximum
        readonly property real stepSize: Math.min(slider.step, slider.span / 100)
        onValueChanged: {
            if (Math.abs(value - slider.value) < 0.000001) return
            const wanted = value
            value = Qt.binding(() => slider.value)
            slider.set_value(wanted)
        }
        Accessible.role: Accessible.Slider
        Accessible.onIncreaseAction: slider.increment()
        Accessible.onDecreaseAction: slider.decrement()
    }

    Rectangle {
        objectName: "slider_track"
        x: 7
        y: (slider.height - 4) / 2
        width: Math.max(0, slider.width - 14)
        height: 4
        radius: 2
        color: "#1fffffff"
    }
    Rectangle {
        objectName: "slider_fill"
        x: 7
        y: (slider.height - 4) / 2
        width: slider.thumb_x
        height: 4
        radius: 2
        color: Theme.palette.highlight
    }
    Rectangle {
        objectName: "slider_halo"
        property real size: slider.halo_size
        x: slider.thumb_x + (14 - size) / 2
        y: slider.thumb_y + (14 - size) / 2
        width: size
        height: size
        radius: size / 2
        color: "#ffffffff"
        opacity: 0.15
        Behavior on size {
            NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
    }
    Rectangle {
        id: thumb
        objectName: "slider_thumb"
        x: slider.thumb_x
        y: slider.thumb_y
        width: 14
        height: 14
        radius: 7
        color: "#ffffffff"
        border.width: 1
        border.color: "#33000000"
    }
    MouseArea {
        id: touch
        objectName: "slider_touch"
        anchors.fill: parent
        enabled: slider.enabled
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.LeftButton
        onPressed: (mouse) => {
            const on_thumb = mouse.x >= slider.thumb_x && mouse.x < slider.thumb_x + 14
            if (!on_thumb) {
                if (slider.width <= 0) slider.set_value(slider.minimum)
                else slider.set_value(mouse.x * slider.span / slider.width + slider.minimum)
            }
            slider.pressed_value = slider.value
            slider.press_x = mouse.x
            keys.forceActiveFocus()
            slider.thumb_pressed = true
        }
        onPositionChanged: (mouse) => {
            if (!pressed) return
            const travel = slider.width - 14
            const moved = travel > 0 ? (mouse.x - slider.press_x) * slider.span / travel : 0
            slider.set_value(slider.pressed_value + moved)
        }
        onReleased: {
            if (slider.thumb_pressed) slider.released(slider.value)
            slider.thumb_pressed = false
        }
        onCanceled: slider.thumb_pressed = false
    }
    Item {
        id: keys
        objectName: "slider_keys"
        enabled: slider.enabled
        activeFocusOnTab: slider.enabled
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Right) slider.increment()
            else if (event.key === Qt.Key_Left) slider.decrement()
            else if (event.key === Qt.Key_Home) slider.set_value(slider.minimum)
            else if (event.key === Qt.Key_End) slider.set_value(slider.maximum)
            else {
                event.accepted = false
                return
            }
            event.accepted = true
        }
        Keys.onReleased: (event) => {
            if (event.key === Qt.Key_Right || event.key === Qt.Key_Left || event.key === Qt.Key_Home
                    || event.key === Qt.Key_End) slider.released(slider.value)
            event.accepted = true
        }
    }
}
