import QtQuick
import QtTest
import Vantrel
import VantrelTest

// What the top bar reads comes back to its defaults for every test, whatever
// the previous one left (the top bar's own markup lands in qml/topbar/).
TestCase {
    id: test
    name: "Topbar"

    function init() { Probe.fresh_globals() }

    function test_window_state_starts_fresh_data() {
        return [
            { tag: "home shown", read: () => AppState.show_home, change: () => AppState.show_home = false, fresh: true },
            { tag: "own window buttons", read: () => AppState.native_window_buttons, change: () => AppState.native_window_buttons = true, fresh: false },
            { tag: "project title", read: () => Session.title, change: () => Session.title = "Cut 3", fresh: "" },
            { tag: "theme", read: () => Theme.theme, change: () => Theme.theme = 0, fresh: 2 },
        ]
    }
    function test_window_state_starts_fresh(data) {
        compare(data.read(), data.fresh)
        data.change()
        verify(data.read() !== data.fresh)
        Probe.fresh_globals()
        compare(data.read(), data.fresh)
    }
}
