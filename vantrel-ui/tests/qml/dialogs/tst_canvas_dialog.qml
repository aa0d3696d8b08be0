import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The canvas dialog: its ratio box on the project's aspect, the commands it
// sends, the size line, the background palette and how it closes.
TestCase {
    id: test
    name: "CanvasDialog"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component { id: canvas_component; CanvasDialog { width: 800; height: 600 } }

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = find(kids[i], name)
            if (found) return found
        }
        if (item.contentItem && item.contentItem !== item) return find(item.contentItem, name)
        return null
    }

    function init() { Probe.fresh_globals() }

    // A project record whose timeline has this canvas.
    function set_canvas(aspect, background, w, h) {
        Probe.apply_project({ timeline: { aspect: aspect, background: background, canvas_width: w,
                                          canvas_height: h, rate_num: 24, rate_den: 1 } })
    }

    function test_ratio_box_opens_on_the_project_aspect_data() {
        return [
            { tag: "auto", aspect: 0, text: "Auto (match footage)" },
            { tag: "16:9", aspect: 1, text: "16:9 \u00B7 Wide" },
            { tag: "9:16", aspect: 2, text: "9:16 \u00B7 Vertical" },
            { tag: "21:9", aspect: 5, text: "21:9 \u00B7 Cinematic" },
            { tag: "out of range reads auto", aspect: 9, text: "Auto (match footage)" },
        ]
    }
    function test_ratio_box_opens_on_the_project_aspect(data) {
        set_canvas(data.aspect, "#000000", 1920, 1080)
        const d = createTemporaryObject(canvas_component, test)
        compare(find(d, "ratio_choice").currentText, data.text)
    }

    function test_size_line_per_ratio_data() {
        // The sizes the program computes for 1920 × 1080 footage.
        return [
            { tag: "auto", w: 1920, h: 1080, text: "Canvas size \u00B7 1920 \u00D7 1080" },
            { tag: "9:16", w: 1080, h: 1920, text: "Canvas size \u00B7 1080 \u00D7 1920" },
            { tag: "1:1", w: 1080, h: 1080, text: "Canvas size \u00B7 1080 \u00D7 1080" },
            { tag: "4:5", w: 1080, h: 1350, text: "Canvas size \u00B7 1080 \u00D7 1350" },
            { tag: "21:9", w: 2520, h: 1080, text: "Canvas size \u00B7 2520 \u00D7 1080" },
            { tag: "halves round away from zero", w: 1079.5, h: 1349.4, text: "Canvas size \u00B7 1080 \u00D7 1349" },
            { tag: "no record yet", w: 0, h: 0, text: "Canvas size \u00B7 0 \u00D7 0" },
        ]
    }
    function test_size_line_per_ratio(data) {
        set_canvas(0, "#000000", data.w, data.h)
        const d = createTemporaryObject(canvas_component, test)
        compare(find(d, "size_summary").text, data.text)
    }

    // A pick from the list and one with the keys, as the user makes them: each
    // sends the new ratio with the project's background, and afterwards the
    // box still shows whatever the project holds (the program's answer, a
    // later undo), never the pick the project did not take.
    function test_a_ratio_pick_keeps_the_background_and_the_box_follows_the_project_data() {
        return [ { tag: "pointer", keys: false }, { tag: "keys", keys: true } ]
    }
    function test_a_ratio_pick_keeps_the_background_and_the_box_follows_the_project(data) {
        set_canvas(1, "#ff3b3b", 1920, 1080)
        const d = createTemporaryObject(canvas_component, test)
        const box = find(d, "ratio_choice")
        if (data.keys) {
            box.forceActiveFocus()
            keyClick(Qt.Key_Down)
        } else {
            mouseClick(box)
            tryCompare(box.popup, "opened", true)
            tryVerify(() => find(box.popup.contentItem, "choice_row_2") !== null)
            mouseClick(find(box.popup.contentItem, "choice_row_2"))
            tryCompare(box.popup, "visible", false)
        }
        compare(Probe.last("apply_canvas"), [2, "#ffff3b3b"])
        compare(Probe.count("apply_canvas"), 1)
        // The program has not published the change yet: the box shows the
        // project's ratio.
        compare(box.currentText, "16:9 \u00B7 Wide")
        set_canvas(2, "#ff3b3b", 1080, 1920)
        compare(box.currentText, "9:16 \u00B7 Vertical")
        // An undo puts the old ratio back.
        set_canvas(1, "#ff3b3b", 1920, 1080)
        compare(box.currentText, "16:9 \u00B7 Wide")
        set_canvas(5, "#ff3b3b", 2520, 1080)
        compare(box.currentText, "21:9 \u00B7 Cinematic")
    }

    // The ratio box is drawn in the theme's colours, and the palette popup
    // casts the popups' shadow.
    function test_ratio_box_and_palette_take_the_theme() {
        Theme.theme = 2
        set_canvas(0, "#000000", 1920, 1080)
        const d = createTemporaryObject(canvas_component, test)
        wait(50)
        const image = grabImage(d)
        const box = find(d, "ratio_choice")
        const p = box.mapToItem(d, 4, box.height / 2)
        compare(image.pixel(p.x, p.y), Qt.color(Theme.palette.control))
        mouseClick(find(d, "background_picker"))
        tryCompare(d.palette_popup, "opened", true)
        const shadow = find(d.palette_popup.background, "card_shadow")
        compare(shadow.verticalOffset, 6)
        compare(shadow.radius, 24)
        compare(shadow.color, Qt.color("#80000000"))
        compare(shadow.corner_radius, Theme.palette.radius_medium)
        compare(shadow.width, d.palette_popup.width)
        compare(shadow.height, d.palette_popup.height)
    }

    function test_a_swatch_keeps_the_project_aspect_and_closes_the_palette() {
        set_canvas(1, "#000000", 1920, 1080)
        const d = createTemporaryObject(canvas_component, test)
        mouseClick(find(d, "background_picker"))
        const popup = d.palette_popup
        tryCompare(popup, "opened", true)
        const swatch = find(popup.contentItem, "swatch_1_7")
        verify(swatch)
        compare(swatch.color, Qt.color("#3bb0ff"))
        const focus_before = AppState.interaction_counter
        mouseClick(swatch)
        compare(Probe.last("apply_canvas"), [1, "#ff3bb0ff"])
        tryCompare(popup, "visible", false)
        compare(AppState.interaction_counter, focus_before + 1)
        // The chip follows the record, not the click.
        compare(find(d, "background_chip").color, Qt.color("#000000"))
        set_canvas(1, "#3bb0ff", 1920, 1080)
        compare(find(d, "background_chip").color, Qt.color("#3bb0ff"))
    }

    function test_the_project_background_is_outlined() {
        set_canvas(0, "#000000", 1920, 1080)
        const d = createTemporaryObject(canvas_component, test)
        mouseClick(find(d, "background_picker"))
        const popup = d.palette_popup
        tryCompare(popup, "opened", true)
        compare(find(popup.contentItem, "swatch_0_7").border.width, 2)
        compare(find(popup.contentItem, "swatch_0_0").border.width, 1)
        // A colour outside the table outlines none.
        set_canvas(0, "#123456", 1920, 1080)
        for (let r = 0; r < 3; ++r)
            for (let c = 0; c < 8; ++c)
                compare(find(popup.contentItem, "swatch_" + r + "_" + c).border.width, 1)
    }

    function test_done_and_close_button_close_and_the_backdrop_does_not() {
        AppState.show_canvas_dialog = true
        const d = createTemporaryObject(canvas_component, test)
        mouseClick(d, 10, 10)
        verify(AppState.show_canvas_dialog)
        mouseClick(find(d, "canvas_done"))
        verify(!AppState.show_canvas_dialog)
        AppState.show_canvas_dialog = true
        mouseClick(find(d, "close_button"))
        verify(!AppState.show_canvas_dialog)
        compare(Probe.count("apply_canvas"), 0)
    }

    function test_screenshot() {
        Theme.theme = 0
        set_canvas(4, "#ff3b3b", 1080, 1350)
        const d = createTemporaryObject(canvas_component, test)
        wait(50)
        const image = grabImage(d)
        image.save("canvas_dialog.png")
        compare(find(d, "canvas_title").text, "Canvas")
        compare(find(d, "ratio_choice").currentText, "4:5 \u00B7 Portrait")
        compare(find(d, "size_summary").text, "Canvas size \u00B7 1080 \u00D7 1350")
        // The chip shows the background, the Done button its fill.
        const chip = find(d, "background_chip")
        const c = chip.mapToItem(d, chip.width / 2, chip.height / 2)
        compare(image.pixel(c.x, c.y), Qt.color("#ffff3b3b"))
        const done = find(d, "canvas_done")
        const p = done.mapToItem(d, 3, 3)
        compare(image.pixel(p.x, p.y), Qt.color(Theme.palette.highlight))
        const card = find(d, "canvas_card")
        compare(card.width, 480)
        compare(card.x, (800 - 480) / 2)
    }
}
