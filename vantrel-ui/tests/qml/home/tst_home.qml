import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The home page: its texts and where they sit, the start cards, the recent
// projects with their empty state, and the title bar's buttons and gestures.
TestCase {
    id: test
    name: "Home"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: page_component
        HomePage { width: test.width; height: test.height }
    }
    property var page: null

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        if (item.contentItem && item.contentItem !== item) {
            const found = find(item.contentItem, name)
            if (found) return found
        }
        return null
    }
    function all(item, name, out) {
        if (!item) return out
        if (item.objectName === name) out.push(item)
        for (let i = 0; i < item.children.length; ++i) all(item.children[i], name, out)
        if (item.contentItem && item.contentItem !== item) all(item.contentItem, name, out)
        return out
    }
    function at(name) { const i = find(page, name); verify(i, name); return i }
    function scene_rect(item) {
        const p = item.mapToItem(page, 0, 0)
        return { x: p.x, y: p.y, w: item.width, h: item.height }
    }
    function recent(n) {
        const rows = []
        for (let i = 0; i < n; ++i)
            rows.push({ name: "project " + i, path: "/home/me/Videos/project " + i + ".vantrel" })
        return rows
    }

    function init() {
        Probe.fresh_globals()
        page = createTemporaryObject(page_component, test)
        verify(page)
        wait(0)
    }

    function test_texts_data() {
        return [
            { tag: "brand", name: "BrandName", text: "Vantrel" },
            { tag: "tagline", name: "BrandTagline", text: "Prompt-to-edit video" },
            { tag: "workspace", name: "WorkspaceName", text: "Local workspace" },
            { tag: "note", name: "WorkspaceNote", text: "Runs on-device \u00B7 open source" },
            { tag: "heading", name: "StartHeading", text: "Start a project" },
            { tag: "subline", name: "StartSubheading", text: "Create a new edit, or reopen something recent." },
            { tag: "recent", name: "RecentHeading", text: "Recent projects" },
            { tag: "empty title", name: "RecentEmptyTitle", text: "No recent projects yet" },
            { tag: "empty note", name: "RecentEmptyNote", text: "Projects you save will show up here for quick access." },
        ]
    }
    function test_texts(data) {
        const label = at(data.name)
        compare(label.text, data.text)
        verify(label.visible)
        // Every text takes its colour from the palette, never the toolkit.
        verify(label.color.a > 0)
    }

    function test_cards_and_navigation() {
        const cards = [at("NewProjectCard"), at("OpenProjectCard")]
        compare(cards[0].title, "New project")
        compare(cards[0].description, "Start with a blank timeline.")
        verify(cards[0].primary)
        compare(cards[1].title, "Open project")
        compare(cards[1].description, "Browse for a .vantrel file.")
        verify(!cards[1].primary)
        compare(at("NavHome").label, "Home")
        verify(at("NavHome").active)
        compare(at("NavTemplates").badge, "Soon")
        verify(!at("NavTemplates").entry_enabled)
        compare(at("NavLearn").badge, "Soon")
    }

    function test_frame_geometry_data() {
        return [
            { tag: "1280x800", w: 1280, h: 800 },
            { tag: "1920x1080", w: 1920, h: 1080 },
        ]
    }
    function test_frame_geometry(data) {
        page.width = data.w
        page.height = data.h
        wait(0)
        const bar = scene_rect(at("TitleBar"))
        compare([bar.x, bar.y, bar.w, bar.h], [0, 0, data.w, 40])
        const side = scene_rect(at("Sidebar"))
        compare([side.x, side.y, side.w, side.h], [0, 40, 252, data.h - 40])
        const main = scene_rect(at("MainArea"))
        compare([main.x, main.w], [252, data.w - 252])
        const buttons = ["HomeMinimizeButton", "HomeMaximizeButton", "HomeCloseButton"]
        for (let i = 0; i < 3; ++i) {
            const b = scene_rect(at(buttons[i]))
            compare([b.x, b.y, b.w, b.h], [data.w - 132 + 44 * i, 0, 44, 40], buttons[i])
        }
        // The start cards: the new-project card grows up to 700, the other
        // stays 320, 10 apart, both 156 high.
        const row_width = data.w - 252 - 60
        const new_w = Math.min(700, row_width - 330)
        const nc = scene_rect(at("NewProjectCard"))
        const oc = scene_rect(at("OpenProjectCard"))
        compare([nc.x, nc.w, nc.h], [252 + 30, new_w, 156])
        compare([oc.x, oc.w, oc.h], [252 + 30 + new_w + 10, 320, 156])
        // Navigation entries 36 apart in a column 24 in from the sidebar.
        const nav = ["NavHome", "NavTemplates", "NavLearn"].map(n => scene_rect(at(n)))
        compare([nav[0].x, nav[0].w, nav[0].h], [24, 204, 34])
        compare(nav[1].y - nav[0].y, 36)
        compare(nav[2].y - nav[1].y, 36)
        // The footer's bottom edge keeps 24 from the bottom of the body.
        const footer = scene_rect(at("SidebarFooter"))
        fuzzyCompare(footer.y + footer.h, data.h - 24, 0.5)
    }

    // Height beyond what the sidebar's column asks for is split equally
    // between the spacer above the footer and the footer itself; the divider
    // stays at the footer's top and the workspace row is centred in the rest.
    function test_sidebar_spare_height_is_split_equally() {
        const measure = (h, fits) => {
            page.height = h
            wait(0)
            const nav = scene_rect(at("NavList"))
            const footer = scene_rect(at("SidebarFooter"))
            const row = scene_rect(at("FooterRow"))
            const dot = scene_rect(at("StatusDot"))
            compare(nav.h, 106)
            compare(scene_rect(at("FooterDivider")).y, footer.y)
            compare(row.y, footer.y + 1 + 8)
            fuzzyCompare(row.y + row.h, footer.y + footer.h, 0.01)
            fuzzyCompare(dot.y + dot.h / 2, row.y + row.h / 2, 0.01)
            // The footer's bottom edge keeps 24 from the bottom of a body
            // that holds the column.
            if (fits) fuzzyCompare(footer.y + footer.h, h - 24, 0.01)
            // Between the list and the footer: the 16 gaps each side of the spacer.
            return { spacer: footer.y - (nav.y + nav.h) - 2 * 16, footer: footer.h, body: h - 40 }
        }
        const tall = measure(800, true)
        const taller = measure(1000, true)
        verify(tall.spacer > 0)
        fuzzyCompare(taller.spacer - tall.spacer, 100, 0.01)
        fuzzyCompare(taller.footer - tall.footer, 100, 0.01)
        // A body exactly as tall as the column asks: no spacer, the footer at
        // its own height, which the spare height then adds to as much as to
        // the spacer.
        const exact = measure(tall.body - 2 * tall.spacer + 40, true)
        fuzzyCompare(exact.spacer, 0, 0.01)
        fuzzyCompare(tall.footer - exact.footer, tall.spacer, 0.01)
        // Shorter still: no spacer, and the footer keeps its own height.
        const low = measure(exact.body - 30 + 40, false)
        fuzzyCompare(low.spacer, 0, 0.01)
        fuzzyCompare(low.footer, exact.footer, 0.01)
    }

    function test_empty_state_then_rows_then_empty_again() {
        verify(at("RecentProjectsEmpty").item)
        verify(!at("HomePageTail").item)
        verify(!at("HomePageBadge").item)
        Probe.set_recent_projects(recent(3))
        wait(0)
        verify(!at("RecentProjectsEmpty").item)
        verify(at("HomePageTail").item)
        compare(at("RecentCountLabel").text, "3")
        // The count's pill is as tall as the heading's row it sits in.
        const pill = at("RecentCountPill")
        verify(pill.height > 0)
        compare(pill.height, at("RecentHeader").height)
        const list = at("RecentList")
        compare(list.count, 3)
        Probe.set_recent_projects([])
        wait(0)
        verify(at("RecentProjectsEmpty").item)
        verify(!at("HomePageBadge").item)
    }

    function test_ten_rows_stay_reachable_on_a_small_window() {
        page.height = 600
        Probe.set_recent_projects(recent(10))
        wait(50)
        const list = at("RecentList")
        compare(list.count, 10)
        // Rows are 52 high and 2 apart.
        compare(list.contentHeight, 10 * 52 + 9 * 2)
        verify(list.contentHeight > list.height)
        list.positionViewAtEnd()
        wait(0)
        const last = list.itemAtIndex(9)
        verify(last)
        const r = last.mapToItem(list, 0, 0)
        verify(r.y + 52 <= list.height + 0.5)
    }

    function test_row_hover_shows_open_and_click_opens_the_stored_path_once() {
        Probe.set_recent_projects([{ name: "trip", path: "/home/me/trip.vantrel" }])
        wait(0)
        const row = at("RecentList").itemAtIndex(0)
        verify(row)
        const open = find(row, "open_label")
        compare(open.text, "Open")
        compare(open.opacity, 0)
        mouseMove(row, 200, 26)
        tryCompare(open, "opacity", 1)
        compare(find(row, "name_label").text, "trip")
        compare(find(row, "path_label").text, "/home/me/trip.vantrel")
        Probe.clear()
        mouseDoubleClickSequence(row, 200, 26)
        compare(Probe.count("open_recent"), 1)
        compare(Probe.last("open_recent")[0], "/home/me/trip.vantrel")
        mouseMove(page, 5, 300)
        tryCompare(open, "opacity", 0)
    }

    function test_start_cards_invoke_their_callback_data() {
        return [
            { tag: "new", card: "NewProjectCard", call: "new_project", other: "open_project" },
            { tag: "open", card: "OpenProjectCard", call: "open_project", other: "new_project" },
        ]
    }
    function test_start_cards_invoke_their_callback(data) {
        Probe.clear()
        mouseClick(at(data.card), 100, 100)
        compare(Probe.count(data.call), 1)
        compare(Probe.count(data.other), 0)
    }

    function test_window_buttons_data() {
        return [
            { tag: "minimise", name: "HomeMinimizeButton", call: "minimize", glyph: "\u2500" },
            { tag: "maximise", name: "HomeMaximizeButton", call: "toggle_maximize", glyph: "\u25A1" },
            { tag: "close", name: "HomeCloseButton", call: "close", glyph: "\u2715" },
        ]
    }
    function test_window_buttons(data) {
        const b = at(data.name)
        compare(b.glyph, data.glyph)
        compare(b.color.a, 0)
        mouseMove(b, 22, 20)
        tryVerify(() => b.hovered)
        if (data.call === "close") compare(b.color, Qt.color("#ffe81123"))
        else compare(b.color, Qt.color("#14ffffff"))
        Probe.clear()
        mouseClick(b, 22, 20)
        compare(Probe.count(data.call), 1)
    }

    function test_maximise_glyph_follows_the_stored_state() {
        const b = at("HomeMaximizeButton")
        compare(b.glyph, "\u25A1")
        Probe.store_maximized(true)
        compare(b.glyph, "\u2750")
    }

    // With the system's own window controls none of the three buttons shows
    // or answers: a click where the close button was is the title bar's.
    function test_window_buttons_absent_with_native_controls() {
        AppState.native_window_buttons = true
        for (const name of ["HomeMinimizeButton", "HomeMaximizeButton", "HomeCloseButton"])
            verify(!at(name).visible, name)
        Probe.clear()
        for (const x of [22, 66, 110])
            mouseClick(page, page.width - x, 20)
        compare(Probe.count("minimize"), 0)
        compare(Probe.count("toggle_maximize"), 0)
        compare(Probe.count("close"), 0)
        // Back to drawn controls: all three return.
        AppState.native_window_buttons = false
        for (const name of ["HomeMinimizeButton", "HomeMaximizeButton", "HomeCloseButton"])
            verify(at(name).visible, name)
    }

    function test_title_bar_drag_threshold_and_double_click() {
        const bar = at("TitleBarDragArea")
        Probe.clear()
        mousePress(bar, 400, 20)
        mouseMove(bar, 402, 22)
        compare(Probe.count("drag_window"), 0)
        mouseMove(bar, 402.5, 20)
        compare(Probe.count("drag_window"), 1)
        mouseRelease(bar, 402.5, 20)
        mouseClick(bar, 400, 20)
        compare(Probe.count("toggle_maximize"), 0)
        mouseDoubleClickSequence(bar, 400, 20)
        compare(Probe.count("toggle_maximize"), 1)
    }

    function test_theme_recolours_at_once() {
        Theme.theme = 0
        const before = String(page.color)
        Theme.theme = 1
        verify(String(page.color) !== before)
        compare(page.color, Qt.color("#ff191512"))
    }

    // What is drawn: the brand text, the cards' tiles and the accent status
    // dot at their places, sampled from a grab of the window.
    function test_screenshot_shows_the_page_data() {
        return [
            { tag: "1280x800", w: 1280, h: 800 },
            { tag: "1920x1080", w: 1920, h: 1080 },
        ]
    }
    function test_screenshot_shows_the_page(data) {
        test.width = data.w
        test.height = data.h
        page.width = data.w
        page.height = data.h
        Theme.theme = 0
        Probe.set_recent_projects(recent(2))
        wait(50)
        const image = grabImage(page)
        image.save("home_" + data.tag + ".png")
        // Background of the page: the palette's surface.
        compare(image.pixel(600, 500), Qt.color("#ff141414"))
        // The new-project card's tile is filled with the highlight colour.
        const tile = scene_rect(find(at("NewProjectCard"), "icon_tile"))
        compare(image.pixel(tile.x + 4, tile.y + 4), Qt.color("#ff00e5c7"))
        // The status dot in the footer.
        const dot = scene_rect(at("StatusDot"))
        compare(image.pixel(dot.x + 3, dot.y + 3), Qt.color("#ff00e5c7"))
        // Some text is drawn where the heading is: not every pixel there is
        // the background.
        const heading = scene_rect(at("StartHeading"))
        let inked = 0
        for (let x = heading.x; x < heading.x + 150; x += 1)
            for (let y = heading.y; y < heading.y + heading.h; y += 2)
                if (!Qt.colorEqual(image.pixel(x, y), "#ff141414")) ++inked
        verify(inked > 20, "heading inked pixels: " + inked)
        test.width = 1280
        test.height = 800
    }
}
