import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The relink dialog: one row per missing item, its commands, the automatic
// close, and a long list that scrolls with its buttons in reach.
TestCase {
    id: test
    name: "RelinkDialog"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component { id: relink_component; RelinkMediaDialog { width: 800; height: 600 } }
    Component { id: host_component; RelinkDialogHost { width: 800; height: 600 } }

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name) return item
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = find(kids[i], name)
            if (found) return found
        }
        return null
    }
    function all(item, name, out) {
        out = out || []
        if (!item) return out
        if (item.objectName === name) out.push(item)
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) all(kids[i], name, out)
        return out
    }
    function media(n, missing) {
        const rows = []
        for (let i = 0; i < n; ++i) {
            rows.push({ id: String(10 + i), name: "clip" + i + ".mp4", path: "/old/place/clip" + i + ".mp4",
                        missing: missing.indexOf(i) >= 0, missing_why: "" })
        }
        return rows
    }
    function publish(n, missing) {
        Probe.apply_project({ media: media(n, missing) })
        Session.missing_media_count = missing.length
    }
    function shown_rows(d) {
        return all(d, "locate_button").filter((b) => b.parent.visible && b.parent.height === 48)
    }

    function init() { Probe.fresh_globals() }

    function test_texts_and_rows() {
        publish(5, [1, 3])
        const d = createTemporaryObject(relink_component, test)
        wait(20)  // the list lays out its rows
        compare(find(d, "relink_title").text, "Relink missing media")
        compare(find(d, "relink_explanation").text,
                "Some files in this project moved or were deleted. Clips stay on the timeline; locate each file to restore its preview and playback.")
        compare(shown_rows(d).length, 2)
        compare(find(d, "relink_list").height, 96)
        const names = all(d, "missing_name").filter((l) => l.parent.parent.visible).map((l) => l.text)
        compare(names, ["clip1.mp4", "clip3.mp4"])
        compare(find(d, "locate_folder").text, "Locate folder")
        compare(find(d, "relink_later").text, "Later")
    }

    // A file still at its path that changed says what changed, as the
    // export's refusal does; the explanation names a change too.
    function test_a_changed_file_says_what_changed() {
        const rows = media(3, [0, 2])
        rows[2].missing_why = "This file now lasts 3.0 s where its clips read up to 8.0 s."
        Probe.apply_project({ media: rows })
        Session.missing_media_count = 2
        const d = createTemporaryObject(relink_component, test)
        wait(20)  // the list lays out its rows
        compare(find(d, "relink_explanation").text,
                "Some files in this project changed, moved or were deleted. Clips stay on the timeline; locate each file to restore its preview and playback.")
        const reasons = all(d, "missing_reason").filter((l) => l.visible && l.parent.parent.visible).map((l) => l.text)
        compare(reasons, ["This file now lasts 3.0 s where its clips read up to 8.0 s."])
        compare(find(d, "relink_list").height, 48 + 64)
    }

    function test_locate_and_locate_folder_and_later() {
        publish(3, [2])
        AppState.show_relink_dialog = true
        const d = createTemporaryObject(relink_component, test)
        wait(20)  // the list lays out its rows
        const row_button = shown_rows(d)[0]
        compare(row_button.text, "Locate\u2026")
        mouseClick(row_button)
        compare(Probe.last("relink_media"), ["12"])
        mouseClick(find(d, "locate_folder"))
        compare(Probe.count("relink_folder"), 1)
        verify(AppState.show_relink_dialog)
        mouseClick(find(d, "relink_later"))
        verify(!AppState.show_relink_dialog)
    }

    function test_locate_folder_is_inert_without_missing_media() {
        publish(2, [])
        const d = createTemporaryObject(relink_component, test)
        wait(20)  // the list lays out its rows
        const b = find(d, "locate_folder")
        compare(b.opacity, 0.35)
        mouseClick(b)
        compare(Probe.count("relink_folder"), 0)
        compare(shown_rows(d).length, 0)
    }

    function test_the_last_relink_closes_the_dialog() {
        publish(3, [0, 2])
        AppState.show_relink_dialog = true
        const h = createTemporaryObject(host_component, test)
        const d = find(h, "RelinkMediaDialog")
        wait(20)
        const before = find(d, "relink_card").height
        publish(3, [2])
        verify(AppState.show_relink_dialog)
        tryCompare(find(d, "relink_card"), "height", before - 48)
        publish(3, [])
        verify(!AppState.show_relink_dialog)
    }

    function test_a_long_list_scrolls_and_the_buttons_stay_in_the_window() {
        const missing = []
        for (let i = 0; i < 40; ++i) missing.push(i)
        publish(40, missing)
        const d = createTemporaryObject(relink_component, test)
        wait(20)  // the list lays out its rows
        const card = find(d, "relink_card")
        verify(card.y >= 0)
        verify(card.y + card.height <= d.height)
        const later = find(d, "relink_later")
        const p = later.mapToItem(d, 0, 0)
        verify(p.y + later.height <= d.height)
        const flick = find(d, "relink_flick")
        verify(flick.interactive)
        verify(flick.contentHeight > flick.height)
        // The last row can be brought into view and clicked.
        flick.contentY = flick.contentHeight - flick.height
        const buttons = shown_rows(d)
        const last = buttons[buttons.length - 1]
        const q = last.mapToItem(d, last.width / 2, last.height / 2)
        verify(q.y < p.y)
        mouseClick(d, q.x, q.y)
        compare(Probe.last("relink_media"), ["49"])
        mouseClick(later)
    }

    function test_screenshot() {
        Theme.theme = 0
        publish(4, [0, 3])
        const d = createTemporaryObject(relink_component, test)
        wait(20)  // the list lays out its rows
        wait(50)
        const image = grabImage(d)
        image.save("relink_dialog.png")
        const card = find(d, "relink_card")
        compare(card.width, 520)
        const b = shown_rows(d)[0]
        const p = b.mapToItem(d, 3, 3)
        compare(image.pixel(p.x, p.y), Qt.color(Theme.palette.highlight))
        // The backdrop dims what lies outside the card.
        const corner = image.pixel(2, 2)
        verify(corner.r < 0.45 && corner.g < 0.45 && corner.b < 0.45)
    }
}
