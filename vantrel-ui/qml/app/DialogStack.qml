import QtQuick
import QtQuick.Controls
import Vantrel

// The window's dialogs as one stack: its DialogLayer children, bottom first
// (a later layer is drawn above an earlier one). The window hands every key
// to `key_pressed` before its shortcut table; the topmost open layer alone
// answers it.
//
// While any layer is open the keys stay inside the topmost one, wherever
// they were before: a layer that opens takes them (its first box that takes
// typing, else the layer itself), and whatever takes them from it meanwhile
// outside the stack (a box of the inspector given the focus again, the
// shortcut scope) gives them back at once. A popup or menu (in the window's
// overlay, above every layer) keeps them while it is open. When the last
// layer closes the keys go back to the item that held them before the first
// one opened, when it is still there to take them; otherwise to the
// shortcuts. Every layer declared here gets this without being named, as it
// does the guard that keeps the pointer from what lies behind it.
//
// A layer that opens by itself while a box that takes typing holds the keys
// (DialogLayer) shows aside: drawn, and holding the pointer, but the keys
// stay with the box, and with the layer below that holds them (the settings
// box typed in). It takes them when the user clicks it or beside it, or once
// no box holds them (a click elsewhere, Enter or Escape that leaves the box,
// the box gone). One that opens while a button is held waits for the
// release here.
Item {
    id: stack

    // The topmost shown layer, or null.
    readonly property var top_layer: topmost()
    readonly property string top_name: top_layer ? top_layer.name : ""
    readonly property bool any_open: top_layer !== null
    // What held the keys before the first layer opened (null once it is gone),
    // and whether they go back to it: not after a layer that replaced what it
    // belonged to (the notice of a project opening) was open.
    property Item held_before: null
    property bool keys_return: true
    // The last item outside the stack and the popups that held the keys: a
    // dialog opened from a menu returns them there, not to the menu.
    property Item held_outside: null
    property bool reclaiming: false

    function topmost() {
        for (let i = children.length - 1; i >= 0; --i) {
            const c = children[i]
            if (c.is_dialog_layer === true && c.shown) return c
        }
        return null
    }
    // The topmost shown layer that holds the keys: not one shown aside.
    function keyed_top() {
        for (let i = children.length - 1; i >= 0; --i) {
            const c = children[i]
            if (c.is_dialog_layer === true && c.shown && !c.aside) return c
        }
        return null
    }
    function aside_layers() {
        const found = []
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            if (c.is_dialog_layer === true && c.shown && c.aside) found.push(c)
        }
        return found
    }
    // The names of the layers shown aside, bottom first.
    function aside_names() { return aside_layers().map((c) => c.name) }

    // The names of the shown layers, bottom first.
    function open_names() {
        const names = []
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            if (c.is_dialog_layer === true && c.shown) names.push(c.name)
        }
        return names
    }
    // The names of the layers that wait for the user to finish, bottom first.
    function waiting_names() {
        const names = []
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            if (c.is_dialog_layer === true && c.waiting) names.push(c.name)
        }
        return names
    }

    // A layer opened by itself while a button was held: it shows once the
    // button is let go.
    function layer_waits(layer) { waiting_watch.start() }
    function show_waiting() {
        if (AppState.button_held()) return
        waiting_watch.stop()
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            if (c.is_dialog_layer === true && c.waiting) c.show_waiting()
        }
    }
    Timer {
        id: waiting_watch
        interval: 100
        repeat: true
        onTriggered: stack.show_waiting()
    }
    // The layers shown aside take the keys once no box holds them (the box
    // gone or hidden leaves no item to say so).
    function claim_when_free() {
        const aside = aside_layers()
        if (aside.length === 0) {
            aside_watch.stop()
            return
        }
        if (AppState.box_holds_keys(stack)) return
        aside_watch.stop()
        for (const c of aside) c.claim_keys()
    }
    Timer {
        id: aside_watch
        interval: 100
        repeat: true
        onTriggered: stack.claim_when_free()
    }

    // True when a dialog took the key (every key while one is open).
    function key_pressed(event) {
        const top = keyed_top()
        return top ? top.key_pressed(event) : false
    }

    function inside(item, ancestor) {
        for (let p = item; p; p = p.parent) if (p === ancestor) return true
        return false
    }
    // In a popup or menu: the window's overlay holds those.
    function in_popup(item) {
        const overlay = stack.Overlay.overlay
        return !!overlay && item !== overlay && inside(item, overlay)
    }

    // An item that holds the keys of its own: not the stack's (a layer that
    // closed keeps them until something takes them), nor an item the stack
    // lies in (the window's content, which has them once the item that held
    // them went away, and would give them to the layer that last had them).
    function own_holder(item) {
        return !!item && !inside(item, stack) && !inside(stack, item)
    }
    // A layer opened (its content is loaded).
    function layer_opened(layer) {
        const holder = own_holder(stack.Window.activeFocusItem) ? stack.Window.activeFocusItem : null
        // With no holder the window is not active (a file dialog of the
        // desktop over it, whose choice opened this layer): the keys go back
        // to the box that held them before it.
        if (held_before === null && !holder) held_before = held_outside
        else if (held_before === null)
            held_before = in_popup(holder) ? held_outside : holder
        if (!layer.returns_keys) keys_return = false
        // Shown aside, it leaves the keys where they are.
        if (layer.aside) {
            aside_watch.start()
            return
        }
        const top = keyed_top()
        if (top) top.take_keys()
    }
    // A layer shown aside takes the keys: the topmost one that holds them
    // has them.
    function layer_claims(layer) {
        const top = keyed_top()
        if (top) top.take_keys()
    }
    // A layer closed: the keys go to the layer now on top, or back where they
    // were before the stack opened.
    function layer_closed(layer) {
        // A layer may learn only while open that what it was for replaced
        // what held the keys (a project that did open, not one that failed).
        if (!layer.returns_keys) keys_return = false
        const top = keyed_top()
        if (top) {
            const holder = stack.Window.activeFocusItem
            if (!holder || !inside(holder, top)) top.take_keys()
            return
        }
        const back = keys_return ? held_before : null
        held_before = null
        keys_return = true
        // The closed layer lets the keys go, so that no scope hands them
        // back to it.
        layer.focus = false
        if (own_holder(back) && back.visible && back.enabled) {
            back.forceActiveFocus()
            if (own_holder(stack.Window.activeFocusItem)) return
        }
        // What held them is gone, or did not take them: the main content does.
        AppState.request_focus()
    }
    // The shortcuts are asked to take the keys while a layer is open: the
    // layer takes them instead.
    function take_keys() {
        // A layer shown aside is what the keys go to once no box has them.
        for (const c of aside_layers()) c.claim_keys()
        const top = keyed_top()
        if (!top) return false
        top.take_keys()
        return true
    }

    Connections {
        target: stack.Window.window
        function onActiveFocusItemChanged() {
            if (stack.reclaiming) return
            const holder = stack.Window.activeFocusItem
            // A layer shown aside that the user clicked into, or that no box
            // leaves the keys to any more, takes them.
            const aside = stack.aside_layers()
            if (aside.length > 0 && holder && !AppState.box_holds_keys(stack)) {
                for (const c of aside) c.claim_keys()
                return
            }
            const top = stack.keyed_top()
            if (!top && stack.own_holder(holder) && !stack.in_popup(holder)) stack.held_outside = holder
            if (!top || !holder || stack.inside(holder, top) || stack.in_popup(holder)) return
            // A box behind took the keys (a popup that closed gave them back
            // to it): they go back to the dialog, to the field of it that
            // had them, and to that box once the stack closes, if nothing
            // else held them before.
            if (stack.held_before === null && !stack.inside(holder, stack)) stack.held_before = holder
            stack.reclaiming = true
            top.forceActiveFocus()
            stack.reclaiming = false
        }
    }
}
