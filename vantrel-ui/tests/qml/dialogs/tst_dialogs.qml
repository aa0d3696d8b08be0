import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The dialogs folder's components: each one builds from the module alone, with
// fresh globals, at the size it is given.
TestCase {
    id: test
    name: "Dialogs"
    when: windowShown
    width: 800
    height: 600

    function init() { Probe.fresh_globals() }

    function test_component_builds_data() {
        return [
            { tag: "DialogHost" },
            { tag: "ErrorDialogHost" },
            { tag: "RemoveMediaDialogHost" },
            { tag: "RelinkDialogHost" },
            { tag: "SettingsDialogHost" },
            { tag: "CanvasDialogHost" },
            { tag: "ExportDialogHost" },
        ]
    }
    function test_component_builds(data) {
        const item = createTemporaryQmlObject(
            "import QtQuick; import Vantrel; " + data.tag + " { width: 400; height: 300 " + (data.extra || "") + " }",
            test)
        verify(item, data.tag)
        compare(item.width, 400)
        compare(item.height, 300)
    }

    // Enumerations cross by name: the program's handler receives the value the
    // markup named.
    function test_canvas_aspect_crosses_by_name_data() {
        return [
            { tag: "auto", aspect: Kinds.AspectAuto, value: 0 },
            { tag: "9:16", aspect: Kinds.Aspect9x16, value: 2 },
            { tag: "21:9", aspect: Kinds.Aspect21x9, value: 5 },
        ]
    }
    function test_canvas_aspect_crosses_by_name(data) {
        CanvasActions.apply_canvas(data.aspect, "#ff102030")
        compare(Probe.last("apply_canvas"), [data.value, "#ff102030"])
    }
}
