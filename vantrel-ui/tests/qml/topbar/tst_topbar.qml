import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The editor's top bar: its texts, where its controls sit, what clicks and
// gestures reach, and the File menu.
TestCase {
    id: test
    name: "TopBar"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: bar_component
        TopBar { width: 1280 }
    }
    property var bar: null

    function init() {
        Probe.fresh_globals()
        bar = createTemporaryObject(bar_component, test)
        wait(0)
        Probe.clear()
    }

    // Lays the bar's row out now rather than at the next frame.
    function settle() {
        waitForItemPolished(findChild(bar, "top_bar_row"))
    }

    function find(name) {
        const item = findChild(bar, name)
        verify(item !== null, "no " + name)
        return item
    }
    function rect_of(name) {
        settle()
        const item = find(name)
        const p = item.mapToItem(bar, 0, 0)
        return { x: p.x, y: p.y, w: item.width, h: item.height, right: p.x + item.width }
    }
    function label_of(name) { return findChild(find(name), "label").text }

    // The bar's texts are in the same face as the rest of the program, not
    // the font system's default.
    function test_bar_labels_use_the_interface_font() {
        compare(Theme.palette.font_family, "")
        const label = createTemporaryQmlObject("import QtQuick; import Vantrel; BarLabel { text: \"x\" }", test)
        verify(Qt.application.font.family !== "")
        compare(label.font.family, Qt.application.font.family)
        label.mono = true
        compare(label.font.family, Theme.palette.mono_font_family)
    }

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

    function test_title_data() {
        return [
            { tag: "nothing known", dirty: false, stem: "", name: "", text: "Untitled project" },
            { tag: "unsaved changes", dirty: true, stem: "", name: "", text: "\u25CF Untitled project" },
            { tag: "project name", dirty: false, stem: "", name: "Trip", text: "Trip" },
            { tag: "file stem wins", dirty: false, stem: "holiday", name: "Trip", text: "holiday" },
            { tag: "dirty file", dirty: true, stem: "holiday", name: "", text: "\u25CF holiday" },
        ]
    }
    function test_title(data) {
        Session.dirty = data.dirty
        Session.title = data.stem
        Probe.apply_project({ project_name: data.name })
        compare(find("top_bar_title").text, data.text)
    }

    function test_title_falls_back_when_the_file_goes() {
        Session.title = "saved"
        Probe.apply_project({ project_name: "Named" })
        compare(find("top_bar_title").text, "saved")
        Session.title = ""
        compare(find("top_bar_title").text, "Named")
    }

    function test_title_is_centred_on_the_bar() {
        Session.title = "a fairly long project title"
        const t = rect_of("top_bar_title")
        fuzzyCompare(t.x + t.w / 2, 640, 1)
        fuzzyCompare(t.y + t.h / 2, 20, 1)
    }

    // A long name stays between the File button and the buttons on the
    // right, elided when it is longer than that room.
    function test_a_long_title_is_elided_within_its_room_data() {
        return [
            { tag: "92 characters", length: 92, elided: false },
            { tag: "242 characters", length: 242, elided: true },
        ]
    }
    function test_a_long_title_is_elided_within_its_room(data) {
        AppState.assistant_visible = true
        Session.title = "n".repeat(data.length)
        const t = rect_of("top_bar_title")
        const file = rect_of("top_bar_file_button")
        const assistant = rect_of("top_bar_assistant_toggle")
        verify(t.x >= file.right, "title starts at " + t.x + ", under File ending at " + file.right)
        verify(t.right <= assistant.x, "title ends at " + t.right + ", under the assistant toggle at " + assistant.x)
        compare(find("top_bar_title").truncated, data.elided)
        verify(t.w > 0)
    }

    function test_export_text_data() {
        return [
            { tag: "idle", running: false, progress: 0.7, text: "Export" },
            { tag: "start", running: true, progress: 0, text: "Exporting 0%" },
            { tag: "half", running: true, progress: 0.5, text: "Exporting 50%" },
            { tag: "half up", running: true, progress: 0.125, text: "Exporting 13%" },
            { tag: "over", running: true, progress: 1.7, text: "Exporting 100%" },
            { tag: "negative", running: true, progress: -0.3, text: "Exporting 0%" },
        ]
    }
    function test_export_text(data) {
        ExportState.running = data.running
        ExportState.progress = data.progress
        compare(label_of("top_bar_export_button"), data.text)
    }

    function test_export_button_grows_with_its_text() {
        const idle = rect_of("top_bar_export_button")
        ExportState.running = true
        ExportState.progress = 0.42
        wait(0)
        const busy = rect_of("top_bar_export_button")
        verify(busy.w > idle.w)
        // The right-hand group stays at the right edge.
        compare(busy.right, idle.right)
        ExportState.running = false
        wait(0)
        compare(rect_of("top_bar_export_button").w, idle.w)
    }

    function test_layout_with_own_window_buttons() {
        const logo = rect_of("top_bar_logo")
        compare(logo.x, 10)
        compare(logo.w, 18)
        const name = rect_of("top_bar_product_name")
        compare(name.x, logo.right + 8)
        const file = rect_of("top_bar_file_button")
        compare(file.x, name.right + 24)
        compare(file.y, 7)
        compare(file.h, 26)
        const file_label = findChild(find("top_bar_file_button"), "label")
        compare(file.w, Math.ceil(file_label.implicitWidth) + 32)
        const assistant = rect_of("top_bar_assistant_toggle")
        const gear = rect_of("top_bar_settings_button")
        const exp = rect_of("top_bar_export_button")
        const min = rect_of("top_bar_minimize")
        const max = rect_of("top_bar_maximize")
        const close = rect_of("top_bar_close")
        compare(gear.x - assistant.right, 24)
        compare(exp.x - gear.right, 24)
        compare(gear.w, 28)
        compare(min.x - exp.right, 26)
        compare(max.x - min.right, 8)
        compare(close.x - max.right, 8)
        compare(close.right, 1280)
        for (const r of [min, max, close]) {
            compare(r.w, 44)
            compare(r.h, 40)
            compare(r.y, 0)
        }
        for (const r of [assistant, gear, exp]) compare(r.y, 7)
    }

    function test_native_window_buttons_remove_the_controls() {
        AppState.native_window_buttons = true
        wait(0)
        compare(findChild(bar, "top_bar_minimize"), null)
        compare(findChild(bar, "top_bar_close"), null)
        compare(rect_of("top_bar_logo").x, 78)
        compare(rect_of("top_bar_export_button").right, 1280 - 26)
        AppState.native_window_buttons = false
        wait(0)
        compare(rect_of("top_bar_close").right, 1280)
        verify(rect_of("top_bar_minimize").x < rect_of("top_bar_maximize").x)
    }

    function test_widening_moves_only_the_right_group() {
        const file = rect_of("top_bar_file_button")
        const exp = rect_of("top_bar_export_button")
        bar.width = 1600
        wait(0)
        compare(rect_of("top_bar_file_button").x, file.x)
        compare(rect_of("top_bar_export_button").x, exp.x + 320)
        compare(rect_of("top_bar_export_button").w, exp.w)
    }

    function test_ember_rounds_more_without_resizing() {
        const w = rect_of("top_bar_file_button").w
        Theme.theme = 1
        compare(find("top_bar_file_button").radius, 4)
        compare(find("top_bar_logo").r, 4)
        compare(rect_of("top_bar_file_button").w, w)
    }

    function test_assistant_toggle() {
        compare(label_of("top_bar_assistant_toggle"), "Hide Assistant")
        mouseClick(find("top_bar_assistant_toggle"))
        compare(AppState.assistant_visible, false)
        compare(label_of("top_bar_assistant_toggle"), "Assistant")
        mouseClick(find("top_bar_assistant_toggle"))
        compare(AppState.assistant_visible, true)
    }

    function test_settings_and_export_open_their_dialogs() {
        mouseClick(find("top_bar_settings_button"))
        compare(AppState.show_settings_dialog, true)
        ExportState.running = true
        mouseClick(find("top_bar_export_button"))
        compare(AppState.show_export_dialog, true)
        compare(Probe.count("drag_window"), 0)
    }

    function test_gear_lights_up_under_the_pointer() {
        const glyph = findChild(find("top_bar_settings_button"), "glyph")
        compare(glyph.color, Theme.palette.text_secondary)
        mouseMove(find("top_bar_settings_button"), 14, 13)
        compare(glyph.color, Theme.palette.text_primary)
    }

    function test_window_controls_data() {
        return [
            { tag: "minimise", name: "top_bar_minimize", call: "minimize" },
            { tag: "maximise", name: "top_bar_maximize", call: "toggle_maximize" },
            { tag: "close", name: "top_bar_close", call: "close" },
        ]
    }
    function test_window_controls(data) {
        mouseClick(find(data.name))
        compare(Probe.count(data.call), 1)
        compare(Probe.last(data.call), [])
        compare(Probe.count("drag_window"), 0)
    }

    function test_window_control_hover_colours() {
        const close = find("top_bar_close")
        const min = find("top_bar_minimize")
        verify(Qt.colorEqual(close.color, "#00000000"))
        mouseMove(close, 22, 20)
        verify(Qt.colorEqual(close.color, "#ffe81123"))
        mouseMove(min, 22, 20)
        verify(Qt.colorEqual(min.color, "#14ffffff"))
        verify(Qt.colorEqual(close.color, "#00000000"))
        compare(findChild(min, "glyph").color, Theme.palette.text_primary)
    }

    Component {
        id: control_component
        WindowControlButton { height: 40; button_height: 40 }
    }
    SignalSpy { id: control_clicks; signalName: "clicked" }

    function test_an_empty_glyph_still_takes_clicks() {
        const control = createTemporaryObject(control_component, test, { x: 10, y: 300 })
        control_clicks.target = control
        control_clicks.clear()
        compare(control.width, 44)
        mouseClick(control, 40, 20)
        compare(control_clicks.count, 1)
        mouseMove(control, 40, 20)
        verify(Qt.colorEqual(control.color, "#14ffffff"))
    }

    function test_maximise_glyph_follows_the_flag() {
        compare(findChild(find("top_bar_maximize"), "glyph").text, "\u25A1")
        Probe.store_maximized(true)
        compare(findChild(find("top_bar_maximize"), "glyph").text, "\u2750")
    }

    function test_double_click_on_the_maximise_control_is_two_clicks() {
        mouseDoubleClickSequence(find("top_bar_maximize"))
        compare(Probe.count("toggle_maximize"), 2)
    }

    function test_drag_threshold_data() {
        return [
            { tag: "2 px both ways", dx: 2, dy: 2, drags: 0 },
            { tag: "3 px across", dx: 3, dy: 0, drags: 1 },
            { tag: "3 px down", dx: 0, dy: 3, drags: 1 },
            { tag: "back left", dx: -3, dy: 1, drags: 1 },
        ]
    }
    function test_drag_threshold(data) {
        const x = 400, y = 20
        mousePress(bar, x, y)
        mouseMove(bar, x + data.dx, y + data.dy)
        mouseRelease(bar, x + data.dx, y + data.dy)
        compare(Probe.count("drag_window"), data.drags)
    }

    function test_double_click_on_the_title_maximises() {
        Session.title = "holiday"
        const t = rect_of("top_bar_title")
        mouseDoubleClickSequence(bar, t.x + t.w / 2, t.y + t.h / 2)
        compare(Probe.count("toggle_maximize"), 1)
        const logo = rect_of("top_bar_logo")
        mouseDoubleClickSequence(bar, logo.x + 9, logo.y + 9)
        compare(Probe.count("toggle_maximize"), 2)
        mouseDoubleClickSequence(find("top_bar_file_button"))
        compare(Probe.count("toggle_maximize"), 2)
    }

    function menu_item(name) {
        const menu = bar.file_menu
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.objectName === name) return item
            if (item && item.subMenu && item.subMenu.objectName === name) return item
        }
        fail("no menu entry " + name)
    }

    function test_file_button_opens_the_menu_below_it() {
        mouseClick(find("top_bar_file_button"))
        tryCompare(bar.file_menu, "opened", true)
        const area = find("top_bar_file_area")
        compare(bar.file_menu.parent, area)
        compare(bar.file_menu.x, 0)
        compare(bar.file_menu.y, 26)
        // While open, the menu takes the pointer as a dialog does: a press
        // on the button behind it only closes it, and the next opens it again.
        mouseClick(find("top_bar_file_button"))
        tryCompare(bar.file_menu, "visible", false)
        mouseClick(find("top_bar_file_button"))
        tryCompare(bar.file_menu, "opened", true)
        bar.file_menu.close()
        tryCompare(bar.file_menu, "visible", false)
        mouseClick(find("top_bar_file_button"), 5, 5, Qt.RightButton)
        wait(50)
        compare(bar.file_menu.visible, false)
    }

    function test_file_menu_titles() {
        const titles = []
        for (let i = 0; i < bar.file_menu.count; ++i) {
            const item = bar.file_menu.itemAt(i)
            titles.push(item.text !== undefined ? item.text : "")
        }
        compare(titles, ["New Project", "Open\u2026", "Open Recent", "", "Save", "Save As\u2026", "",
                         "Canvas Settings\u2026"])
    }

    function test_file_menu_enabled_states_data() {
        return [
            { tag: "new, never saved", dirty: false, has_path: false, recent: 0, save: true, open_recent: false },
            { tag: "opened, unchanged", dirty: false, has_path: true, recent: 1, save: false, open_recent: true },
            { tag: "opened, changed", dirty: true, has_path: true, recent: 2, save: true, open_recent: true },
        ]
    }
    function test_file_menu_enabled_states(data) {
        Session.dirty = data.dirty
        Session.has_path = data.has_path
        const rows = []
        for (let i = 0; i < data.recent; ++i) rows.push({ name: "p" + i, path: "/p/p" + i + ".vantrel" })
        Probe.set_recent_projects(rows)
        compare(menu_item("file_save").enabled, data.save)
        compare(menu_item("file_save_as").enabled, true)
        compare(menu_item("file_new_project").enabled, true)
        compare(menu_item("file_open_recent").enabled, data.open_recent)
    }

    function test_file_menu_entries_data() {
        return [
            { tag: "new", name: "file_new_project", call: "new_project", args: [] },
            { tag: "open", name: "file_open", call: "open_project", args: [] },
            { tag: "save", name: "file_save", call: "save_project", args: [false] },
            { tag: "save as", name: "file_save_as", call: "save_project", args: [true] },
        ]
    }
    function test_file_menu_entries(data) {
        menu_item(data.name).triggered()
        compare(Probe.count(data.call), 1)
        compare(Probe.last(data.call), data.args)
    }

    function test_canvas_settings_only_opens_the_dialog() {
        menu_item("file_canvas_settings").triggered()
        compare(AppState.show_canvas_dialog, true)
        compare(Probe.calls("new_project").length + Probe.calls("save_project").length, 0)
    }

    function test_open_recent_entries_open_their_paths() {
        Probe.set_recent_projects([{ name: "cut", path: "/a/cut.vantrel" },
                                   { name: "cut", path: "/b/cut.vantrel" },
                                   { name: "", path: "/c/noname" }])
        const sub = menu_item("file_open_recent").subMenu
        tryCompare(sub, "count", 3)
        compare(sub.itemAt(0).text, "cut")
        compare(sub.itemAt(1).text, "cut")
        compare(sub.itemAt(2).text, "")
        sub.itemAt(1).triggered()
        sub.itemAt(2).triggered()
        compare(Probe.calls("open_recent"), [["/b/cut.vantrel"], ["/c/noname"]])
        Probe.set_recent_projects([{ name: "new", path: "/n.vantrel" }])
        tryCompare(sub, "count", 1)
        compare(sub.itemAt(0).text, "new")
    }
}
