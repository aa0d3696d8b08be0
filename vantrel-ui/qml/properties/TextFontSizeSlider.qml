import QtQuick
import Vantrel

// The font size slider of the text inspector, over 8 to 240. A press on the
// track jumps there, a drag moves relative to the press, the arrow keys step
// by one and Home/End go to the ends; each step is reported live through
// `live`, and the end of the gesture (release of the pointer or of the key)
// through `settled`. A gesture that ends without its release (the press taken
// away, or the keys going elsewhere mid-drag or mid-step, as Escape hands them
// back to the timeline) settles nothing and reports `cancelled`.
Item {
    id: slider
    property real value: 8
    property bool dragging: false
    // An arrow, Home or End key is held: its release settles the step.
    property bool stepping: false
    property real drag_start: 8
    property real press_x: 0
    readonly property real thumb_x: TextStyleRules.font_size_thumb_x(value, width)
    // Over the thumb's 14 x 14 square, its edges included.
    readonly property bool thumb_hovered: touch.containsMouse
        && touch.mouseX >= thumb_x && touch.mouseX <= thumb_x + 14
        && touch.mouseY >= 7 && touch.mouseY <= 21
    signal began()
    signal live(real size)
    signal settled(real size)
    // The press was taken away (a flickable, the window losing the pointer):
    // nothing is committed.
    signal cancelled()

    height: 28
    activeFocusOnTab: true
    // How the keys came here, and whether a gesture runs, for Escape (the
    // window's): after a press it ends a gesture or else clears the
    // selection; reached by Tab it hands the keys back first.
    property bool keys_taken_by_press: false
    readonly property bool gesture_under_way: dragging || stepping

    function set_size(v) {
        const next = TextStyleRules.clamp_font_size(v)
        if (Math.abs(next - value) < 1e-6) return false
        value = next
        slider.live(value)
        return true
    }
    // A value set from outside the slider (assistive technology): one whole
    // gesture, kept in range. A value within 1e-6 of the size (before it is
    // kept in range) changes nothing; one beyond the range stores the bound.
    function set_value(v) {
        if (!isFinite(v) || Math.abs(value - v) < 1e-6) return false
        slider.began()
        value = TextStyleRules.clamp_font_size(v)
        slider.live(value)
        slider.settled(value)
        return true
    }
    // Ends a drag or key steps in flight without settling; nothing when none
    // runs.
    function abandon() {
        if (!dragging && !stepping) return
        dragging = false
        stepping = false
        slider.cancelled()
    }
    function step(d, settle) {
        slider.began()
        value = TextStyleRules.step_font_size(value, d)
        slider.live(value)
        if (settle) slider.settled(value)
    }

    Rectangle {
        objectName: "font_size_track"
        x: 7; y: 12
        width: Math.max(0, slider.width - 14)
        height: 4
        radius: 2
        color: "#1fffffff"
    }
    Rectangle {
        objectName: "font_size_fill"
        x: 7; y: 12
        width: slider.thumb_x
        height: 4
        radius: 2
        color: Theme.palette.highlight
    }
    // The halo behind the thumb grows while hovered or focused and more while
    // dragged, easing over 120 ms and staying centred on the thumb.
    Rectangle {
        objectName: "font_size_halo"
        property real size: slider.dragging ? 26 : (slider.thumb_hovered || slider.activeFocus) ? 22 : 0
        Behavior on size { NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
        x: slider.thumb_x + 7 - size / 2
        y: 14 - size / 2
        width: size
        height: size
        radius: size / 2
        color: "#ffffff"
        opacity: 0.15
    }
    Rectangle {
        objectName: "font_size_thumb"
        x: slider.thumb_x
        y: 7
        width: 14
        height: 14
        radius: 7
        color: "#ffffff"
        border.width: 1
        border.color: "#33000000"
    }
    MouseArea {
        id: touch
        objectName: "font_size_touch"
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.LeftButton
        onPressed: (mouse) => {
            slider.began()
            if (!slider.thumb_hovered) slider.set_size(TextStyleRules.font_size_at(mouse.x, slider.width))
            slider.drag_start = slider.value
            slider.press_x = mouse.x
            slider.forceActiveFocus()
            slider.keys_taken_by_press = true
            slider.dragging = true
        }
        onPositionChanged: (mouse) => {
            if (!slider.dragging) return
            slider.set_size(TextStyleRules.font_size_dragged(slider.drag_start, mouse.x - slider.press_x,
                                                             slider.width))
        }
        onReleased: {
            if (slider.dragging) {
                slider.dragging = false
                slider.settled(slider.value)
            }
        }
        onCanceled: slider.abandon()
    }
    // The one accessible element of the slider. Assistive technology reads
    // and sets the value by writing `value` here. Such a write would cut a
    // binding, so `value` is kept up to date by hand; the write goes through
    // `set_value`, and `value` shows the size again.
    onValueChanged: access.value = value
    Item {
        id: access
        objectName: "font_size_access"
        anchors.fill: parent
        property real value: slider.value
        readonly property real minimumValue: TextStyleRules.font_size_min
        readonly property real maximumValue: TextStyleRules.font_size_max
        readonly property real stepSize: 1
        Accessible.role: Accessible.Slider
        Accessible.name: "Font size"
        Accessible.onDecreaseAction: slider.step(-1, true)
        Accessible.onIncreaseAction: slider.step(1, true)
        onValueChanged: {
            if (value === slider.value) return
            const wanted = value
            value = slider.value
            slider.set_value(wanted)
        }
    }
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Right) slider.step(1, false)
        else if (event.key === Qt.Key_Left) slider.step(-1, false)
        else if (event.key === Qt.Key_Home) { slider.began(); slider.set_size(TextStyleRules.font_size_min) }
        else if (event.key === Qt.Key_End) { slider.began(); slider.set_size(TextStyleRules.font_size_max) }
        else { event.accepted = false; return }
        slider.stepping = true
        event.accepted = true
    }
    Keys.onReleased: (event) => {
        if (event.isAutoRepeat) return
        if (event.key === Qt.Key_Right || event.key === Qt.Key_Left
                || event.key === Qt.Key_Home || event.key === Qt.Key_End) {
            if (!slider.stepping) return
            slider.stepping = false
            slider.settled(slider.value)
        }
    }
    onActiveFocusChanged: {
        if (activeFocus) return
        keys_taken_by_press = false
        abandon()
    }
}
