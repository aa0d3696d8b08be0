import QtQuick
import QtTest
import Vantrel
import VantrelTest

// Which screen and which dialog hosts exist for each flag, the hosts' opening
// steps, and the window's change handlers.
TestCase {
    id: test
    name: "Window"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: content_component
        MainContent { width: 1280; height: 800; focus: true }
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
    function host(name) { return find(content, name) }
    function exists(name) { const h = host(name); return h !== null && h.item !== null }

    function init() {
        Probe.fresh_globals()
        content = createTemporaryObject(content_component, test)
        verify(content)
        wait(0)
        Probe.clear()
    }

    function test_start_shows_only_the_home_host() {
        verify(exists("home_host"))
        verify(!exists("shell_host"))
        verify(!exists("workspace_host"))
        for (const name of ["drag_ghost_host", "export_dialog_host", "canvas_dialog_host",
                            "settings_dialog_host", "relink_dialog_host",
                            "remove_media_dialog_host", "error_dialog_host", "opening_notice_host",
                            "menu_bar_host"])
            verify(!exists(name), name)
    }

    function test_screen_for_each_flag_data() {
        return [
            { tag: "home", home: true, expanded: false, screen: "home_host" },
            { tag: "home ignores the player flag", home: true, expanded: true, screen: "home_host" },
            { tag: "editor", home: false, expanded: false, screen: "workspace_host" },
            { tag: "player", home: false, expanded: true, screen: "shell_host" },
        ]
    }
    function test_screen_for_each_flag(data) {
        AppState.show_home = data.home
        AppState.preview_expanded = data.expanded
        for (const name of ["home_host", "shell_host", "workspace_host"])
            compare(exists(name), name === data.screen, name)
    }

    function test_each_dialog_flag_has_its_host_data() {
        return [
            { tag: "export", host: "export_dialog_host", open: () => AppState.show_export_dialog = true },
            { tag: "canvas", host: "canvas_dialog_host", open: () => AppState.show_canvas_dialog = true },
            { tag: "settings", host: "settings_dialog_host", open: () => AppState.show_settings_dialog = true },
            { tag: "relink", host: "relink_dialog_host", open: () => AppState.show_relink_dialog = true },
            { tag: "remove media", host: "remove_media_dialog_host", open: () => AppState.show_remove_media_dialog = true },
            { tag: "error", host: "error_dialog_host", open: () => Session.error_message = "Could not open" },
            { tag: "error of blanks", host: "error_dialog_host", open: () => Session.error_message = "  " },
            { tag: "notice", host: "error_dialog_host", open: () => Session.notice_message = "Line 1 was skipped" },
        ]
    }
    function test_each_dialog_flag_has_its_host(data) {
        data.open()
        verify(exists(data.host))
        const hosts = ["export_dialog_host", "canvas_dialog_host", "settings_dialog_host",
                       "relink_dialog_host", "remove_media_dialog_host", "error_dialog_host"]
        for (const name of hosts)
            if (name !== data.host) verify(!exists(name), name)
        // Over the home screen as well, covering the content area at (0, 0).
        verify(exists("home_host"))
        const dialog = host(data.host).item
        compare(dialog.x, 0)
        compare(dialog.width, 1280)
        compare(dialog.height, 800)
    }

    // A refused command's notice shows at the foot of the window without
    // stopping anything: no dialog opens, the keys still reach the
    // shortcuts, it holds no pointer area, and it goes by itself, each time
    // for its full time from when it was last said.
    function test_a_notice_passes_without_stopping_the_work() {
        AppState.show_home = false
        Probe.apply_project({ timeline: { tracks: [{ id: "1", kind: 0, clips: [{ id: "7", base_start: 0,
                                                                                 start: 0, duration: 30 }] }] } })
        TimelineState.selected_track = "1"
        TimelineState.selected_clip = "7"
        TimelineState.selected_clips = ["7"]
        verify(!exists("passing_notice_host"))
        Session.show_passing_notice("Couldn't delete: its sound is on the locked track A1")
        wait(0)
        verify(exists("passing_notice_host"))
        const notice = host("passing_notice_host").item
        compare(find(notice, "passing_notice_text").text, "Couldn't delete: its sound is on the locked track A1")
        verify(!exists("error_dialog_host"), "a refusal opened the box of a failure")
        compare(host("dialog_stack").top_name, "")
        const bottom = notice.mapToItem(content, 0, notice.height).y
        verify(bottom < 800 && bottom > 700, "not at the foot of the window: " + bottom)
        fuzzyCompare(notice.mapToItem(content, notice.width / 2, 0).x, 640, 1)
        const areas = (item) => {
            let n = item instanceof MouseArea ? 1 : 0
            for (let i = 0; i < item.children.length; ++i) n += areas(item.children[i])
            return n
        }
        compare(areas(notice), 0)
        content.key_scope.forceActiveFocus()
        keyClick(Qt.Key_Delete)
        compare(Probe.count("delete_clips"), 1)

        verify(notice.shown_ms >= 3000, "gone before it can be read")
        notice.shown_ms = 400
        wait(250)
        Session.show_passing_notice("Couldn't delete: its sound is on the locked track A1")
        wait(250)
        verify(exists("passing_notice_host"), "the same words said again went with the first time")
        tryVerify(() => !exists("passing_notice_host"), 2000)
        compare(Session.passing_notice, "")
    }

    // "Modify" under the project's information opens the canvas settings, as
    // File > "Canvas Settings…" does.
    function test_modify_opens_the_canvas_settings() {
        AppState.show_home = false
        wait(0)
        verify(!exists("canvas_dialog_host"))
        const button = find(host("ProjectInfoPane").item, "modify_button")
        verify(button)
        mouseClick(button)
        verify(AppState.show_canvas_dialog)
        verify(exists("canvas_dialog_host"))
    }

    function test_menu_bar_takes_a_row_above_the_content() {
        AppState.show_menu_bar = true
        verify(exists("menu_bar_host"))
        const bar_height = host("menu_bar_host").height
        verify(bar_height >= 40)
        compare(host("main_content").y, bar_height)
        compare(host("home_screen").height, 800 - bar_height)
        AppState.show_menu_bar = false
        compare(host("main_content").y, 0)
        compare(host("home_screen").height, 800)
    }

    function test_dialogs_stack_in_their_fixed_order() {
        AppState.show_export_dialog = true
        AppState.show_settings_dialog = true
        Session.error_message = "Disk full"
        verify(exists("export_dialog_host") && exists("settings_dialog_host") && exists("error_dialog_host"))
        const stack = host("export_dialog_host").parent
        compare(stack.objectName, "dialog_stack")
        const order = []
        for (let i = 0; i < stack.children.length; ++i) order.push(stack.children[i].objectName)
        verify(order.indexOf("export_dialog_host") < order.indexOf("settings_dialog_host"))
        verify(order.indexOf("settings_dialog_host") < order.indexOf("relink_dialog_host"))
        verify(order.indexOf("remove_media_dialog_host") < order.indexOf("error_dialog_host"))
        // The stack is drawn above the screens and the drag ghost.
        const layers = []
        for (let i = 0; i < stack.parent.children.length; ++i) layers.push(stack.parent.children[i].objectName)
        verify(layers.indexOf("key_scope") < layers.indexOf("drag_ghost_host"))
        verify(layers.indexOf("drag_ghost_host") < layers.indexOf("dialog_stack"))
        compare(stack.top_name, "error")
        compare(stack.open_names(), ["export", "settings", "error"])
        Session.error_message = ""
        verify(!exists("error_dialog_host"))
        verify(exists("export_dialog_host"))
        compare(stack.top_name, "settings")
    }

    // A notice shares the error's box but not its title; an error that comes
    // while a notice is shown goes first, and each key or OK clears one.
    function test_a_notice_is_not_titled_as_a_failure() {
        Session.notice_message = "Line 1 was skipped"
        wait(0)
        verify(exists("error_dialog_host"))
        let dialog = host("error_dialog_host").item
        compare(find(dialog, "error_title").text, "Please note")
        compare(find(dialog, "error_message").text, "Line 1 was skipped")
        Session.error_message = "Disk full"
        wait(0)
        compare(find(dialog, "error_title").text, "Something went wrong")
        compare(find(dialog, "error_message").text, "Disk full")
        mouseClick(find(dialog, "error_ok"))
        wait(0)
        compare(Session.error_message, "")
        compare(Session.notice_message, "Line 1 was skipped")
        verify(exists("error_dialog_host"))
        dialog = host("error_dialog_host").item
        compare(find(dialog, "error_title").text, "Please note")
        keyClick(Qt.Key_Return)
        wait(0)
        compare(Session.notice_message, "")
        verify(!exists("error_dialog_host"))
        Session.notice_message = "Again"
        wait(0)
        keyClick(Qt.Key_Escape)
        wait(0)
        compare(Session.notice_message, "")
        verify(!exists("error_dialog_host"))
    }

    function test_drag_ghost_follows_the_pointer_and_hides_over_the_timeline() {
        AppState.library_drag_width = 100
        AppState.library_drag_height = 100
        AppState.library_drag_grab_x = 30
        AppState.library_drag_grab_y = 20
        AppState.library_drag_x = 400
        AppState.library_drag_y = 300
        AppState.library_drag_active = true
        verify(exists("drag_ghost_host"))
        const ghost = host("drag_ghost_host").item
        compare(ghost.x, 370)
        compare(ghost.y, 280)
        compare(ghost.width, 100)
        compare(ghost.radius, 4)
        compare(String(ghost.color), "#c83a3a")
        AppState.library_drag_over_timeline = true
        verify(!exists("drag_ghost_host"))
        AppState.library_drag_x = 500
        AppState.library_drag_over_timeline = false
        compare(host("drag_ghost_host").item.x, 470)
        AppState.library_drag_active = false
        verify(!exists("drag_ghost_host"))
    }

    function test_export_host_clears_a_finished_job_but_not_a_running_one() {
        ExportState.finished = true
        ExportState.status_message = "Saved out.mp4"
        AppState.show_export_dialog = true
        compare(ExportState.finished, false)
        compare(ExportState.status_message, "")
        AppState.show_export_dialog = false
        ExportState.running = true
        ExportState.status_message = "Exporting"
        ExportState.progress = 0.25
        AppState.show_export_dialog = true
        compare(ExportState.status_message, "Exporting")
        compare(ExportState.progress, 0.25)
    }

    function test_settings_host_measures_the_cache_on_each_opening() {
        AppState.show_settings_dialog = true
        compare(Probe.count("measure_cache"), 1)
        compare(SettingsState.cache_size, "…")
        AppState.show_settings_dialog = false
        AppState.show_settings_dialog = true
        compare(Probe.count("measure_cache"), 2)
    }

    function test_relink_host_closes_when_the_last_file_is_relinked() {
        Session.missing_media_count = 2
        AppState.show_relink_dialog = true
        Session.missing_media_count = 1
        verify(AppState.show_relink_dialog)
        Session.missing_media_count = 0
        verify(!AppState.show_relink_dialog)
        // Opened while nothing is missing, it stays until closed.
        AppState.show_relink_dialog = true
        verify(exists("relink_dialog_host"))
        verify(AppState.show_relink_dialog)
    }

    function test_library_views_follow_tab_and_source_data() {
        return [
            { tag: "media local", tab: "media", media: "local", audio: "local", header: "MediaSourceSwitch", view: "MediaTab" },
            { tag: "media stock", tab: "media", media: "stock", audio: "local", header: "MediaSourceSwitch", view: "StockLibraryCard" },
            { tag: "media ai", tab: "media", media: "ai", audio: "local", header: "MediaSourceSwitch", view: "AiMediaCard" },
            { tag: "audio sfx", tab: "audio", media: "local", audio: "sfx", header: "AudioSourceSwitch", view: "SoundEffectsCard" },
            { tag: "audio stock", tab: "audio", media: "local", audio: "stock", header: "AudioSourceSwitch", view: "StockMusicCard" },
            { tag: "text ignores sources", tab: "text", media: "stock", audio: "ai", header: "TextCategoryHeader", view: "TextTab" },
            { tag: "transitions", tab: "transitions", media: "local", audio: "local", header: "TransitionsCategoryHeader", view: "TransitionsTab" },
        ]
    }
    function test_library_views_follow_tab_and_source(data) {
        AppState.show_home = false
        LibraryState.active_tab = data.tab
        LibraryState.media_source = data.media
        LibraryState.audio_source = data.audio
        const headers = ["MediaSourceSwitch", "AudioSourceSwitch", "TextCategoryHeader",
                         "StickersCategoryHeader", "EffectsCategoryHeader", "TransitionsCategoryHeader"]
        const views = ["MediaTab", "StockLibraryCard", "AiMediaCard", "AudioTab", "SoundEffectsCard",
                       "StockMusicCard", "AiAudioCard", "TextTab", "StickersTab", "EffectsTab",
                       "TransitionsTab"]
        for (const h of headers) compare(host(h).active, h === data.header, h)
        for (const v of views) compare(host(v).active, v === data.view, v)
    }

    function test_clicking_a_library_tab_selects_it() {
        AppState.show_home = false
        const row = host("library_tabs_row")
        verify(row)
        const effects = row.children[4]
        mouseClick(effects)
        compare(LibraryState.active_tab, "effects")
        verify(effects.selected)
        verify(!row.children[0].selected)
    }

    function test_inspector_shows_exactly_one_pane_data() {
        return [
            { tag: "no selection", clip: "", kind: -1, pane: "ProjectInfoPane" },
            // Until the snapshot drops it from the selection.
            { tag: "gone", clip: "7", kind: -1, pane: "ClipNotFoundPane", after: "ProjectInfoPane" },
            { tag: "text", clip: "7", kind: 2, pane: "TextInspectorHost" },
            { tag: "audio", clip: "7", kind: 1, pane: "AudioInspectorHost" },
            { tag: "video", clip: "7", kind: 0, pane: "VideoInspectorHost" },
            { tag: "sticker", clip: "7", kind: 3, pane: "VideoInspectorHost" },
        ]
    }
    function test_inspector_shows_exactly_one_pane(data) {
        AppState.show_home = false
        TimelineState.selected_clip = data.clip
        TimelineState.selected_track = data.clip && data.kind >= 0 ? "t" : ""
        TimelineState.selected_clips = data.clip ? [data.clip] : []
        // Clip 7 on a track of the row's kind; none when the kind is -1.
        Probe.apply_project(data.kind < 0 ? {} : { timeline: { tracks: [{ id: "t", kind: data.kind,
                                                                          clips: [{ id: "7" }] }] } })
        const panes = ["ProjectInfoPane", "ClipNotFoundPane", "TextInspectorHost",
                       "VideoInspectorHost", "AudioInspectorHost"]
        wait(0)
        for (const p of panes)
            compare(host(p).active, p === data.pane, p)
        Probe.advance_revision()  // the snapshot reconciles the selection
        wait(0)
        for (const p of panes)
            compare(host(p).active, p === (data.after || data.pane), p)
    }

    function test_assistant_host_follows_its_flag_and_keeps_the_composer_text() {
        AppState.show_home = false
        verify(exists("assistant_panel"))
        verify(exists("assistant_splitter"))
        AssistantState.prompt_text = "trim the intro"
        AppState.assistant_visible = false
        verify(!exists("assistant_panel"))
        verify(!exists("assistant_splitter"))
        AppState.assistant_visible = true
        compare(host("assistant_composer_input").text, "trim the intro")
        AssistantState.prompt_text = ""
    }

    function test_composer_return_sends_once_and_not_while_busy() {
        AppState.show_home = false
        const input = host("assistant_composer_input")
        input.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(Probe.count("send_prompt"), 0)  // empty text sends nothing
        AssistantState.prompt_text = "make it shorter"
        AssistantState.busy = true
        keyClick(Qt.Key_Return)
        compare(Probe.count("send_prompt"), 0)
        compare(AssistantState.prompt_text, "make it shorter")
        AssistantState.busy = false
        keyClick(Qt.Key_Return)
        compare(Probe.count("send_prompt"), 1)
        compare(Probe.last("send_prompt")[0], "make it shorter")
        compare(AssistantState.prompt_text, "")
    }

    function test_new_project_resets_the_editor_once() {
        AppState.show_home = true
        TimelineState.playhead = 120
        TimelineState.in_point = 10
        TimelineState.out_point = 90
        TimelineState.playing = true
        TimelineState.selected_clip = "4"
        TimelineState.selected_clips = ["4"]
        PreviewState.zoom = 2.5
        PreviewState.pan_x = 30
        Session.missing_media_count = 2
        wait(0)
        Probe.clear()
        // Two raises before the handlers run give one reset.
        Probe.advance_session_epoch()
        Probe.advance_session_epoch()
        wait(0)
        compare(AppState.show_home, false)
        compare(TimelineState.playing, false)
        compare(TimelineState.playhead, 0)
        compare(TimelineState.in_point, -1)
        compare(TimelineState.out_point, -1)
        compare(TimelineState.selected_clip, "")
        compare(TimelineState.selected_clips.length, 0)
        compare(PreviewState.zoom, 1.0)
        compare(PreviewState.pan_x, 0)
        compare(AppState.show_relink_dialog, true)
        compare(Probe.count("reset_conversation"), 1)
        wait(0)
        compare(Probe.count("set_maximized"), 1)
        compare(Probe.last("set_maximized")[0], true)
        compare(Probe.count("request_frame"), 1)
        compare(Probe.last("request_frame")[0], 0)
        Session.missing_media_count = 0
    }

    function test_playhead_changes_request_frames() {
        TimelineState.playhead = 10
        TimelineState.playhead = 20
        wait(0)
        compare(Probe.count("request_frame"), 1)  // coalesced
        compare(Probe.last("request_frame")[0], 20)
        TimelineState.playhead = 30
        TimelineState.playhead = 20  // changed and back: nothing new
        wait(0)
        compare(Probe.count("request_frame"), 1)
    }

    function test_snapshot_releases_a_committed_transform_override() {
        PreviewState.transform_override_active = true
        PreviewState.transform_commit_pending = false
        Probe.advance_revision()
        wait(0)
        verify(PreviewState.transform_override_active)
        PreviewState.transform_commit_pending = true
        Probe.advance_revision()
        wait(0)
        verify(!PreviewState.transform_override_active)
        verify(!PreviewState.transform_commit_pending)
    }

    // While a project opens the notice covers the window above every
    // dialog, takes the keys from the box that held them, and no key, click
    // or turn of the wheel reaches the editor; once the project shows the
    // keys are the window's again.
    function test_opening_notice_takes_every_key_and_click() {
        AppState.show_home = false
        Probe.apply_project({ timeline: { tracks: [{ id: "1", kind: 0, clips: [{ id: "7", base_start: 0,
                                                                                 start: 0, duration: 30 }] }] } })
        TimelineState.selected_track = "1"
        TimelineState.selected_clip = "7"
        TimelineState.selected_clips = ["7"]
        wait(0)
        const input = host("assistant_composer_input")
        input.forceActiveFocus()
        verify(input.activeFocus)
        const typed = input.text
        Session.error_message = "Disk full"
        wait(0)
        Session.opening_title = "Holiday"
        Session.opening = true
        wait(0)
        verify(exists("opening_notice_host"))
        compare(find(host("opening_notice_host").item, "opening_text").text, "Opening \u201CHoliday\u201D\u2026")
        compare(host("dialog_stack").top_name, "opening")
        verify(!input.activeFocus, "the box let the keys go")
        const backdrop = find(host("opening_notice_host").item, "opening_backdrop")
        verify(!backdrop.visible, "a project that opens at once flashes nothing")
        tryVerify(() => backdrop.visible, 1000)
        for (const key of [Qt.Key_7, Qt.Key_Return, Qt.Key_Delete, Qt.Key_Space, Qt.Key_Escape])
            keyClick(key)
        keyClick(Qt.Key_Z, Qt.ControlModifier)
        keyClick(Qt.Key_O, Qt.ControlModifier)
        mouseClick(host("toolbar_split"))
        mouseWheel(host("lanes_area"), 10, 10, 0, -120)
        compare(input.text, typed)
        for (const call of ["delete_clips", "split_clip", "undo", "open_project", "send_prompt"])
            compare(Probe.count(call), 0, call)
        compare(Session.error_message, "Disk full")
        Probe.replace_project()
        Session.opening = false
        wait(0)
        verify(!exists("opening_notice_host"))
        // The error left open holds the keys, and then the window, not the
        // box of the project that opened meanwhile.
        verify(host("error_dialog_host").activeFocus)
        Session.error_message = ""
        wait(0)
        verify(content.key_scope.activeFocus)
        verify(!input.activeFocus)
        keyClick(Qt.Key_Delete)
        compare(Probe.count("delete_clips"), 1)
    }

    // A drag under way as a project begins to open ends there, as a
    // cancelled one does: what it held (a clip's edge or body, an item of
    // the library, a keyframe, the transform box, a slider, a marquee) is let
    // go and what it showed is put back; the rest of the gesture, which may
    // come once the new project shows, sends nothing, not even into a clip
    // of the same id.
    function test_opening_ends_a_drag_under_way_data() {
        const full_canvas = { kind: "rect", content_width: 1920, content_height: 1080, position_x: 0,
                              position_y: 0, anchor_x: 0.5, anchor_y: 0.5, scale: 1, rotation: 0, opacity: 1 }
        return [
            { tag: "a clip's edge", from: "timeline_clip", at: [88, 27], to: [40, 27],
              under_way: () => TimelineInteraction.trim_clip === "7", sent: () => Probe.count("trim_clip") },
            { tag: "a clip's edge, by touch", touch: true, from: "timeline_clip", at: [88, 27], to: [40, 27],
              under_way: () => TimelineInteraction.trim_clip === "7", sent: () => Probe.count("trim_clip") },
            { tag: "a clip's body", from: "timeline_clip", at: [45, 27], to: [160, 27],
              under_way: () => TimelineInteraction.clip_drag_clip === "7",
              sent: () => Probe.count("move_clip") + Probe.count("move_clip_group") },
            { tag: "a text from the library", tab: "text", from: "preset_text", at: [50, 50], to: "lanes_area",
              under_way: () => AppState.library_drag_active, sent: () => Probe.count("drop_generator") },
            { tag: "a keyframe", select: true, clip: { position_keyframes: [{ tick: 10, value: 0 }] },
              from: "keyframe_hit_area", at: [7, 7], to: [47, 7],
              under_way: () => test.host("timeline_clip").keyframe_drag_tick >= 0,
              sent: () => ClipProbe.count("retime_keyframes") },
            { tag: "the transform box", select: true, clip: full_canvas, from: "preview_canvas_area",
              at: (area) => [area.width / 2, area.height / 2], to: (area) => [area.width / 2 + 120, area.height / 2 + 40],
              under_way: () => PreviewState.transform_override_active,
              sent: () => Probe.count("set_transform") },
            { tag: "an inspector slider", select: true, from: "transform_scale/track_touch", at: [10, 5], to: [120, 5],
              under_way: () => test.host("transform_scale").dragging === true,
              sent: () => Probe.count("set_transform") + Probe.count("set_param_keyframe") },
            { tag: "a marquee", from: "timeline_clip", at: [160, 27], to: [20, 27],
              under_way: () => TimelineInteraction.marquee_active, sent: () => 0 },
        ]
    }
    function test_opening_ends_a_drag_under_way(data) { drag_ended_by(data, "opening") }
    // Escape ends the drag where it is, on every surface, as a grab taken
    // away does: the release that follows sends nothing.
    function test_escape_ends_a_drag_under_way_data() { return test_opening_ends_a_drag_under_way_data() }
    function test_escape_ends_a_drag_under_way(data) { drag_ended_by(data, "escape") }
    function drag_ended_by(data, how) {
        AppState.show_home = false
        ClipProbe.reset()
        // A clip moved on its own on a magnetic track falls back in place.
        TimelineState.magnet_enabled = false
        if (data.tab) LibraryState.active_tab = data.tab
        const clip = { id: "7", base_start: 0, start: 0, duration: 30 }
        for (const k in data.clip) clip[k] = data.clip[k]
        const project = { timeline: { canvas_width: 1920, canvas_height: 1080,
                                      tracks: [{ id: "1", kind: 0, clips: [clip] }] } }
        Probe.apply_project(project)
        if (data.select) {
            TimelineState.selected_track = "1"
            TimelineState.selected_clip = "7"
            TimelineState.selected_clips = ["7"]
        }
        wait(0)
        const path = data.from.split("/")
        let source = host(path[0])
        if (source && path.length > 1) source = find(source, path[1])
        verify(source, data.from)
        const point = (p) => typeof p === "function" ? p(source) : p
        const at = point(data.at)
        const from = source.mapToItem(content, at[0], at[1])
        let to
        if (typeof data.to === "string") {
            const target = host(data.to)
            to = target.mapToItem(content, target.width / 2, target.height / 2)
        } else {
            const p = point(data.to)
            to = source.mapToItem(content, p[0], p[1])
        }
        const touch = data.touch ? touchEvent(content) : null
        const step = (i) => {
            const x = from.x + (to.x - from.x) * i / 8, y = from.y + (to.y - from.y) * i / 8
            if (touch) touch.move(0, content, x, y).commit()
            else mouseMove(content, x, y, -1, Qt.LeftButton)
        }
        if (touch) touch.press(0, content, from.x, from.y).commit()
        else mousePress(content, from.x, from.y)
        for (let i = 1; i <= 4; ++i) step(i)
        verify(data.under_way(), "the drag is under way")

        if (how === "escape") {
            keyClick(Qt.Key_Escape)
            verify(!data.under_way(), "the drag ended at Escape")
        } else {
            Session.opening_title = "Other"
            Session.opening = true
            wait(0)
            verify(!data.under_way(), "the drag ended as the project began to open")
            // The other project shows, with a clip 7 of its own, and the
            // pointer goes on to where the drag was heading.
            Session.opening = false
            Probe.apply_project(project)
        }
        wait(0)
        for (let i = 5; i <= 8; ++i) step(i)
        verify(!data.under_way(), "the drag came back after it ended")
        if (touch) touch.release(0, content, to.x, to.y).commit()
        else mouseRelease(content, to.x, to.y)
        compare(data.sent(), 0, "an edit reached the other project")
        verify(!data.under_way())
    }

    // The notice for a project without a file.
    function test_opening_notice_names_an_untitled_project() {
        Session.opening_title = ""
        Session.opening = true
        wait(0)
        compare(find(host("opening_notice_host").item, "opening_text").text,
                "Opening \u201CUntitled project\u201D\u2026")
        Session.opening = false
    }

    // Clip 5 is gone from the project: the selection keeps what remains, and
    // a gone primary clip gives way to the remaining one highest in the rows.
    function test_snapshot_reconciles_the_selection() {
        Probe.apply_project({ timeline: { tracks: [{ id: "1", kind: 0, clips: [{ id: "7" }] },
                                                   { id: "2", kind: 0, clips: [{ id: "6" }] }] } })
        const ids = () => {
            const l = TimelineState.selected_clips
            const out = []
            for (let i = 0; i < l.length; ++i) out.push(String(l[i]))
            return out.join(",")
        }
        TimelineState.selected_clip = "5"
        TimelineState.selected_track = "1"
        TimelineState.selected_clips = ["5", "6"]
        Probe.advance_revision()
        wait(0)
        compare(TimelineState.selected_clip, "6")
        compare(TimelineState.selected_track, "2")
        compare(ids(), "6")
        // A primary clip still there stays the primary one.
        TimelineState.selected_clip = "7"
        TimelineState.selected_track = "1"
        TimelineState.selected_clips = ["5", "6", "7"]
        Probe.advance_revision()
        wait(0)
        compare(TimelineState.selected_clip, "7")
        compare(TimelineState.selected_track, "1")
        compare(ids(), "6,7")
    }

    function test_focus_request_returns_keys_to_the_window() {
        AppState.show_home = false
        const input = host("assistant_composer_input")
        input.forceActiveFocus()
        verify(input.activeFocus)
        AppState.request_focus()
        wait(0)
        verify(content.key_scope.activeFocus)
        verify(!input.activeFocus, "the field inside the window lets the keys go")
    }

    // After typing a size, a click on "B" sends both and gives the keys back
    // to the window: the box is left (sending nothing more) and Delete
    // removes the selected clip.
    function test_a_style_click_returns_keys_after_typing() {
        AppState.show_home = false
        Probe.apply_project({ timeline: { tracks: [{ id: "t1", kind: Kinds.Text,
                                                     clips: [{ id: "c1", name: "Title", text: "Hi",
                                                               text_style: { size: 90 } }] }] } })
        TimelineState.selected_track = "t1"
        TimelineState.selected_clips = ["c1"]
        TimelineState.selected_clip = "c1"
        wait(0)
        const inspector = host("TextInspectorHost")
        verify(inspector && inspector.item)
        const input = find(inspector.item, "font_size_input")
        input.forceActiveFocus()
        input.selectAll()
        keyClick(Qt.Key_3)
        keyClick(Qt.Key_6)
        mouseClick(find(inspector.item, "bold_box"))
        wait(0)
        verify(!input.activeFocus)
        compare(Probe.count("set_generator"), 1)
        compare(Probe.last("set_generator")[2].size, 36)
        compare(Probe.last("set_generator")[2].bold, true)
        keyClick(Qt.Key_Delete)
        compare(Probe.count("delete_clips"), 1)
        compare(Probe.count("set_generator"), 1)
    }

    // After typing in a value box of the clip inspector, a click on its tab
    // strip (the live tab, or the strip beside the tabs) gives the keys back
    // to the window, so the shortcuts work again.
    function test_tab_strip_click_returns_keys_after_typing() {
        AppState.show_home = false
        Probe.apply_project({ timeline: { tracks: [{ id: "t1", kind: Kinds.Text, clips: [{ id: "c1", name: "Title" }] }] } })
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        wait(0)
        const inspector = host("TextInspectorHost")
        verify(inspector && inspector.item)
        const input = find(find(inspector.item, "letter_spacing_field"), "number_input")
        const strip = find(inspector.item, "inspector_tab_strip")
        verify(input && strip)
        for (const x of [30, strip.width - 3]) {
            input.forceActiveFocus()
            keyClick(Qt.Key_5)
            verify(input.activeFocus)
            mouseClick(strip, x, 25)
            wait(0)
            verify(content.key_scope.activeFocus, "after a click at " + x)
        }
    }

    Component {
        id: lanes_component
        Repeater {
            model: Session.project.timeline.tracks
            delegate: Item {
                property string typed: ""
                property string track_name: model.name
            }
        }
    }

    // A new snapshot must not destroy the row under a gesture or an edit.
    function test_snapshot_updates_rows_in_place() {
        const tracks = (names) => ({ timeline: { tracks: names.map((n, i) => ({ id: String(i + 1), name: n })) } })
        Probe.apply_project(tracks(["V1", "A1"]))
        const repeater = createTemporaryObject(lanes_component, test)
        compare(repeater.count, 2)
        const first = repeater.itemAt(0)
        first.typed = "half-typed name"
        Probe.apply_project(tracks(["Video 1", "A1"]))
        compare(repeater.count, 2)
        verify(repeater.itemAt(0) === first)
        compare(first.typed, "half-typed name")
        compare(first.track_name, "Video 1")
        Probe.apply_project(tracks(["Video 1", "A1", "A2"]))
        verify(repeater.itemAt(0) === first)
        compare(repeater.count, 3)
        Probe.apply_project({})
    }
}
