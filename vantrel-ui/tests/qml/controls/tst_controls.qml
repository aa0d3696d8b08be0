import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The controls folder's components: each one builds from the module alone, with
// fresh globals, at the size it is given.
TestCase {
    id: test
    name: "Controls"
    when: windowShown
    width: 800
    height: 600

    function init() { Probe.fresh_globals() }

    function test_component_builds_data() {
        return [
            { tag: "PanelFrame" },
            { tag: "PanelHeader", extra: "; title: \"Media\"" },
            { tag: "PanelSplitter" },
            { tag: "TopRoundedRect" },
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

    function test_label_follows_the_palette_unless_bound() {
        Probe.fresh_globals()
        Theme.theme = 0
        const plain = createTemporaryQmlObject("import QtQuick; import Vantrel; Label { text: \"x\" }", test)
        const bound = createTemporaryQmlObject("import QtQuick; import Vantrel; Label { text: \"x\"; color: \"#ff123456\" }", test)
        compare(plain.color, Qt.color("#ffffffff"))
        compare(plain.font.pixelSize, 13)
        Theme.theme = 1
        compare(plain.color, Qt.color("#fff4ede3"))
        compare(bound.color, Qt.color("#ff123456"))
        plain.mono = true
        compare(plain.font.family, "monospace")
    }

    // A file that imports the toolkit's controls too still gets our label.
    function test_label_wins_over_the_toolkit_label() {
        const item = createTemporaryQmlObject(
            "import QtQuick; import QtQuick.Controls; import Vantrel; Item { property var l: Label { } }", test)
        verify(item.l.hasOwnProperty("text_style"))
    }

    function test_chip_cuts_long_captions_at_its_edge() {
        const chip = createTemporaryQmlObject(
            "import QtQuick; import Vantrel; ChipButton { text: \"A very long caption that overflows\" }", test)
        compare(chip.width, 96)
        compare(chip.height, 28)
        verify(chip.clip)
    }

    function test_divider_is_one_pixel_high() {
        const d = createTemporaryQmlObject("import QtQuick; import Vantrel; Divider { width: 200 }", test)
        compare(d.height, 1)
        compare(d.color, Qt.color("#12ffffff"))
    }
}
