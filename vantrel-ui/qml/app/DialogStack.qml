import QtQuick

// The window's dialogs as one stack: its DialogLayer children, bottom first
// (a later layer is drawn above an earlier one). The window hands every key
// to `key_pressed` before its shortcut table; the topmost open layer alone
// answers it.
Item {
    id: stack

    // The topmost open layer, or null.
    readonly property var top_layer: {
        for (let i = children.length - 1; i >= 0; --i) {
            const c = children[i]
            if (c.is_dialog_layer === true && c.open) return c
        }
        return null
    }
    readonly property string top_name: top_layer ? top_layer.name : ""
    readonly property bool any_open: top_layer !== null

    // The names of the open layers, bottom first.
    function open_names() {
        const names = []
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            if (c.is_dialog_layer === true && c.open) names.push(c.name)
        }
        return names
    }

    // True when a dialog took the key (every key while one is open).
    function key_pressed(event) {
        return top_layer ? top_layer.key_pressed(event) : false
    }
}
