import QtQuick
import Vantrel

// One inspector row editing a number: name, track, value box, unit and, for
// animatable values, the keyframe strip. Drags, arrow keys and Home/End move a
// live copy and report each step through `changed`; the end of the gesture
// reports the final number through `committed` (the host compares it with its
// stored value and sends nothing when it is unchanged). A gesture that ends
// without its release (the grab taken away, the keys leaving mid-gesture, or the
// host abandoning it when its value comes to belong to another clip) commits
// nothing, shows the host's value again and reports `cancelled`, so that the
// host ends what it previews. After a press on the track the slider keeps the
// keyboard until another element takes it. A typed number is parsed strictly
// (blanks around it ignored) and limited to [minimum, maximum]; unparsable
// text reverts.
// It is committed on Enter, when the box loses the focus, or when typed values
// are due (`AppState.typed_values_due`, before a project command or a change
// of selection); while the user is typing, a new value from the host does not
// replace the typed text. Leaving the box without typing commits nothing. In
// the box, Up and Down step the value by `step` and commit it on their
// release, Escape drops what is typed, and Ctrl+Z and Ctrl+Shift+Z undo and
// redo the project unless the box holds typing not sent yet
// (`ValueBoxTyping`). A step, by the box's keys or the slider's, is a whole
// number of the units the box shows (at least one), from the value as the
// box shows it (`ClipInspector.stepped`), so every step shows in the box and
// lands on a value it shows. Values typed for a project that is being
// replaced are dropped (`AppState.typed_values_dropped`).
Item {
    id: slider
    property string label
    property real value: 0
    property real minimum: 0
    property real maximum: 0
    property real default_value: 0
    property real step: 1
    property int decimals: 0
    property string unit
    property bool animatable: false
    property var keyframe_state: ({ easing: 0, next_tick: -1, prev_tick: -1, has_keyframes: false, at_tick: false })
    property bool can_keyframe: false

    signal changed(real number)
    signal committed(real number)
    signal easing_picked(int index)
    signal toggle_keyframe()
    signal text_edited(string text)
    // A gesture or typing started: hosts capture the clip (and effect) the
    // edit belongs to here, so the commit goes there whatever is selected then.
    signal edit_began()
    // A drag or key steps ended without their commit.
    signal cancelled()

    property real live_value: clamp_value(value)
    readonly property real fraction: maximum > minimum
        ? Math.max(0, Math.min(1, (live_value - minimum) / (maximum - minimum))) : 0
    readonly property real fill_width: fraction * Math.max(0, track_area.width - 14)
    property bool dragging: false
    // An arrow, Home or End key is held: its release commits.
    property bool stepping: false
    property bool thumb_hovered: false
    property real drag_start_value: 0
    property real press_x: 0
    readonly property int halo_state: dragging ? 1 : (thumb_hovered || keys.activeFocus) ? 2 : 0
    // The step offered to assistive technology, made as the box's keys make
    // theirs: a whole number of the units the box shows.
    readonly property real accessible_step: ClipInspector.stepped(0, 1, Math.min(step, (maximum - minimum) / 100), decimals)
    readonly property alias text_edited_flag: box_typing.held
    // False for a host that gathers the typed value itself (`take_typed`)
    // when typed values are due.
    property bool commit_when_due: true
    readonly property alias value_text: input.text
    readonly property alias editing_text: input.activeFocus

    implicitHeight: 28
    height: 28
    implicitWidth: 96 + 62 + 20 + 3 * Theme.palette.spacing_medium
                   + (animatable ? 62 + Theme.palette.spacing_medium : 0)

    function clamp_value(v) {
        if (minimum > maximum) return minimum
        return Math.max(minimum, Math.min(maximum, v))
    }
    function format_value(v) {
        return ClipInspector.format_number(v, decimals === 0 ? 0 : decimals === 1 ? 1 : 2)
    }
    // `v` moved by `steps` steps, each one that the box shows.
    function stepped(v, steps) { return ClipInspector.stepped(v, steps, step, decimals) }
    function set_value(v) {
        if (!isFinite(v) || Math.abs(live_value - v) < 1e-6) return
        live_value = clamp_value(v)
        input.text = format_value(live_value)
        slider.changed(live_value)
    }
    function commit(v) {
        slider.committed(v)
    }
    // Ends a drag or key steps in flight without a commit; nothing when none
    // runs.
    function abandon() {
        if (!dragging && !stepping) return
        dragging = false
        stepping = false
        live_value = Qt.binding(() => clamp_value(value))
        if (!text_edited_flag) input.text = format_value(value)
        slider.cancelled()
    }
    function parse_typed(t) {
        const lo = minimum <= maximum ? minimum : maximum
        const hi = minimum <= maximum ? maximum : minimum
        return ClipInspector.parse_number(t, lo, hi)
    }
    // The number in the box's text `t`: the value stepped to, or what it reads.
    function typed_number(t) {
        const stepped = box_typing.stepped_value(t)
        return stepped !== undefined ? stepped : parse_typed(t)
    }
    function commit_text(t) {
        const parsed = typed_number(t)
        if (!box_typing.settle(format_value(value))) return
        if (parsed !== undefined) slider.committed(parsed)
    }
    // The typed number for a host to send with its own edit (undefined when
    // nothing was typed or it does not read): the box no longer holds it and
    // shows the value again.
    function take_typed() {
        const parsed = typed_number(input.text)
        return box_typing.settle(format_value(value)) ? parsed : undefined
    }
    // Up or Down in the box: the value, or the number typed, moved by
    // `steps` steps and held in the box until the key's release.
    function step_box(steps) {
        if (!(step > 0)) return
        const typed = text_edited_flag ? typed_number(input.text) : undefined
        const from = typed !== undefined ? typed : clamp_value(value)
        const to = clamp_value(stepped(from, steps))
        box_typing.show_held(format_value(to), to)
    }
    ValueBoxTyping {
        id: box_typing
        input: input
        onBegan: slider.edit_began()
        onStepped: (steps) => slider.step_box(steps)
        onStep_ended: slider.commit_text(input.text)
        onCancelled: box_typing.show(slider.format_value(slider.value))
    }
    // Assistive technology: each action is one whole gesture, as a click on
    // the track is: the edit begins, the value moves (`changed`) and is
    // committed. A value within 1e-6 of the live one, or not a number, does
    // nothing.
    function assistive_set(v) {
        if (!isFinite(v) || Math.abs(live_value - v) < 1e-6) return
        slider.edit_began()
        set_value(v)
        slider.committed(live_value)
    }
    function set_value_text(t) {
        const parsed = ClipInspector.parse_number(String(t), -3.4028234663852886e38, 3.4028234663852886e38)
        if (parsed !== undefined) assistive_set(parsed)
    }
    function increment() { assistive_set(stepped(live_value, 1)) }
    function decrement() { assistive_set(stepped(live_value, -1)) }

    onValueChanged: {
        // Back to following the host's value (and the range) until the next
        // edit; typed text stays until it is committed.
        live_value = Qt.binding(() => clamp_value(value))
        if (!text_edited_flag) input.text = format_value(value)
    }
    Connections {
        target: AppState
        enabled: slider.commit_when_due && slider.text_edited_flag
        function onTyped_values_due() { slider.commit_text(input.text) }
    }
    Connections {
        target: AppState
        enabled: slider.text_edited_flag
        function onTyped_values_dropped() { slider.take_typed() }
    }

    Row {
        id: row
        anchors.fill: parent
        spacing: Theme.palette.spacing_medium

        // Name: a double-click resets to the default.
        MouseArea {
            objectName: "name_area"
            width: 96
            height: 28
            cursorShape: Qt.PointingHandCursor
            onClicked: AppState.request_focus()
            onDoubleClicked: {
                AppState.request_focus()
                slider.edit_began()
                slider.committed(slider.default_value)
            }
            Label {
                objectName: "slider_name"
                width: 96
                height: 28
                text: slider.label
                color: Theme.palette.text_secondary
                text_style: Theme.palette.text_label
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
        }

        Item {
            id: track_area
            objectName: "track_area"
            width: Math.max(0, row.width - 96 - 62 - 20 - 3 * row.spacing
                            - (slot_loader.active ? slot_loader.width + row.spacing : 0))
            height: 28
            opacity: slider.enabled ? 1.0 : 0.4

            // What assistive technology reads: the live value, its bounds and
            // step. A client sets a value by writing `value`: the write goes
            // through set_value_text, and the node shows the live value again
            // (kept by the Binding element, which a write does not remove).
            property real value: 0
            Binding on value { value: slider.live_value }
            readonly property real minimumValue: slider.minimum
            readonly property real maximumValue: slider.maximum
            readonly property real stepSize: slider.accessible_step
            onValueChanged: {
                if (Math.abs(value - slider.live_value) < 1e-6) return
                const wanted = value
                value = slider.live_value
                slider.set_value_text(wanted)
            }
            Accessible.role: Accessible.Slider
            Accessible.name: slider.label
            Accessible.onIncreaseAction: slider.increment()
            Accessible.onDecreaseAction: slider.decrement()

            Rectangle {
                x: 7; y: 12
                width: Math.max(0, track_area.width - 14)
                height: 4
                radius: 2
                color: "#1fffffff"
            }
            Rectangle {
                objectName: "track_fill"
                x: 7; y: 12
                width: slider.fill_width
                height: 4
                radius: 2
                color: Theme.palette.highlight
            }
            Rectangle {
                objectName: "halo"
                property real halo_size: slider.halo_state === 1 ? 26 : slider.halo_state === 2 ? 22 : 0
                width: halo_size
                height: halo_size
                radius: halo_size / 2
                x: slider.fill_width + 7 - halo_size / 2
                y: 14 - halo_size / 2
                color: "#ffffffff"
                opacity: 0.15
                Behavior on halo_size { NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
            }
            Rectangle {
                objectName: "thumb"
                x: slider.fill_width
                y: 7
                width: 14
                height: 14
                radius: 7
                color: "#ffffffff"
                border.width: 1
                border.color: "#33000000"
            }
            MouseArea {
                id: track_touch
                objectName: "track_touch"
                anchors.fill: parent
                enabled: slider.enabled
                hoverEnabled: true
                preventStealing: true
                acceptedButtons: Qt.LeftButton
                function over_thumb(mx, my) {
                    return my >= 7 && my <= 21 && mx >= slider.fill_width && mx <= slider.fill_width + 14
                }
                onPositionChanged: (mouse) => {
                    slider.thumb_hovered = over_thumb(mouse.x, mouse.y)
                    if (!slider.dragging) return
                    const w = track_area.width - 14
                    const offset = w > 0 ? (slider.maximum - slider.minimum) * (mouse.x - slider.press_x) / w : 0
                    slider.set_value(slider.drag_start_value + offset)
                }
                onExited: slider.thumb_hovered = false
                onPressed: (mouse) => {
                    // A drag starts from what the panes have sent: a value
                    // typed in a box (this one's or another's) goes out first.
                    AppState.commit_typed_values()
                    slider.edit_began()
                    if (!over_thumb(mouse.x, mouse.y)) {
                        const w = track_area.width
                        slider.set_value(w > 0 ? slider.minimum + (slider.maximum - slider.minimum) * mouse.x / w
                                               : slider.minimum)
                    }
                    slider.press_x = mouse.x
                    slider.drag_start_value = slider.live_value
                    keys.forceActiveFocus()
                    keys.keys_taken_by_press = true
                    slider.dragging = true
                }
                onReleased: {
                    if (slider.dragging) {
                        slider.dragging = false
                        slider.stepping = false
                        slider.commit(slider.live_value)
                    }
                }
                // A stolen grab ends the drag without committing.
                onCanceled: slider.abandon()
            }
            Item {
                id: keys
                objectName: "slider_keys"
                width: 0
                height: 0
                enabled: slider.enabled
                activeFocusOnTab: true
                // How the keys came here, and whether a gesture runs, for
                // Escape (the window's): after a press it ends a gesture or
                // else clears the selection; reached by Tab it hands the keys
                // back first.
                property bool keys_taken_by_press: false
                readonly property bool gesture_under_way: slider.dragging || slider.stepping
                Keys.onPressed: (event) => {
                    event.accepted = false
                    if (!slider.enabled || !(slider.step > 0)) return
                    let handled = true
                    switch (event.key) {
                    case Qt.Key_Right: slider.set_value(slider.stepped(slider.live_value, 1)); break
                    case Qt.Key_Left: slider.set_value(slider.stepped(slider.live_value, -1)); break
                    case Qt.Key_Home: slider.set_value(slider.minimum); break
                    case Qt.Key_End: slider.set_value(slider.maximum); break
                    default: handled = false
                    }
                    if (handled && !event.isAutoRepeat) slider.edit_began()
                    if (handled) slider.stepping = true
                    event.accepted = handled
                }
                Keys.onReleased: (event) => {
                    if (!slider.enabled) { event.accepted = false; return }
                    event.accepted = true
                    if (event.isAutoRepeat || !(slider.step > 0)) return
                    if (event.key === Qt.Key_Right || event.key === Qt.Key_Left
                            || event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                        slider.stepping = false
                        slider.commit(slider.live_value)
                    }
                }
                // The keys went elsewhere (Escape hands them back to the
                // timeline, another element took them): a drag or steps under
                // way are abandoned, as their release would go elsewhere too.
                onActiveFocusChanged: {
                    if (activeFocus) return
                    keys_taken_by_press = false
                    slider.abandon()
                }
            }
        }

        Rectangle {
            objectName: "value_box"
            width: 62
            height: 28
            radius: Theme.palette.radius_small
            border.color: Theme.palette.highlight
            border.width: input.activeFocus ? 1 : 0
            color: input.activeFocus ? "#ff202020" : "#ff1a1a1a"
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
            Behavior on border.width { NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.IBeamCursor
                onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
            }
            TextInput {
                id: input
                objectName: "value_input"
                // Typing or a step not sent yet: what opens by itself waits for it.
                readonly property bool typing_held: box_typing.held
                x: Theme.palette.spacing_small
                width: Math.max(62 - 2 * Theme.palette.spacing_small, 0)
                height: 28
                text: slider.format_value(slider.value)
                horizontalAlignment: TextInput.AlignRight
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                selectByMouse: true
                color: Theme.palette.text_primary
                selectionColor: Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.33)
                selectedTextColor: Theme.palette.text_primary
                cursorDelegate: Rectangle { width: 1; color: Theme.palette.text_primary; visible: input.cursorVisible }
                font.family: Theme.palette.font_family !== "" ? Theme.palette.font_family : Qt.application.font.family
                font.pixelSize: Theme.palette.text_body.size
                font.weight: Theme.palette.text_body.weight
                onTextEdited: {
                    box_typing.text_edited()
                    slider.text_edited(text)
                }
                onAccepted: slider.commit_text(text)
                onActiveFocusChanged: if (!activeFocus) slider.commit_text(text)
                Keys.onPressed: (event) => { event.accepted = box_typing.key_pressed(event) }
                Keys.onReleased: (event) => { event.accepted = box_typing.key_released(event) }
            }
        }

        Label {
            objectName: "slider_unit"
            width: 20
            height: 28
            text: slider.unit
            color: Theme.palette.text_muted
            text_style: Theme.palette.text_label
            verticalAlignment: Text.AlignVCenter
        }

        Loader {
            id: slot_loader
            objectName: "easing_slot"
            active: slider.animatable
            width: active ? 62 : 0
            height: 28
            sourceComponent: ValueSliderEasingSlot { owner: slider; width: 62 }
        }
    }
}
