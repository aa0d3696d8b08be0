import QtQuick
import Vantrel

// One dialog of the window's DialogStack: loaded while `open`, drawn above the
// layers declared before it. While it is the topmost open layer it receives
// every key first: Escape and Enter raise the signals below, and nothing else
// reaches the shortcuts underneath (a dialog is modal).
Loader {
    id: layer
    property string name
    property bool open: false
    // Mark for DialogStack, which finds its layers among its children.
    readonly property bool is_dialog_layer: true

    signal escape_pressed()
    signal enter_pressed()

    active: open

    // Keys that a focused control inside the dialog (a text field, a slider)
    // leaves unhandled come up here, not through the window's key scope.
    Keys.onPressed: (event) => { event.accepted = layer.key_pressed(event) }
    // A dialog that closes while one of its controls has the focus hands it
    // back to the window, so the shortcuts work again.
    onOpenChanged: if (!open) AppState.request_focus()

    // Returns true: an open dialog takes every key.
    function key_pressed(event) {
        if (event.key === Qt.Key_Escape) escape_pressed()
        else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) enter_pressed()
        return true
    }
}
