import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The assistant folder's components: each one builds from the module alone, with
// fresh globals, at the size it is given.
TestCase {
    id: test
    name: "Assistant"
    when: windowShown
    width: 800
    height: 600

    function init() { Probe.fresh_globals() }

    function test_component_builds_data() {
        return [
            { tag: "AssistantPanel" },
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
