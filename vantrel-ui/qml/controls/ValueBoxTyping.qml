import QtQuick
import Vantrel

// The typing and the keys of a value box (a number field, a slider's value
// box, the font size box), which its text input hands here. The box keeps
// every key it can use, so none reaches the window's shortcuts while the box
// holds typing not sent:
// - Up and Down step the box's value (Shift: ten steps), starting from what is
//   typed when it reads; the box shows the value stepped to, rounded as it
//   shows values, and the key's release sends the value itself
//   (`step_ended`, `stepped_value`). A step goes from the value as the box
//   shows it and lands on a unit it shows (`ClipInspector.stepped`): 12.4,
//   shown "12", and Up sends 13, as the slider's own keys do; nothing else
//   sends it (`settle`).
// - Escape over typing not sent puts the box back to its value and sends
//   nothing (`cancelled`); with nothing typed it goes on to the window.
// - Left and Right at the ends of its text do nothing.
// - Ctrl+Z and Ctrl+Shift+Z undo and redo the project unless the box holds
//   typing: its own undo takes the typing back first, and its own redo puts
//   back what that undo took.
// The box holds typing from the user's first keystroke until the host sends or
// takes it, or the box's own undo has taken the text back to where it began.
// Text the user typed is typing even when it reads as what the box showed: a
// value that shows rounded (99.6 as "100") is sent when "100" is typed.
QtObject {
    id: typing
    property TextInput input: null
    // Typing (or a stepped value) that the host has not sent or taken yet.
    property bool held: false
    // An Up or Down key is down: its release sends the value stepped to.
    property bool stepping: false
    // The value stepped to and the text the box shows for it, while the box
    // still shows that text; null otherwise.
    property var step_shown: null

    // The user began typing or stepping: hosts capture what the edit belongs
    // to here.
    signal began()
    // Up or Down: the host shows its value moved by `steps` steps
    // (`show_held`), from the typed number when there is one.
    signal stepped(real steps)
    // The Up or Down key went up: the host sends what the box holds.
    signal step_ended()
    // Escape over typing: the host shows its value again (`show`).
    signal cancelled()

    // Puts `text` in the box as its value: nothing held, and the box's own
    // undo starts again from here.
    function show(text) {
        held = false
        stepping = false
        step_shown = null
        put(text)
    }
    // The box goes back to showing `text`; true when it held a value to send:
    // typing, or a step whose key went up. A step that ends otherwise (the
    // keys leave the box, typed values are due, the clip goes) sends nothing,
    // as a slider's key steps do.
    function settle(text) {
        const send = held && !stepping
        show(text)
        return send
    }
    // Puts `text` in the box as a value to send, as if typed: the one of
    // `value` (a step), when given.
    function show_held(text, value) {
        put(text)
        held = true
        step_shown = value === undefined ? null : { text: text, value: value }
    }
    // The value stepped to, while the box shows `text` for it; else undefined
    // (the host reads the text).
    function stepped_value(text) {
        return step_shown !== null && text === step_shown.text ? step_shown.value : undefined
    }
    function put(text) {
        // The same text again would keep the undo steps of the typing before.
        if (input.text === text && input.canUndo) input.text = ""
        input.text = text
    }
    // The text input's `textEdited`.
    function text_edited() {
        step_shown = null
        if (held) return
        held = true
        typing.began()
    }
    // The box's own undo has nothing left to take back: the text is where it
    // began, and nothing typed is held.
    property Connections undo_watch: Connections {
        target: typing.input
        function onCanUndoChanged() { if (!typing.input.canUndo) typing.held = false }
    }
    // The text input's key presses, before it acts on them; true when taken.
    function key_pressed(event) {
        if (EditorActions.value_box_history_key(event, held, input)) return true
        if (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) return false
        switch (event.key) {
        case Qt.Key_Up:
        case Qt.Key_Down: {
            if (!event.isAutoRepeat && !stepping && !held) typing.began()
            stepping = true
            const steps = (event.modifiers & Qt.ShiftModifier) ? 10 : 1
            typing.stepped(event.key === Qt.Key_Up ? steps : -steps)
            return true
        }
        case Qt.Key_Escape:
            if (!held) return false
            typing.cancelled()
            return true
        // At an end of the text, with nothing selected, the caret has nowhere
        // to go: the box keeps the key all the same.
        case Qt.Key_Left:
            return input.cursorPosition === 0 && input.selectionStart === input.selectionEnd
        case Qt.Key_Right:
            return input.cursorPosition === input.length && input.selectionStart === input.selectionEnd
        }
        return false
    }
    // The text input's key releases; true when taken.
    function key_released(event) {
        if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down) return false
        if (event.isAutoRepeat || !stepping) return true
        stepping = false
        typing.step_ended()
        return true
    }
}
