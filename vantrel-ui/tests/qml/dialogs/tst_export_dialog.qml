import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The export dialog's states, texts and commands, the error dialog and the
// remove-media confirmation.
TestCase {
    id: test
    name: "ExportAndMessageDialogs"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component { id: export_component; ExportDialog { width: 800; height: 600 } }
    Component { id: error_component; ErrorDialog { width: 800; height: 600 } }
    Component { id: remove_component; RemoveMediaDialog { width: 800; height: 600 } }

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function shown(root, name) { const i = find(root, name); return i !== null && i.visible }

    function init() { Probe.fresh_globals() }

    function test_states_data() {
        return [
            { tag: "idle", running: false, finished: false, failed: false,
              buttons: ["ExportCancelButton", "ExportStartButton"] },
            { tag: "running", running: true, finished: false, failed: false,
              buttons: ["ExportAbortButton"] },
            { tag: "succeeded", running: false, finished: true, failed: false,
              buttons: ["ExportOpenButton", "ExportCloseButton"], close: "Done" },
            { tag: "failed", running: false, finished: false, failed: true,
              buttons: ["ExportCloseButton"], close: "Close" },
        ]
    }
    function test_states(data) {
        ExportState.running = data.running
        ExportState.finished = data.finished
        ExportState.failed = data.failed
        const d = createTemporaryObject(export_component, test)
        const all = ["ExportCancelButton", "ExportStartButton", "ExportAbortButton",
                     "ExportOpenButton", "ExportCloseButton"]
        for (const b of all)
            compare(shown(d, b), data.buttons.indexOf(b) >= 0, b)
        if (data.close) compare(find(d, "ExportCloseButton").text, data.close)
        compare(find(d, "resolution_box").enabled, !data.running && !data.finished && !data.failed)
    }

    function test_first_values_and_last_values_reach_start() {
        ExportState.destination = "/home/me/Videos/out.mp4"
        const d = createTemporaryObject(export_component, test)
        compare(find(d, "resolution_box").currentText, "Original (canvas)")
        compare(find(d, "frame_rate_box").currentText, "Timeline (project)")
        compare(find(d, "quality_box").currentText, "High (CRF 18)")
        mouseClick(find(d, "ExportStartButton"))
        compare(Probe.last("export_start"), ["/home/me/Videos/out.mp4", 0, 0, 18])
        // The program answers the first request before the next is sent.
        ExportState.failed = true
        ExportState.reset_job()
        find(d, "resolution_box").currentIndex = 5
        find(d, "frame_rate_box").currentIndex = 5
        find(d, "quality_box").currentIndex = 2
        mouseClick(find(d, "ExportStartButton"))
        compare(Probe.last("export_start"), ["/home/me/Videos/out.mp4", 480, 60, 28])
    }

    function test_export_needs_a_destination() {
        const d = createTemporaryObject(export_component, test)
        const start = find(d, "ExportStartButton")
        compare(start.opacity, 0.35)
        compare(find(d, "destination_text").text, "Choose a destination\u2026")
        mouseClick(start)
        compare(Probe.count("export_start"), 0)
        ExportState.destination = " "
        compare(start.opacity, 1)
    }

    function test_an_existing_file_asks_before_it_is_replaced() {
        const existing = Probe.temp_file("taken.mp4")
        ExportState.destination = existing
        const d = createTemporaryObject(export_component, test)
        const start = find(d, "ExportStartButton")
        verify(!shown(d, "replace_prompt"))
        mouseClick(start)
        compare(Probe.count("export_start"), 0)
        verify(shown(d, "replace_prompt"))
        compare(find(d, "replace_prompt").text, "\u201Ctaken.mp4\u201D already exists. Exporting will replace it.")
        compare(start.text, "Replace")
        verify(start.danger)
        // A new destination asks again; a new file is exported at once.
        ExportState.destination = existing + ".new.mp4"
        verify(!shown(d, "replace_prompt"))
        compare(start.text, "Export")
        mouseClick(start)
        compare(Probe.count("export_start"), 1)
        ExportState.failed = true
        ExportState.reset_job()
        ExportState.destination = existing
        mouseClick(start)
        compare(Probe.count("export_start"), 1)
        mouseClick(start)
        compare(Probe.count("export_start"), 2)
        compare(Probe.last("export_start")[0], existing)
    }

    function test_a_second_click_before_the_answer_sends_nothing() {
        ExportState.destination = "/nonexistent/folder/out.mp4"
        const d = createTemporaryObject(export_component, test)
        const start = find(d, "ExportStartButton")
        mouseClick(start)
        mouseClick(start)
        compare(Probe.count("export_start"), 1)
        // The program refused it: the button works again.
        ExportState.failed = true
        ExportState.reset_job()
        mouseClick(start)
        compare(Probe.count("export_start"), 2)
    }

    function test_progress_text_data() {
        return [
            { tag: "an eighth rounds up", progress: 0.125, done: 12, total: 90, text: "13%  \u00B7  12 / 90 frames" },
            { tag: "over one clamps", progress: 1.5, done: 90, total: 90, text: "100%  \u00B7  90 / 90 frames" },
            { tag: "below zero clamps", progress: -1, done: 0, total: 90, text: "0%  \u00B7  0 / 90 frames" },
        ]
    }
    function test_progress_text(data) {
        ExportState.running = true
        ExportState.progress = data.progress
        ExportState.frames_done = data.done
        ExportState.frames_total = data.total
        const d = createTemporaryObject(export_component, test)
        compare(find(d, "progress_text").text, data.text)
    }

    // Beside each resolution the size it writes from the project's canvas: the
    // named size is the short side, so a vertical canvas stays vertical, and
    // the list follows a new canvas.
    function test_resolutions_show_the_size_they_write() {
        Probe.apply_project({ timeline: { aspect: 2, canvas_width: 720, canvas_height: 1280 } })
        const d = createTemporaryObject(export_component, test)
        compare(d.resolution_sizes, ["720 \u00d7 1280", "2160 \u00d7 3840", "1440 \u00d7 2560",
                                     "1080 \u00d7 1920", "720 \u00d7 1280", "480 \u00d7 854"])
        const box = find(d, "resolution_box")
        compare(find(box, "choice_note").text, "720 \u00d7 1280")
        box.currentIndex = 3
        compare(find(box, "choice_note").text, "1080 \u00d7 1920")
        mouseClick(box)
        tryCompare(box.popup, "opened", true)
        tryVerify(() => find(box.popup.contentItem, "choice_row_1") !== null)
        compare(find(find(box.popup.contentItem, "choice_row_1"), "choice_row_note").text, "2160 \u00d7 3840")
        box.popup.close()
        Probe.apply_project({ timeline: { aspect: 5, canvas_width: 2986, canvas_height: 1280 } })
        compare(d.resolution_sizes[0], "2986 \u00d7 1280")
        compare(d.resolution_sizes[1], "5040 \u00d7 2160")
        compare(box.currentText, "1080p")  // the pick stays
    }

    function test_combo_boxes_sit_after_the_field_labels() {
        const d = createTemporaryObject(export_component, test)
        const box = find(d, "resolution_box")
        const p = box.mapToItem(find(d, "export_panel"), 0, 0)
        compare(p.x, 128)
        compare(box.width, 328)
    }

    // Sum of the channel differences: 0 for equal colours.
    function distance(a, b) {
        const x = Qt.color(a), y = Qt.color(b)
        return Math.round(255 * (Math.abs(x.r - y.r) + Math.abs(x.g - y.g) + Math.abs(x.b - y.b)))
    }
    // The pixel of `area` (an item) that differs most from `background`: a
    // stem of its text.
    function ink(image, root, area, background) {
        let best = background, most = -1
        for (let y = 2; y < area.height - 2; ++y) {
            for (let x = 2; x < Math.min(area.width - 2, 60); ++x) {
                const p = area.mapToItem(root, x, y)
                const c = image.pixel(p.x, p.y)
                const d = distance(c, background)
                if (d > most) { most = d; best = c }
            }
        }
        return best
    }

    // The three choice boxes and the list they open are drawn in the theme's
    // colours: dark boxes with light text, and a dark panel in which the
    // current entry is marked in the highlight colour.
    function test_choice_boxes_take_the_theme_data() {
        return [ { tag: "graphite", theme: 0 }, { tag: "ember", theme: 1 }, { tag: "dark blue", theme: 2 } ]
    }
    function test_choice_boxes_take_the_theme(data) {
        Theme.theme = data.theme
        const d = createTemporaryObject(export_component, test)
        wait(50)
        let image = grabImage(d)
        for (const name of ["resolution_box", "frame_rate_box", "quality_box"]) {
            const box = find(d, name)
            const f = box.mapToItem(d, 4, box.height / 2)
            compare(distance(image.pixel(f.x, f.y), Theme.palette.control), 0, name + " fill")
            const text = find(box, "choice_text")
            verify(distance(ink(image, d, text, Theme.palette.control), Theme.palette.text_primary) < 60,
                   name + " text")
        }
        const box = find(d, "frame_rate_box")
        mouseClick(box)
        tryCompare(box.popup, "opened", true)
        wait(50)
        image = grabImage(d)
        const panel = find(box.popup.background, "choice_panel")
        const current = find(box.popup.contentItem, "choice_row_0")
        const other = find(box.popup.contentItem, "choice_row_3")
        verify(current && other)
        const o = other.mapToItem(d, other.width - 4, other.height / 2)
        compare(distance(image.pixel(o.x, o.y), Theme.palette.surface_alt), 0, "panel behind a row")
        verify(distance(ink(image, d, other, Theme.palette.surface_alt), Theme.palette.text_primary) < 60, "row text")
        const c = current.mapToItem(d, current.width - 4, current.height / 2)
        const hl = Theme.palette.highlight, under = Theme.palette.surface_alt
        const marked = Qt.rgba(under.r + (hl.r - under.r) * 0.12, under.g + (hl.g - under.g) * 0.12,
                               under.b + (hl.b - under.b) * 0.12, 1)
        verify(distance(image.pixel(c.x, c.y), marked) <= 6, "current row tint")
        verify(distance(ink(image, d, current, marked), hl) < 80, "current row text")
        // A pick through the list is the toolkit's: it becomes the current entry.
        mouseClick(other)
        tryCompare(box.popup, "visible", false)
        compare(box.currentText, "30 fps")
        box.popup.close()
        // The list's panel casts the popups' shadow.
        const shadow = find(box.popup.background, "card_shadow")
        compare(shadow.verticalOffset, 6)
        compare(shadow.radius, 24)
        compare(shadow.corner_radius, Theme.palette.radius_medium)
        compare(Qt.rect(shadow.x, shadow.y, shadow.width, shadow.height), Qt.rect(0, 0, panel.width, panel.height))
    }

    function test_close_resets_the_job_but_keeps_the_destination() {
        ExportState.destination = "/tmp/a.mp4"
        ExportState.failed = true
        ExportState.status_message = "export: cancelled"
        AppState.show_export_dialog = true
        const d = createTemporaryObject(export_component, test)
        mouseClick(find(d, "ExportCloseButton"))
        verify(!AppState.show_export_dialog)
        verify(!ExportState.failed)
        compare(ExportState.status_message, "")
        compare(ExportState.destination, "/tmp/a.mp4")
    }

    function test_abort_and_open_invoke_the_program() {
        ExportState.running = true
        let d = createTemporaryObject(export_component, test)
        mouseClick(find(d, "ExportAbortButton"))
        compare(Probe.count("export_cancel"), 1)
        ExportState.running = false
        ExportState.finished = true
        // Let the button row lay out the buttons that just appeared.
        wait(50)
        mouseClick(find(d, "ExportOpenButton"))
        compare(Probe.count("export_reveal"), 1)
    }

    function test_error_dialog_shows_the_message_and_ok_clears_it() {
        Session.error_message = "Could not open project: the file is damaged."
        const d = createTemporaryObject(error_component, test)
        compare(find(d, "error_title").text, "Something went wrong")
        compare(find(d, "error_message").text, "Could not open project: the file is damaged.")
        mouseClick(find(d, "error_ok"))
        compare(Session.error_message, "")
    }

    function test_remove_media_message_data() {
        return [
            { tag: "one", n: 1, text: "\u201Cbeach.mp4\u201D is used by 1 clip on the timeline. Removing it from the library deletes that clip too. You can undo this." },
            { tag: "three", n: 3, text: "\u201Cbeach.mp4\u201D is used by 3 clips on the timeline. Removing it from the library deletes those clips too. You can undo this." },
        ]
    }
    function test_remove_media_message(data) {
        AppState.remove_media_name = "beach.mp4"
        AppState.remove_media_clip_count = data.n
        AppState.remove_media_id = "7"
        AppState.show_remove_media_dialog = true
        const d = createTemporaryObject(remove_component, test)
        compare(find(d, "remove_media_message").text, data.text)
        mouseClick(find(d, "remove_media_confirm"))
        compare(Probe.last("delete_media"), ["7", true])
        verify(!AppState.show_remove_media_dialog)
    }

    function test_screenshot_of_the_running_export() {
        Theme.theme = 0
        ExportState.destination = "/home/me/Videos/trip.mp4"
        ExportState.running = true
        ExportState.progress = 0.5
        ExportState.frames_done = 45
        ExportState.frames_total = 90
        const d = createTemporaryObject(export_component, test)
        wait(50)
        const image = grabImage(d)
        image.save("export_dialog.png")
        const fill = find(d, "progress_fill")
        const p = fill.mapToItem(d, 4, 3)
        compare(image.pixel(p.x, p.y), Qt.color("#ff00e5c7"))
    }

    function test_screenshot_of_the_error_dialog() {
        Theme.theme = 0
        Session.error_message = "Couldn't open the project: the file is damaged."
        const d = createTemporaryObject(error_component, test)
        wait(50)
        const image = grabImage(d)
        image.save("error_dialog.png")
        const panel = find(d, "error_panel")
        compare(panel.width, 440)
        compare(panel.x, (800 - 440) / 2)
        compare(find(d, "error_message").font.pixelSize, 11)
        compare(find(d, "error_title").text, "Something went wrong")
        // The message lies inside the panel, the filled "OK" at its lower right.
        const message = find(d, "error_message")
        const m = message.mapToItem(panel, 0, 0)
        verify(m.y + message.height < panel.height)
        const ok = find(d, "error_ok")
        const o = ok.mapToItem(d, 3, 3)
        compare(image.pixel(o.x, o.y), Qt.color(Theme.palette.highlight))
    }

    function test_screenshot_of_the_remove_confirmation() {
        Theme.theme = 0
        AppState.remove_media_name = "beach.mp4"
        AppState.remove_media_clip_count = 2
        const d = createTemporaryObject(remove_component, test)
        wait(50)
        const image = grabImage(d)
        image.save("remove_media_dialog.png")
        compare(find(d, "remove_media_title").text, "Remove media from project?")
        verify(find(d, "remove_media_message").text.indexOf("2 clips") > 0)
        const confirm = find(d, "remove_media_confirm")
        compare(confirm.text, "Delete anyway")
        const p = confirm.mapToItem(d, 3, 3)
        compare(image.pixel(p.x, p.y), Qt.color("#ffc83a3a"))
        const cancel = find(d, "remove_media_cancel")
        verify(cancel.mapToItem(d, 0, 0).x < confirm.mapToItem(d, 0, 0).x)
    }

    function test_screenshot_of_the_replace_question() {
        Theme.theme = 0
        ExportState.destination = Probe.temp_file("trip.mp4")
        const d = createTemporaryObject(export_component, test)
        mouseClick(find(d, "ExportStartButton"))
        wait(50)
        const image = grabImage(d)
        image.save("export_replace.png")
        const start = find(d, "ExportStartButton")
        compare(start.text, "Replace")
        verify(start.danger)
        // Drawn red (the lighter red of hover: the pointer is still on it).
        const p = start.mapToItem(d, 3, 3)
        compare(image.pixel(p.x, p.y), Qt.color("#ffd6453f"))
        verify(find(d, "replace_prompt").visible)
    }
}
