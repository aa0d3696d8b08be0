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
}
