import QtQuick
import Vantrel

// One dialog of the window's DialogStack: loaded while `open`, drawn above the
// layers declared before it. While it is the topmost open layer it holds the
// keys (see DialogStack): Escape and Enter raise the signals below, and
// nothing else reaches the shortcuts or the boxes underneath (a dialog is
// modal).
Loader {
    id: layer
    property string name
    property bool open: false
    // When the last layer closes, the keys go back to what held them before
    // the stack opened; clear, to the shortcuts (what held them belonged to
    // what the dialog replaced).
    property bool returns_keys: true
    // Mark for DialogStack, which finds its layers among its children.
    readonly property bool is_dialog_layer: true
    readonly property var stack: parent && parent.layer_opened !== undefined ? parent : null

    signal escape_pressed()
    signal enter_pressed()

    active: open

    // Keys that a focused control inside the dialog (a text field, a slider)
    // leaves unhandled come up here, not through the window's key scope.
    Keys.onPressed: (event) => { event.accepted = layer.key_pressed(event) }
    Keys.onReleased: (event) => { event.accepted = true }
    onLoaded: if (open && stack) stack.layer_opened(layer)
    onOpenChanged: {
        if (open) {
            // A layer without content takes the keys as it opens.
            if (status !== Loader.Ready) {
                if (stack) stack.layer_opened(layer)
                else forceActiveFocus()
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
