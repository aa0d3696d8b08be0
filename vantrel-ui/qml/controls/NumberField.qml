import QtQuick
import Vantrel

// A compact box for typing one number, with a one-letter caption at its left
// end. It shows the host's value rounded to a whole number and reports a typed
// number through `committed` on Enter, when the focus leaves, or when typed
// values are due (`AppState.typed_values_due`, before a project command or a
// change of selection); the host answers by changing `value`. Text that is not
// a plain finite number is dropped and the field shows the host's value again.
// Leaving the field without typing sends nothing. While the user is typing, a
// new value from the host does not replace the typed text. Up and Down step
// the number by `step` (made a whole number, at least 1, as the field shows
// whole numbers) from the number as the field shows it, Escape drops what is typed, and Ctrl+Z and Ctrl+Shift+Z undo
// and redo the project unless the field holds typing not sent yet
// (`ValueBoxTyping`). Values typed for a project that is being replaced are
// dropped (`AppState.typed_values_dropped`).
Item {
    id: field
    property string caption
    property real value: 0
    property real step: 1

    // A typed number, parsed strictly; the host checks its own range.
    signal committed(real number)
    // The user started typing: hosts capture what the edit belongs to here.
    signal edit_began()
    signal text_edited(string text)

    // False for a host that gathers this field's typed value itself
    // (`take_typed`) when typed values are due.
    property bool commit_when_due: true
    readonly property alias editing: input.activeFocus
    readonly property alias text: input.text
    // True from the first keystroke (or step) until the typed text is
    // committed or taken, or the field's own undo has taken it all back.
    readonly property alias edited: box_typing.held

    width: 92
    height: 28
    implicitWidth: 92
    implicitHeight: 28

    function display_text(v) { return ClipInspector.format_number(v, 0) }

    function parse(t) { return ClipInspector.parse_number(t, -3.4028234663852886e38, 3.4028234663852886e38) }
    // The number in the box's text `t`: the value stepped to, or what it reads.
    function typed_number(t) {
        const stepped = box_typing.stepped_value(t)
        return stepped !== undefined ? stepped : parse(t)
    }
    function commit_text(t) {
        const parsed = typed_number(t)
        if (!box_typing.settle(display_text(field.value))) return
        if (parsed !== undefined) field.committed(parsed)
    }
    // The typed number for a host to send with its own edit (undefined when
    // nothing was typed or it does not read): the field no longer holds it and
    // shows the host's value again.
    function take_typed() {
        const parsed = typed_number(input.text)
        return box_typing.settle(display_text(field.value)) ? parsed : undefined
    }
    function step_by(steps) {
        const typed = field.edited ? typed_number(input.text) : undefined
        const to = ClipInspector.stepped(typed !== undefined ? typed : field.value, steps, field.step, 0)
        box_typing.show_held(display_text(to), to)
    }

    ValueBoxTyping {
        id: box_typing
        input: input
        onBegan: field.edit_began()
        onStepped: (steps) => field.step_by(steps)
        onStep_ended: field.commit_text(input.text)
        onCancelled: box_typing.show(field.display_text(field.value))
    }

    onValueChanged: { if (!edited) input.text = display_text(value) }

    Connections {
        target: AppState
        enabled: field.commit_when_due && field.edited
        function onTyped_values_due() { field.commit_text(input.text) }
    }
    Connections {
        target: AppState
        enabled: field.edited
        function onTyped_values_dropped() { field.take_typed() }
    }

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: Theme.palette.radius_small
        color: input.activeFocus ? "#ff202020" : "#ff1a1a1a"
        border.color: Theme.palette.highlight
        border.width: input.activeFocus ? 1 : 0
        clip: true
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
        Behavior on border.width { NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.IBeamCursor
            onPressed: (mouse) => { input.forceActiveFocus(); mouse.accepted = false }
        }
        TextInput {
            id: input
            objectName: "number_input"
            // Typing or a step not sent yet: what opens by itself waits for it.
            readonly property bool typing_held: box_typing.held
            x: 24
            width: Math.max(68 - Theme.palette.spacing_tiny, 0)
            height: 28
            text: field.display_text(field.value)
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
                field.text_edited(text)
            }
            onAccepted: field.commit_text(text)
            onActiveFocusChanged: if (!activeFocus) field.commit_text(text)
            Keys.onPressed: (event) => { event.accepted = box_typing.key_pressed(event) }
            Keys.onReleased: (event) => { event.accepted = box_typing.key_released(event) }
        }
    }
    Label {
        x: Theme.palette.spacing_small
        width: 16
        height: 28
        text: field.caption
        color: Theme.palette.text_muted
        text_style: Theme.palette.text_label
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        accessible_role: Accessible.NoRole
    }
}
