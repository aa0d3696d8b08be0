import QtQuick
import Vantrel

// One dialog of the window's DialogStack: loaded while it is `shown`, drawn
// above the layers declared before it. While it is the topmost shown layer
// it holds the keys (see DialogStack): Escape and Enter raise the signals
// below, and nothing else reaches the shortcuts or the boxes underneath, nor
// does any press, drag, wheel or hover reach what lies behind it (a dialog is
// modal).
//
// A layer that opens by itself (not inside the user's own key or click: a
// notice of the program's, a worker's result) while a box that takes typing
// holds the keys shows aside: drawn at once, and over the window as any
// dialog, but every key stays the box's, Enter and Escape too. It takes the
// keys when the user clicks it (or beside it), or once no box holds them
// (DialogStack). One that opens while a mouse button is held waits for the
// release first, so that the press under way ends where it began.
Loader {
    id: layer
    property string name
    property bool open: false
    // Shown now: open, and not waiting for the user to finish.
    readonly property bool shown: shown_now
    property bool shown_now: false
    property bool waiting: false
    // Shown without the keys, which a box being typed in keeps.
    property bool aside: false
    // False for a layer that takes the keys whenever it opens, once what is
    // typed has gone out: it answers a command of the user's own (the
    // notice of a project being opened, which replaces what they were typed
    // for; the relink of an opened project's missing media).
    property bool waits_for_user: true
    // When the last layer closes, the keys go back to what held them before
    // the stack opened; clear, to the shortcuts (what held them belonged to
    // what the dialog replaced).
    property bool returns_keys: true
    // Mark for DialogStack, which finds its layers among its children.
    readonly property bool is_dialog_layer: true
    readonly property var stack: parent && parent.layer_opened !== undefined ? parent : null

    signal escape_pressed()
    signal enter_pressed()

    active: shown_now

    // Under the dialog and over everything behind it: every press, drag,
    // wheel and hover the dialog leaves is taken here, and the pointer shows
    // as an arrow.
    MouseArea {
        objectName: "dialog_guard"
        z: -1
        anchors.fill: parent
        visible: layer.shown_now
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        cursorShape: Qt.ArrowCursor
        onWheel: (wheel) => { wheel.accepted = true }
    }
    // A press on a layer shown aside, on its dialog or beside it, is the user
    // turning to it: it takes the keys, and the press goes on to what it
    // landed on (a dialog takes every press on itself, so the guard under it
    // would never see one).
    MouseArea {
        objectName: "aside_press"
        z: 1
        anchors.fill: parent
        visible: layer.shown_now && layer.aside
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => {
            mouse.accepted = false
            layer.claim_keys()
        }
    }

    // Keys that a focused control inside the dialog (a text field, a slider)
    // leaves unhandled come up here, not through the window's key scope.
    Keys.onPressed: (event) => { event.accepted = layer.key_pressed(event) }
    Keys.onReleased: (event) => { event.accepted = true }
    onLoaded: if (shown_now && stack) stack.layer_opened(layer)
    onOpenChanged: {
        if (!open) {
            waiting = false
            aside = false
            show(false)
            return
        }
        // Decided before anything shows: a layer that takes the keys for a
        // moment would already have sent the typing it took them from.
        if (waits_for_user && stack && !AppState.user_acting()) {
            if (AppState.button_held()) {
                waiting = true
                stack.layer_waits(layer)
                return
            }
            aside = AppState.box_holds_keys(layer)
        }
        show(true)
    }
    // The stack shows a waiting layer once the button is let go.
    function show_waiting() {
        if (!waiting) return
        waiting = false
        if (!open) return
        aside = AppState.box_holds_keys(layer)
        show(true)
    }
    // A layer shown aside takes the keys.
    function claim_keys() {
        if (!aside) return
        aside = false
        if (stack) stack.layer_claims(layer)
        else take_keys()
    }
    function show(now) {
        if (shown_now === now) return
        shown_now = now
        if (now) {
            // A layer without content takes the keys as it shows.
            if (status !== Loader.Ready) {
                if (stack) stack.layer_opened(layer)
                else if (!aside) forceActiveFocus()
            }
            return
        }
        if (stack) stack.layer_closed(layer)
        else AppState.request_focus()
    }

    // The dialog's first box that takes typing, in the order it is drawn,
    // takes the keys; a dialog without one holds them itself.
    function take_keys() {
        const field = item ? first_field(item) : null
        if (field) field.forceActiveFocus()
        else forceActiveFocus()
    }
    function first_field(item) {
        if (!item.visible || !item.enabled) return null
        if (typeof item.cursorPosition === "number" && item.readOnly === false) return item
        const kids = item.children
        for (let i = 0; i < kids.length; ++i) {
            const found = first_field(kids[i])
            if (found) return found
        }
        return null
    }

    // Returns true: an open dialog takes every key.
    function key_pressed(event) {
        if (event.key === Qt.Key_Escape) escape_pressed()
        else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) enter_pressed()
        return true
    }
}
