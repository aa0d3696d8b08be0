import QtQuick
import QtTest
import Vantrel
import VantrelTest

// Pane sizes of the editor page, dragged with the splitters within their limits
// and kept by the window when the page is rebuilt.
TestCase {
    id: test
    name: "Layout"
    when: windowShown
    visible: true
    width: 1600
    height: 900

    Component {
        id: content_component
        MainContent { width: 1600; height: 900 }
    }
    property var content: null

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function part(name) { return find(content, name) }
    function x_of(name) { const p = part(name); return p.mapToItem(content, 0, 0).x }
    function y_of(name) { const p = part(name); return p.mapToItem(content, 0, 0).y }

    function init() {
        Probe.fresh_globals()
        AppState.show_home = false
        AppState.assistant_visible = false
        content = createTemporaryObject(content_component, test)
        wait(0)
    }

    // Drags a bar by (dx, dy), the pointer given in the page's coordinates,
    // which do not move with the bar.
    function drag_item(bar, dx, dy, button) {
        const b = button || Qt.LeftButton
        const p = bar.mapToItem(content, 2, 2)
        mousePress(content, p.x, p.y, b)
        mouseMove(content, p.x + dx / 2, p.y + dy / 2, -1, b)
        mouseMove(content, p.x + dx, p.y + dy, -1, b)
        mouseRelease(content, p.x + dx, p.y + dy, b)
    }
    function drag(name, dx, dy, button) { drag_item(part(name), dx, dy, button) }

    function test_worked_example_at_1600_by_900() {
        compare(x_of("library_panel"), 8)
        compare(part("library_panel").width, 350)
        compare(x_of("library_splitter"), 358)
        compare(x_of("preview_panel"), 363)
        compare(part("preview_panel").width, 874)
        compare(x_of("inspector_panel"), 1242)
        compare(part("upper_row").height, 447)
        compare(y_of("timeline_splitter"), 40 + 447)
        compare(y_of("timeline_panel"), 40 + 452)
        compare(part("timeline_panel").height, 400)
        AppState.assistant_visible = true
        compare(part("preview_panel").width, 519)
        compare(x_of("inspector_panel"), 887)
        compare(x_of("assistant_panel"), 1242)
    }

    function test_splitter_drags_and_their_limits_data() {
        return [
            { tag: "library wider", bar: "library_splitter", dx: 40, dy: 0, size: "library_panel_width", expect: 390 },
            { tag: "library at its minimum", bar: "library_splitter", dx: -40, dy: 0, size: "library_panel_width", expect: 350 },
            { tag: "library at its maximum", bar: "library_splitter", dx: 700, dy: 0, size: "library_panel_width", expect: 800 },
            { tag: "inspector wider to the left", bar: "inspector_splitter", dx: -40, dy: 0, size: "inspector_panel_width", expect: 390 },
            { tag: "inspector narrower stops", bar: "inspector_splitter", dx: 40, dy: 0, size: "inspector_panel_width", expect: 350 },
            { tag: "timeline taller", bar: "timeline_splitter", dx: 0, dy: -50, size: "timeline_panel_height", expect: 450 },
            { tag: "timeline at its minimum", bar: "timeline_splitter", dx: 0, dy: 300, size: "timeline_panel_height", expect: 280 },
        ]
    }
    function test_splitter_drags_and_their_limits(data) {
        const preview_left = x_of("preview_panel")
        drag(data.bar, data.dx, data.dy)
        compare(content[data.size], data.expect)
        if (data.bar === "library_splitter") {
            compare(part("library_panel").width, data.expect)
            compare(x_of("preview_panel"), preview_left + data.expect - 350)
        }
        if (data.bar === "timeline_splitter") compare(part("timeline_panel").height, data.expect)
    }

    // A width restored from an earlier layout (or set by anything but a drag)
    // is held to the same range; a later drag starts from the shown width.
    function test_restored_library_width_is_clamped_data() {
        return [
            { tag: "too narrow", width: 120, shown: 350 },
            { tag: "too wide", width: 5000, shown: 800 },
            { tag: "in range", width: 420, shown: 420 },
            { tag: "not a number", width: NaN, shown: 350 },
        ]
    }
    function test_restored_library_width_is_clamped(data) {
        content.library_panel_width = data.width
        compare(part("library_panel").width, data.shown)
        compare(x_of("library_splitter"), 8 + data.shown)
        compare(x_of("preview_panel"), 8 + data.shown + 5)
        drag("library_splitter", 10, 0)
        compare(content.library_panel_width, Math.min(800, data.shown + 10))
    }

    function test_other_buttons_do_not_drag() {
        drag("library_splitter", 60, 0, Qt.RightButton)
        drag("library_splitter", 60, 0, Qt.MiddleButton)
        compare(content.library_panel_width, 350)
    }

    function test_assistant_splitter_resizes_the_assistant() {
        AppState.assistant_visible = true
        drag_item(find(content, "assistant_splitter").item, -40, 0)
        compare(content.assistant_panel_width, 390)
        compare(part("assistant_panel").width, 390)
        AppState.assistant_visible = false
        AppState.assistant_visible = true
        compare(part("assistant_panel").width, 390)
    }

    function test_pane_sizes_survive_rebuilding_the_page() {
        drag("library_splitter", 40, 0)
        drag("timeline_splitter", 0, -50)
        AppState.show_home = true
        verify(part("editor_workspace") === null)
        AppState.show_home = false
        compare(part("library_panel").width, 390)
        compare(part("timeline_panel").height, 450)
        AppState.preview_expanded = true
        AppState.preview_expanded = false
        compare(part("library_panel").width, 390)
    }

    function test_splitter_lights_up_under_the_pointer() {
        const bar = part("library_splitter")
        const rest = bar.color
        compare(String(rest), String(Theme.palette.surface))
        mouseMove(bar, 2, 100)
        compare(String(bar.color), String(Theme.palette.backdrop_top))
    }

    // Thousands of bindings read one palette field each: they read it from
    // the one object that holds the palette, which follows the theme, rather
    // than from a copy of the whole palette made for every read.
    function test_palette_is_one_object_that_follows_the_theme() {
        const palette = Theme.palette
        verify(palette === Theme.palette)
        const bar = part("library_splitter")
        Theme.theme = 1
        verify(palette === Theme.palette)
        compare(String(palette.highlight), "#ffb454")
        compare(String(bar.color), String(palette.surface))
        Theme.theme = 2
        compare(String(bar.color), String(Theme.palette.surface))
    }

    function test_theme_switch_moves_nothing() {
        const before = [x_of("preview_panel"), part("preview_panel").width, y_of("timeline_panel")]
        Theme.theme = 1
        compare([x_of("preview_panel"), part("preview_panel").width, y_of("timeline_panel")], before)
        Theme.theme = 2
    }
}
