import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The library folder's components: each one builds from the module alone, with
// fresh globals, at the size it is given.
TestCase {
    id: test
    name: "Library"
    when: windowShown
    width: 800
    height: 600

    function init() { Probe.fresh_globals() }

    function test_component_builds_data() {
        return [
            { tag: "LibraryPanel" },
            { tag: "LibraryTabButton", extra: "; label: \"Media\"; key: \"media\"" },
            { tag: "LibraryDragGhost" },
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
}
