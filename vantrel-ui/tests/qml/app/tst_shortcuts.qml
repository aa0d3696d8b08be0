import QtQuick
import QtTest
import Vantrel
import VantrelTest
import "../fixtures/timeline_end.js" as TimelineEnd

// The window's shortcut handler, driven by key presses.
TestCase {
    id: test
    name: "Shortcuts"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: content_component
        MainContent { width: 1280; height: 800; focus: true }
    }
    property var content: null

    function init() {
        Probe.fresh_globals()
        AppState.show_home = false
        content = createTemporaryObject(content_component, test)
        content.forceActiveFocus()
        wait(0)
        Probe.clear()
    }

    function test_editor_command_keys_data() {
        return [
            { tag: "ctrl+z undoes", key: Qt.Key_Z, mods: Qt.ControlModifier, call: "undo" },
            { tag: "ctrl+shift+z redoes", key: Qt.Key_Z, mods: Qt.ControlModifier | Qt.ShiftModifier, call: "redo" },
            { tag: "meta+z undoes", key: Qt.Key_Z, mods: Qt.MetaModifier, call: "undo" },
            { tag: "ctrl+s saves", key: Qt.Key_S, mods: Qt.ControlModifier, call: "save_project", args: [false] },
            { tag: "ctrl+shift+s saves as", key: Qt.Key_S, mods: Qt.ControlModifier | Qt.ShiftModifier, call: "save_project", args: [true] },
            { tag: "ctrl+alt+s still saves", key: Qt.Key_S, mods: Qt.ControlModifier | Qt.AltModifier, call: "save_project", args: [false] },
            { tag: "ctrl+o opens", key: Qt.Key_O, mods: Qt.ControlModifier, call: "open_project" },
            { tag: "ctrl+n creates", key: Qt.Key_N, mods: Qt.ControlModifier, call: "new_project" },
            { tag: "ctrl+v pastes at the playhead", key: Qt.Key_V, mods: Qt.ControlModifier, call: "paste", args: [0] },
            { tag: "m adds a marker", key: Qt.Key_M, mods: Qt.NoModifier, call: "add_marker", args: ["", 0, ""] },
        ]
    }
    function test_editor_command_keys(data) {
        keyClick(data.key, data.mods)
        compare(Probe.count(data.call), 1)
        if (data.args) compare(Probe.last(data.call), data.args)
    }

    function test_rejected_keys_do_nothing_data() {
        return [
            { tag: "ctrl+space", key: Qt.Key_Space, mods: Qt.ControlModifier },
            { tag: "ctrl+escape", key: Qt.Key_Escape, mods: Qt.ControlModifier },
            { tag: "plain x", key: Qt.Key_X, mods: Qt.NoModifier },
            { tag: "tab", key: Qt.Key_Tab, mods: Qt.NoModifier },
        ]
    }
    function test_rejected_keys_do_nothing(data) {
        TimelineState.in_point = 3
        TimelineState.out_point = 9
        TimelineState.selected_clip = "2"
        keyClick(data.key, data.mods)
        compare(TimelineState.in_point, 3)
        compare(TimelineState.selected_clip, "2")
        compare(TimelineState.playing, false)
        compare(content.key_pressed({ key: data.key, modifiers: data.mods }), false)
    }

    function test_transport_and_range_keys() {
        Probe.apply_project(TimelineEnd.project_ending_at(300))
        keyClick(Qt.Key_Space)
        verify(TimelineState.playing)
        compare(Probe.last("play"), [0, 1, 1])
        keyClick(Qt.Key_K)
        verify(!TimelineState.playing)
        TimelineState.playhead = 40
        keyClick(Qt.Key_I)
        keyClick(Qt.Key_End)
        compare(TimelineState.playhead, 300)
        keyClick(Qt.Key_O)
        compare(TimelineState.in_point, 40)
        compare(TimelineState.out_point, 300)
        keyClick(Qt.Key_X, Qt.AltModifier)
        compare(TimelineState.in_point, -1)
        compare(TimelineState.out_point, -1)
        keyClick(Qt.Key_Home)
        compare(TimelineState.playhead, 0)
        keyClick(Qt.Key_L, Qt.ControlModifier)
        verify(TimelineState.loop_enabled)
    }

    function test_arrows_step_the_playhead_without_a_movable_clip() {
        Probe.apply_project(TimelineEnd.project_ending_at(5))
        keyClick(Qt.Key_Left)
        compare(TimelineState.playhead, 0)
        keyClick(Qt.Key_Right)
        compare(TimelineState.playhead, 1)
        TimelineState.playhead = 5
        keyClick(Qt.Key_Right)
        compare(TimelineState.playhead, 5)
        compare(content.key_pressed({ key: Qt.Key_Up, modifiers: Qt.NoModifier }), false)
    }

    function test_arrows_nudge_the_selected_clip() {
        // A 1000 x 500 canvas: a pixel is 0.001 of its width, 0.002 of its height.
        // Both clips end at 50 (24 fps), past the playhead.
        const at_24 = { start_rate_num: 24, start_rate_den: 1, duration_rate_num: 24, duration_rate_den: 1 }
        Probe.apply_project({ timeline: { canvas_width: 1000, canvas_height: 500, rate_num: 24, rate_den: 1, tracks: [
            { id: "v", kind: 0, clips: [Object.assign({ id: "8", kind: "rect", start: 0, duration: 50,
                                          content_width: 100, content_height: 100, position_x: 0.1,
                                          position_y: 0, anchor_x: 0.5, anchor_y: 0.5, scale: 2,
                                          rotation: 30, opacity: 0.5 }, at_24)] },
            { id: "a", kind: 1, clips: [Object.assign({ id: "9", media_id: "m", start: 0, duration: 50 }, at_24)] } ] } })
        TimelineState.selected_clip = "8"
        TimelineState.playhead = 12
        keyClick(Qt.Key_Right, Qt.ShiftModifier)
        compare(Probe.last("set_transform"), ["8", 0.11, 0, 0.5, 0.5, 2, 30, 0.5, 12])
        compare(TimelineState.playhead, 12)  // the playhead did not step
        // Before the version that holds the first nudge comes in, the second
        // moves what the first sent.
        keyClick(Qt.Key_Up)
        compare(Probe.last("set_transform"), ["8", 0.11, -0.002, 0.5, 0.5, 2, 30, 0.5, 12])
        // A clip that cannot be moved on the canvas lets Left step the playhead.
        TimelineState.selected_clip = "9"
        keyClick(Qt.Key_Left)
        compare(TimelineState.playhead, 11)
        compare(Probe.count("set_transform"), 2)
    }

    function test_selection_keys_need_a_primary_clip() {
        TimelineState.selected_clips = ["3"]
        keyClick(Qt.Key_C, Qt.ControlModifier)
        keyClick(Qt.Key_D, Qt.ControlModifier)
        keyClick(Qt.Key_Delete)
        compare(Probe.count("copy_clips") + Probe.count("duplicate_clips") + Probe.count("delete_clips"), 0)
        TimelineState.selected_clip = "3"
        keyClick(Qt.Key_C, Qt.ControlModifier)
        keyClick(Qt.Key_D, Qt.ControlModifier)
        compare(Probe.count("copy_clips"), 1)
        compare(Probe.count("duplicate_clips"), 1)
        keyClick(Qt.Key_Backspace)
        compare(Probe.count("delete_clips"), 1)
        // The clips stay selected until a version without them comes in (a
        // refused Delete leaves them), and a second press asks nothing more
        // of them meanwhile.
        compare(TimelineState.selected_clip, "3")
        keyClick(Qt.Key_Delete)
        compare(Probe.count("delete_clips"), 1)
        keyClick(Qt.Key_Escape)
        compare(TimelineState.selected_clip, "")
    }

    function test_home_screen_swallows_keys_but_creates_and_opens() {
        AppState.show_home = true
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        compare(TimelineState.playing, false)
        compare(Probe.count("undo"), 0)
        verify(content.key_pressed({ key: Qt.Key_A, modifiers: Qt.NoModifier }))
        keyClick(Qt.Key_N, Qt.ControlModifier | Qt.ShiftModifier)
        compare(Probe.count("new_project"), 1)
        keyClick(Qt.Key_O, Qt.MetaModifier)
        compare(Probe.count("open_project"), 1)
    }

    // Escape goes to the topmost dialog only.
    function test_escape_closes_the_topmost_dialog_only_data() {
        return [
            { tag: "error over settings", open: ["settings", "error"], closes: "error" },
            { tag: "remove media over relink", open: ["relink", "remove"], closes: "remove" },
            { tag: "relink over settings", open: ["settings", "relink"], closes: "relink" },
            { tag: "settings over canvas", open: ["canvas", "settings"], closes: "settings" },
            { tag: "canvas over export", open: ["export", "canvas"], closes: "canvas" },
        ]
    }
    function is_open(d) {
        switch (d) {
        case "error": return Session.error_message !== ""
        case "remove": return AppState.show_remove_media_dialog
        case "relink": return AppState.show_relink_dialog
        case "settings": return AppState.show_settings_dialog
        case "canvas": return AppState.show_canvas_dialog
        case "export": return AppState.show_export_dialog
        }
    }
    function open(d) {
        switch (d) {
        case "error": Session.error_message = "Could not save"; break
        case "remove": AppState.show_remove_media_dialog = true; break
        case "relink": AppState.show_relink_dialog = true; break
        case "settings": AppState.show_settings_dialog = true; break
        case "canvas": AppState.show_canvas_dialog = true; break
        case "export": AppState.show_export_dialog = true; break
        }
    }
    function test_escape_closes_the_topmost_dialog_only(data) {
        // Each opened by the user, so each takes the keys from the one
        // below (the settings' first box among them).
        for (const d of data.open) Probe.as_user(() => open(d))
        TimelineState.selected_clip = "1"
        keyClick(Qt.Key_Escape)
        for (const d of data.open) compare(is_open(d), d !== data.closes, d)
        compare(Probe.count("save_settings"), data.closes === "settings" ? 1 : 0)
        compare(TimelineState.selected_clip, "1")  // the editor did not see it
    }

    function test_dialog_keys() {
        Session.error_message = "Oops"
        keyClick(Qt.Key_Return)
        compare(Session.error_message, "")
        AppState.show_relink_dialog = true
        keyClick(Qt.Key_Space)
        verify(AppState.show_relink_dialog)  // swallowed
        verify(!TimelineState.playing)
        keyClick(Qt.Key_Return)
        verify(!AppState.show_relink_dialog)
        AppState.show_settings_dialog = true
        keyClick(Qt.Key_Escape, Qt.ShiftModifier)
        verify(!AppState.show_settings_dialog)
        compare(Probe.count("save_settings"), 1)
    }

    function test_escape_leaves_a_running_export_alone() {
        AppState.show_export_dialog = true
        ExportState.running = true
        ExportState.progress = 0.5
        keyClick(Qt.Key_Escape)
        verify(AppState.show_export_dialog)
        compare(ExportState.progress, 0.5)
        ExportState.running = false
        ExportState.failed = true
        keyClick(Qt.Key_Escape)
        verify(!AppState.show_export_dialog)
        verify(!ExportState.failed)
        compare(ExportState.progress, 0)
    }

    function test_keys_reach_the_window_through_a_focused_child_that_ignores_them() {
        const child = Qt.createQmlObject('import QtQuick; Item { focus: true }', content.key_scope)
        child.forceActiveFocus()
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        compare(Probe.count("undo"), 1)
        child.destroy()
    }

    // An open popup is the top of the key path: Escape closes it and goes no
    // further, so the clip stays selected. (Handing the keys back to the
    // shortcuts after the close is the window's; the journeys check it.)
    function open_popup(tag) {
        switch (tag) {
        case "colour": {
            const row = findChild(content, "text_colour_row")
            row.open_popup()
            return () => row.popup_open
        }
        case "select": {
            const select = findChild(content, "font_family_select")
            select.open_popup()
            return () => select.popup_open
        }
        case "easing": {
            const picker = findChild(content, "easing_slot").item
            picker.open_easing_popup()
            return () => picker.popup_open
        }
        case "media menu": {
            const card = findChild(content, "media_card_m1")
            card.show_menu(20, 30)
            return () => card.open_menu !== null && card.open_menu.visible
        }
        }
    }
    function test_escape_closes_an_open_popup_only_data() {
        return [
            { tag: "text colour popup", popup: "colour" },
            { tag: "font drop-down", popup: "select" },
            { tag: "easing menu", popup: "easing" },
            { tag: "media context menu", popup: "media menu" },
        ]
    }
    function test_escape_closes_an_open_popup_only(data) {
        Probe.apply_project({
            media: [{ id: "m1", name: "a.mp4", path: "/m/a.mp4", duration_text: "00:10", duration_ticks: 240,
                      width: 1920, height: 1080, clip_count: 0, has_audio: true, audio_only: false,
                      is_image: false, missing: false }],
            timeline: { tracks: [{ id: "t", kind: Kinds.Text, clips: [
                { id: "8", kind: "text", media_id: "", start: 0, duration: 50, text: "Hi" }] }] } })
        TimelineState.selected_clip = "8"
        TimelineState.playhead = 10
        tryVerify(() => findChild(content, "text_colour_row") !== null && findChild(content, "media_card_m1") !== null)
        const is_open = open_popup(data.popup)
        tryVerify(is_open)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !is_open())
        compare(TimelineState.selected_clip, "8")
    }
}
