import QtQuick
import Vantrel

// The number box of the font size row. It shows the clip's size rounded;
// while the slider moves it shows the live size. Return or leaving the box
// after typing hands the text on once; leaving it untouched sends nothing.
// What is typed stays in the box until it is handed on or taken (`take`): a
// new size of the clip meanwhile does not replace it.
// Up and Down step the size by one and hand it on at their release, Escape
// drops what is typed, and Ctrl+Z and Ctrl+Shift+Z undo and redo the project
// unless the box holds typing not handed on yet (`ValueBoxTyping`).
Rectangle {
    id: box
    property real stored_size: 0
    readonly property alias edited: box_typing.held
    readonly property alias text: input.text
    readonly property alias input: input
    signal accepted_text(string text)

    // The live size of a slider gesture shows until the box follows the clip
    // again.
    property bool showing_live: false
    function show_size(size) {
        showing_live = true
        input.text = String(Math.round(size))
    }
    function follow_clip() {
        showing_live = false
        box_typing.show(String(Math.round(box.stored_size)))
    }
    onStored_sizeChanged: if (!edited && !showing_live) follow_clip()
    // A step whose key is still down when the box is left sends nothing.
    function accept() {
        if (!edited) return
        if (box_typing.stepping) {
            follow_clip()
            return
        }
        box_typing.held = false
        box.accepted_text(input.text)
    }
    // Up or Down: the size shown, or the size typed, moved by whole points.
    function step_by(steps) {
        const typed = edited ? TextStyleRules.typed_font_size(input.text) : undefined
        const from = Math.round(typed !== undefined ? typed : box.stored_size)
        box_typing.show_held(String(TextStyleRules.clamp_font_size(from + steps)))
    }
    ValueBoxTyping {
        id: box_typing
        input: input
        onStepped: (steps) => box.step_by(steps)
        onStep_ended: box.accept()
        onCancelled: box.follow_clip()
    }
    // The typed text for the pane to send with its own edit, or undefined
    // when nothing was typed (or a step's key is still down); the box goes
    // back to the clip's size.
    function take() {
        if (!edited) return undefined
        const t = input.text
        const send = !box_typing.stepping
        follow_clip()
        return send ? t : undefined
    }

    width: 56
    height: 28
    radius: Theme.palette.radius_small
    // A little lighter, and outlined, while the number has the keyboard; both
    // ease over 120 ms, from wherever a change in flight has got to.
    color: input.activeFocus ? "#ff202020" : "#ff1a1a1a"
    border.width: input.activeFocus ? 1 : 0
    border.color: Theme.palette.highlight
    Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
    Behavior on border.width { NumberAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] } }
    clip: true

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.IBeamCursor
        onClicked: input.forceActiveFocus()
    }
    TextInput {
        id: input
        objectName: "font_size_input"
        // Typing or a step not sent yet: what opens by itself waits for it.
        readonly property bool typing_held: box_typing.held
        anchors.fill: parent
        anchors.rightMargin: Theme.palette.spacing_small
        horizontalAlignment: TextInput.AlignRight
        verticalAlignment: TextInput.AlignVCenter
        selectByMouse: true
        color: Theme.palette.text_primary
        selectionColor: Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.33)
        selectedTextColor: Theme.palette.text_primary
        font.pixelSize: Theme.palette.text_body.size
        Component.onCompleted: text = String(Math.round(box.stored_size))
        Accessible.role: Accessible.EditableText
        Accessible.name: "Font size"
        onTextEdited: box_typing.text_edited()
        onAccepted: box.accept()
        onActiveFocusChanged: { if (!activeFocus) box.accept() }
        Keys.onPressed: (event) => { event.accepted = box_typing.key_pressed(event) }
        Keys.onReleased: (event) => { event.accepted = box_typing.key_released(event) }
    }
}
