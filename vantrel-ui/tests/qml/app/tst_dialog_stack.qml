import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The dialog stack: the last open layer is the top, it alone answers a key,
// and with no dialog open keys pass through to the shortcuts.
TestCase {
    id: test
    name: "DialogStack"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: stack_component
        DialogStack {
            property var escapes: []
            property var enters: []
            DialogLayer { name: "a"; onEscape_pressed: parent.escapes.push(name); onEnter_pressed: parent.enters.push(name) }
            DialogLayer { name: "b"; onEscape_pressed: parent.escapes.push(name); onEnter_pressed: parent.enters.push(name) }
            DialogLayer { name: "c"; onEscape_pressed: parent.escapes.push(name); onEnter_pressed: parent.enters.push(name) }
        }
    }

    function init() { Probe.fresh_globals() }

    function layer_named(stack, name) {
        for (let i = 0; i < stack.children.length; ++i)
            if (stack.children[i].name === name) return stack.children[i]
        return null
    }

    function test_top_takes_the_key_data() {
        const esc = Qt.Key_Escape, ret = Qt.Key_Return, k = Qt.Key_K
        return [
            { tag: "none open: keys pass", open: [], key: esc, top: "", taken: false, escapes: [], enters: [] },
            { tag: "one open takes Escape", open: ["a"], key: esc, top: "a", taken: true, escapes: ["a"], enters: [] },
            { tag: "the later layer is the top", open: ["a", "c"], key: esc, top: "c", taken: true, escapes: ["c"], enters: [] },
            { tag: "order of declaration, not of opening", open: ["c", "b"], key: ret, top: "c", taken: true, escapes: [], enters: ["c"] },
            { tag: "other keys are swallowed while open", open: ["b"], key: k, top: "b", taken: true, escapes: [], enters: [] },
        ]
    }
    function test_top_takes_the_key(data) {
        const stack = createTemporaryObject(stack_component, test)
        for (const name of data.open) layer_named(stack, name).open = true
        compare(stack.top_name, data.top)
        compare(stack.any_open, data.open.length > 0)
        compare(stack.key_pressed({ key: data.key, modifiers: Qt.NoModifier }), data.taken)
        compare(stack.escapes, data.escapes)
        compare(stack.enters, data.enters)
    }

    function test_open_names_bottom_first() {
        const stack = createTemporaryObject(stack_component, test)
        layer_named(stack, "c").open = true
        layer_named(stack, "a").open = true
        compare(stack.open_names(), ["a", "c"])
        layer_named(stack, "c").open = false
        compare(stack.top_name, "a")
    }

    Component {
        id: field_layer_component
        DialogLayer {
            name: "with_field"
            property int escapes: 0
            onEscape_pressed: escapes += 1
            sourceComponent: TextInput { objectName: "field"; width: 100; height: 20 }
        }
    }

    // A key that a focused control inside the dialog leaves unhandled reaches
    // the layer, and closing the layer hands the focus back to the window.
    function test_keys_from_a_focused_control_reach_the_layer() {
        const layer = createTemporaryObject(field_layer_component, test)
        layer.open = true
        const field = layer.item
        field.forceActiveFocus()
        keyClick(Qt.Key_A)
        compare(field.text, "a")
        keyClick(Qt.Key_Escape)
        compare(layer.escapes, 1)
        const before = AppState.interaction_counter
        layer.open = false
        compare(AppState.interaction_counter, before + 1)
    }

    // A box behind the stack holds the keys, as a box of the inspector does.
    Component {
        id: behind_component
        Item {
            width: 400
            height: 300
            readonly property alias box: box
            readonly property alias stack: stack
            TextInput { id: box; objectName: "box"; width: 100; height: 20; text: "0" }
            DialogStack {
                id: stack
                y: 40
                width: 400
                height: 260
                DialogLayer {
                    name: "plain"
                    sourceComponent: Rectangle { width: 100; height: 50 }
                }
                DialogLayer {
                    name: "with_field"
                    sourceComponent: Column {
                        Text { text: "a caption" }
                        TextInput { objectName: "dimmed"; width: 100; height: 20; enabled: false }
                        TextInput { objectName: "first"; width: 100; height: 20 }
                        TextInput { objectName: "second"; width: 100; height: 20 }
                    }
                }
                DialogLayer {
                    name: "replacing"
                    returns_keys: false
                }
            }
        }
    }

    function child_named(item, name) {
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = child_named(item.children[i], name)
            if (found) return found
        }
        return null
    }

    // While a layer is open no key reaches the box behind it, whatever takes
    // the keys (the layer, its first box that takes typing); when the last
    // layer closes the keys are back in the box.
    function test_an_open_layer_holds_the_keys_data() {
        return [
            { tag: "a dialog without a box", open: ["plain"], holder: "" },
            { tag: "its first box that takes typing", open: ["with_field"], holder: "first" },
            { tag: "two open: the top one", open: ["plain", "with_field"], holder: "first" },
            { tag: "with nothing to show", open: ["replacing"], holder: "" },
        ]
    }
    function test_an_open_layer_holds_the_keys(data) {
        const w = createTemporaryObject(behind_component, test)
        w.box.forceActiveFocus()
        // Opened by the user (a button, a shortcut), as the window's dialogs
        // are: one that opens by itself may wait for the box (below).
        Probe.as_user(() => { for (const name of data.open) layer_named(w.stack, name).open = true })
        const top = w.stack.top_layer
        verify(!w.box.activeFocus, "the box behind still holds the keys")
        if (data.holder === "") verify(top.activeFocus)
        else verify(child_named(top.item, data.holder).activeFocus)
        keyClick(Qt.Key_7)
        keyClick(Qt.Key_Up)
        compare(w.box.text, "0")
        // Something behind takes the keys while the dialog is open: they go
        // back to the dialog, to the field that had them.
        if (data.holder !== "") child_named(top.item, "second").forceActiveFocus()
        const had = Window.activeFocusItem
        w.box.forceActiveFocus()
        verify(!w.box.activeFocus)
        compare(Window.activeFocusItem, had)
        keyClick(Qt.Key_8)
        compare(w.box.text, "0")
        for (let i = data.open.length - 1; i >= 0; --i) layer_named(w.stack, data.open[i]).open = false
        verify(!w.stack.any_open)
        keyClick(Qt.Key_9)
        compare(w.box.activeFocus, data.open[0] !== "replacing")
        compare(w.box.text, data.open[0] !== "replacing" ? "09" : "0")
    }

    // A layer that closes over another one leaves the keys to it.
    function test_the_keys_go_to_the_layer_left_on_top() {
        const w = createTemporaryObject(behind_component, test)
        w.box.forceActiveFocus()
        Probe.as_user(() => {
            layer_named(w.stack, "with_field").open = true
            layer_named(w.stack, "replacing").open = true
        })
        verify(layer_named(w.stack, "replacing").activeFocus)
        layer_named(w.stack, "replacing").open = false
        verify(child_named(layer_named(w.stack, "with_field").item, "first").activeFocus)
        keyClick(Qt.Key_5)
        compare(child_named(layer_named(w.stack, "with_field").item, "first").text, "5")
        compare(w.box.text, "0")
    }

    // The box that held the keys went while the dialog was open: the keys go
    // to the shortcuts.
    function test_a_box_gone_meanwhile_hands_the_keys_to_the_shortcuts() {
        const w = createTemporaryObject(behind_component, test)
        w.box.forceActiveFocus()
        layer_named(w.stack, "plain").open = true
        w.box.visible = false
        const before = AppState.interaction_counter
        layer_named(w.stack, "plain").open = false
        compare(AppState.interaction_counter, before + 1)
    }

    // The item the stack lies in holds the keys as a layer opens (the
    // window's content has them once the item that held them went away):
    // that is no holder to give them back to. The closed layer lets them go
    // and the shortcuts are asked to take them.
    function test_a_layer_opened_over_the_content_hands_the_keys_to_the_shortcuts() {
        const w = createTemporaryObject(behind_component, test)
        w.forceActiveFocus()
        const layer = layer_named(w.stack, "plain")
        Probe.as_user(() => { layer.open = true })
        verify(layer.activeFocus)
        const before = AppState.interaction_counter
        layer.open = false
        compare(AppState.interaction_counter, before + 1)
        verify(!layer.focus, "the closed layer keeps the keys")
    }

    // A box that sends what is typed on Enter and puts its text back on
    // Escape, as the inspector's value boxes do (what is sent shows again, so
    // its own undo has nothing left to take back), beside a box that takes
    // no typing, and the stack over them.
    Component {
        id: typing_component
        Item {
            width: 400
            height: 300
            readonly property alias box: box
            readonly property alias other: other
            readonly property alias stack: stack
            property var sent: []
            TextInput {
                id: box
                objectName: "box"
                width: 100
                height: 20
                text: "0"
                onAccepted: {
                    parent.sent.push(text)
                    const t = text
                    text = ""
                    text = t
                }
                Keys.onEscapePressed: (event) => {
                    if (!canUndo) { event.accepted = false; return }
                    text = "x"
                    text = "0"
                }
            }
            Item { id: other; objectName: "other"; y: 20; width: 10; height: 10; activeFocusOnTab: true }
            DialogStack {
                id: stack
                y: 40
                width: 400
                height: 260
                property int escapes: 0
                property int enters: 0
                DialogLayer {
                    name: "notice"
                    // As the window's dialogs are: drawn over the whole
                    // stack, taking every press on it.
                    sourceComponent: Rectangle {
                        width: 400
                        height: 260
                        MouseArea { anchors.fill: parent }
                    }
                    onEscape_pressed: parent.escapes += 1
                    onEnter_pressed: parent.enters += 1
                }
                DialogLayer {
                    name: "opening"
                    waits_for_user: false
                    onEscape_pressed: parent.escapes += 1
                    onEnter_pressed: parent.enters += 1
                }
            }
        }
    }

    // A box holds the keys ("1" typed in it and not sent, or nothing typed)
    // when a layer opens. One that opens by itself shows at once, aside: the
    // box keeps the keys and its text, and the rest of the value and the key
    // that ends the typing are the box's, whatever that key is. The layer
    // takes the keys once no box holds them. One the user opened, or one
    // that never waits, takes the keys at once.
    function test_a_layer_opened_by_itself_over_a_box_shows_aside_data() {
        return [
            { tag: "by itself, then Enter sends it", layer: "notice", by_user: false, typed: true, end: "enter",
              aside: true, sent: ["170"], box_text: "170" },
            { tag: "by itself, then Escape takes it back", layer: "notice", by_user: false, typed: true,
              end: "escape", aside: true, sent: [], box_text: "0" },
            { tag: "by itself over a box not typed in", layer: "notice", by_user: false, typed: false, end: "enter",
              aside: true, sent: ["70"], box_text: "70" },
            { tag: "by itself, then closed before the box let go", layer: "notice", by_user: false, typed: true,
              end: "close", aside: true, sent: [], box_text: "170" },
            { tag: "the user's own", layer: "notice", by_user: true, typed: true, end: "", aside: false,
              box_text: "1" },
            { tag: "one that never waits", layer: "opening", by_user: false, typed: true, end: "", aside: false,
              box_text: "1" },
        ]
    }
    function test_a_layer_opened_by_itself_over_a_box_shows_aside(data) {
        const w = createTemporaryObject(typing_component, test)
        w.box.forceActiveFocus()
        w.box.selectAll()
        if (data.typed) {
            keyClick(Qt.Key_1)
            compare(w.box.text, "1")
        }
        const layer = layer_named(w.stack, data.layer)
        if (data.by_user) Probe.as_user(() => { layer.open = true })
        else layer.open = true
        verify(layer.shown, "it did not show at once")
        if (!data.aside) {
            verify(!layer.aside)
            verify(!w.box.activeFocus, "the box kept the keys")
            keyClick(Qt.Key_7)
            compare(w.box.text, data.box_text)
            return
        }
        verify(layer.aside)
        compare(w.stack.aside_names(), ["notice"])
        compare(w.stack.top_name, "notice")
        verify(w.box.activeFocus)
        keyClick(Qt.Key_7)
        wait(150)
        keyClick(Qt.Key_0)
        wait(150)
        verify(w.box.activeFocus, "the layer took the keys from the box")
        compare(w.box.text, data.typed ? "170" : "70")
        if (data.end === "enter") keyClick(Qt.Key_Return)
        else if (data.end === "escape") keyClick(Qt.Key_Escape)
        else layer.open = false
        compare(w.stack.escapes + w.stack.enters, 0, "the key meant for the box answered the layer")
        compare(w.sent, data.sent)
        compare(w.box.text, data.box_text)
        if (data.end === "close") {
            wait(300)
            verify(!layer.shown)
            verify(w.box.activeFocus)
            return
        }
        // Still in the box: still aside.
        wait(300)
        verify(layer.aside)
        verify(w.box.activeFocus)
        // The keys leave the box: the layer takes them.
        w.other.forceActiveFocus()
        tryVerify(() => !layer.aside)
        verify(!w.box.activeFocus)
        keyClick(Qt.Key_Return)
        compare(w.stack.enters, 1)
        compare(w.box.text, data.box_text)
    }

    // A layer shown aside takes the keys when the user clicks it; and one
    // left when the box that held the keys goes takes them too.
    function test_a_layer_shown_aside_takes_the_keys_when_clicked_or_the_box_goes_data() {
        return [ { tag: "clicked", at: [50, 25] }, { tag: "clicked beside its card", at: [350, 250] },
                 { tag: "the box hidden" } ]
    }
    function test_a_layer_shown_aside_takes_the_keys_when_clicked_or_the_box_goes(data) {
        const w = createTemporaryObject(typing_component, test)
        w.box.forceActiveFocus()
        const layer = layer_named(w.stack, "notice")
        layer.open = true
        verify(layer.aside)
        if (data.at) mouseClick(layer, data.at[0], data.at[1])
        else w.box.visible = false
        tryVerify(() => !layer.aside)
        verify(!w.box.activeFocus)
        keyClick(Qt.Key_Escape)
        compare(w.stack.escapes, 1)
    }

    // An inspector row's value slider and the stack under it.
    Component {
        id: slider_component
        Item {
            width: 400
            height: 300
            readonly property alias slider: slider
            readonly property alias stack: stack
            property var committed: []
            ValueSlider {
                id: slider
                width: 96 + 214 + 62 + 20 + 30
                minimum: 0
                maximum: 100
                default_value: 50
                value: 50
                onCommitted: (v) => parent.committed.push(v)
            }
            DialogStack {
                id: stack
                y: 100
                width: 400
                height: 200
                DialogLayer { name: "notice"; sourceComponent: Rectangle { width: 100; height: 50 } }
            }
        }
    }

    // The slider's own value box and track: a number typed and an Up held
    // down leave the keys in the box (the layer shows aside), and a drag of
    // the track holds a layer that opens by itself until the button is let
    // go; each is sent once, whole.
    function test_a_layer_opened_by_itself_leaves_the_slider_data() {
        return [
            { tag: "a number typed", sent: [7], aside: true },
            { tag: "an Up held down", sent: [51], aside: true },
            { tag: "a drag of the track", sent: [60], aside: false },
        ]
    }
    function test_a_layer_opened_by_itself_leaves_the_slider(data) {
        const w = createTemporaryObject(slider_component, test)
        const input = findChild(w.slider, "value_input")
        const track = findChild(w.slider, "track_touch")
        if (data.tag === "a drag of the track") {
            mousePress(track, 107, 14)
            mouseMove(track, 117, 14)
        } else {
            input.forceActiveFocus()
            input.selectAll()
            if (data.tag === "an Up held down") keyPress(Qt.Key_Up)
            else keyClick(Qt.Key_7)
        }
        const layer = layer_named(w.stack, "notice")
        layer.open = true
        if (data.aside) {
            verify(layer.shown && layer.aside, "it did not show aside")
            verify(input.activeFocus)
        } else {
            verify(layer.waiting, "it did not wait")
        }
        wait(250)
        compare(w.committed, [])
        if (data.tag === "a drag of the track") {
            verify(!layer.shown)
            mouseMove(track, 127, 14)
            mouseRelease(track, 127, 14)
        }
        else if (data.tag === "an Up held down") keyRelease(Qt.Key_Up)
        else keyClick(Qt.Key_Return)
        compare(w.committed, data.sent)
        tryCompare(layer, "shown", true)
        compare(layer.aside, data.aside)
        compare(w.committed, data.sent)
    }

    // Behind the stack, an area that counts the presses, wheels and hovers
    // that reach it and shows a hand.
    Component {
        id: pointer_component
        Item {
            width: 400
            height: 300
            readonly property alias behind: behind
            readonly property alias stack: stack
            MouseArea {
                id: behind
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.AllButtons
                cursorShape: Qt.PointingHandCursor
                property int presses: 0
                property int wheels: 0
                property int moves: 0
                onPressed: presses += 1
                onWheel: (wheel) => { wheels += 1; wheel.accepted = true }
                onPositionChanged: moves += 1
            }
            DialogStack {
                id: stack
                width: 400
                height: 300
                DialogLayer {
                    name: "card"
                    width: 400
                    height: 300
                    // A card that takes nothing of the pointer itself.
                    sourceComponent: Item { Rectangle { x: 150; y: 100; width: 100; height: 100 } }
                }
                DialogLayer {
                    name: "empty"
                    width: 400
                    height: 300
                }
            }
        }
    }

    // While a layer is shown, whatever it carries, no press, drag, wheel or
    // hover reaches the area behind it; once it closes they do again.
    function test_no_pointer_reaches_behind_a_shown_layer_data() {
        return [
            { tag: "a dialog that takes nothing", layer: "card", at: [200, 150] },
            { tag: "beside its card", layer: "card", at: [20, 20] },
            { tag: "a layer with nothing to show", layer: "empty", at: [200, 150] },
        ]
    }
    function test_no_pointer_reaches_behind_a_shown_layer(data) {
        const w = createTemporaryObject(pointer_component, test)
        const layer = layer_named(w.stack, data.layer)
        Probe.as_user(() => { layer.open = true })
        verify(layer.shown)
        const x = data.at[0], y = data.at[1]
        mouseMove(w, x, y)
        mouseMove(w, x + 5, y + 5)
        mouseWheel(w, x, y, 0, 120, Qt.NoButton, Qt.ControlModifier)
        mouseDrag(w, x, y, 30, 30)
        mousePress(w, x, y, Qt.RightButton)
        mouseRelease(w, x, y, Qt.RightButton)
        compare(w.behind.presses, 0)
        compare(w.behind.wheels, 0)
        compare(w.behind.moves, 0)
        verify(!w.behind.containsMouse, "the area behind is hovered")
        layer.open = false
        mouseMove(w, x + 10, y + 10)
        mouseWheel(w, x, y, 0, 120, Qt.NoButton, Qt.ControlModifier)
        mouseClick(w, x, y)
        compare(w.behind.wheels, 1)
        compare(w.behind.presses, 1)
        verify(w.behind.containsMouse)
    }
}
