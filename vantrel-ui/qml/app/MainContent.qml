import QtQuick
import QtQuick.Controls
import Vantrel

// Everything the main window shows: the in-window menu bar, the screens (home,
// full-window player, editor page) inside the shortcut scope, the library drag
// ghost, the passing notice of a refused command, the six dialog hosts and the
// notice of a project being opened above them, the playback timer and the
// window's change handlers.
FocusScope {
    id: root
    objectName: "main_content_root"

    // Pane sizes live here so that they outlive the editor page.
    property real library_panel_width: 350
    property real inspector_panel_width: 350
    property real assistant_panel_width: 350
    property real timeline_panel_height: 400
    readonly property real window_width: width
    readonly property bool in_editor: !AppState.show_home
    property var nudge_result: ({})

    // Screen and layer conditions, one per conditional child.
    readonly property bool menu_bar_shown: AppState.show_menu_bar
    readonly property bool home_shown: AppState.show_home
    readonly property bool player_shown: !AppState.show_home && AppState.preview_expanded
    readonly property bool editor_shown: !AppState.show_home && !AppState.preview_expanded
    readonly property bool ghost_shown: AppState.library_drag_active && !AppState.library_drag_over_timeline
    readonly property bool error_shown: Session.error_message !== "" || Session.notice_message !== ""
    readonly property bool notice_shown: Session.passing_notice !== ""
    function dismiss_error() {
        if (Session.error_message !== "") Session.error_message = ""
        else Session.notice_message = ""
    }

    // The smallest window in which the editor page shows every label whole;
    // the window holds it as its minimum size while the page is shown.
    readonly property real minimum_width: workspace_host.item ? workspace_host.item.minimum_width : 0
    readonly property real minimum_height: workspace_host.item
        ? menu_bar_host.height + workspace_host.item.minimum_height : 0

    readonly property alias key_scope: key_scope
    readonly property alias dialog_stack: dialog_stack
    readonly property alias content_height: main_content.height

    Loader {
        id: menu_bar_host
        objectName: "menu_bar_host"
        active: root.menu_bar_shown
        width: root.width
        height: active && item ? Math.max(item.implicitHeight, 40) : 0
        sourceComponent: MenuBar {
            Menu {
                title: "Vantrel"
                // Takes the pointer as a dialog does while open.
                modal: true
                dim: false
                MenuItem {
                    text: "Settings…"
                    onTriggered: AppState.show_settings_dialog = true
                }
            }
        }
    }

    Item {
        id: main_content
        objectName: "main_content"
        y: menu_bar_host.height
        width: root.width
        height: root.height - menu_bar_host.height

        // A plain item rather than a focus scope: a scope would hand the keys
        // back to the control inside it that last held them (the zoom slider)
        // each time Tab comes round to the shortcuts, so Tab could never
        // leave that control.
        Item {
            id: key_scope
            objectName: "key_scope"
            anchors.fill: parent
            focus: true
            activeFocusOnTab: true
            Keys.onPressed: (event) => { event.accepted = root.key_pressed(event) }

            Loader {
                id: home_host
                objectName: "home_host"
                active: root.home_shown
                width: main_content.width
                height: main_content.height
                sourceComponent: HomeScreenHost {}
            }
            Loader {
                id: shell_host
                objectName: "shell_host"
                active: root.player_shown
                width: main_content.width
                height: main_content.height
                sourceComponent: EditorShell {}
            }
            Loader {
                id: workspace_host
                objectName: "workspace_host"
                active: root.editor_shown
                width: main_content.width
                height: main_content.height
                sourceComponent: EditorWorkspace { window: root }
            }
        }

        Loader {
            objectName: "drag_ghost_host"
            active: root.ghost_shown
            sourceComponent: LibraryDragGhost {}
        }
        // Why the user's command was refused, at the foot of the window,
        // under the dialogs: it stops nothing, and goes by itself.
        Loader {
            id: notice_host
            objectName: "passing_notice_host"
            active: root.notice_shown
            x: Math.round((root.width - width) / 2)
            y: Math.round(main_content.height - height - 24)
            sourceComponent: PassingNotice {}
        }
        // The dialogs, bottom first: the opening notice above the error
        // dialog, remove-media, relink, settings, canvas and export. The
        // topmost open one holds every key (DialogStack).
        //
        // How each meets a box the user types in (see also `Opens` in
        // dialogs.hpp for the questions of the desktop's boxes):
        // - opened by the user's own click or key, so at once, with the keys
        //   (the box lets them go, which sends its typing): export, canvas,
        //   settings, remove_media, and the error of a command refused at
        //   once;
        // - answers a command of the user's own that a worker carried out, so
        //   at once, with the keys (`waits_for_user: false`): opening (Open,
        //   Recent, New, Restore) and relink (the missing media of the
        //   project just opened);
        // - opens by itself (a notice of the program's, a worker's failure):
        //   error ("Please note", "Something went wrong"); over a box that
        //   holds the keys it shows aside, without them.
        DialogStack {
            id: dialog_stack
            objectName: "dialog_stack"
            width: root.width
            height: main_content.height

            DialogLayer {
                name: "export"
                objectName: "export_dialog_host"
                open: AppState.show_export_dialog
                width: root.width
                height: main_content.height
                sourceComponent: ExportDialogHost {}
                onEscape_pressed: {
                    if (ExportState.running) return
                    ExportState.reset_job()
                    AppState.show_export_dialog = false
                }
            }
            DialogLayer {
                name: "canvas"
                objectName: "canvas_dialog_host"
                open: AppState.show_canvas_dialog
                width: root.width
                height: main_content.height
                sourceComponent: CanvasDialogHost {}
                onEscape_pressed: AppState.show_canvas_dialog = false
            }
            DialogLayer {
                name: "settings"
                objectName: "settings_dialog_host"
                open: AppState.show_settings_dialog
                width: root.width
                height: main_content.height
                sourceComponent: SettingsDialogHost {}
                onEscape_pressed: {
                    SettingsState.save()
                    AppState.show_settings_dialog = false
                }
            }
            DialogLayer {
                name: "relink"
                objectName: "relink_dialog_host"
                open: AppState.show_relink_dialog
                width: root.width
                height: main_content.height
                sourceComponent: RelinkDialogHost {}
                // Opened for the project the user asked to open.
                waits_for_user: false
                onEscape_pressed: AppState.show_relink_dialog = false
                onEnter_pressed: AppState.show_relink_dialog = false
            }
            DialogLayer {
                name: "remove_media"
                objectName: "remove_media_dialog_host"
                open: AppState.show_remove_media_dialog
                width: root.width
                height: main_content.height
                sourceComponent: RemoveMediaDialogHost {}
                onEscape_pressed: AppState.show_remove_media_dialog = false
            }
            DialogLayer {
                name: "error"
                objectName: "error_dialog_host"
                open: root.error_shown
                width: root.width
                height: main_content.height
                sourceComponent: ErrorDialogHost {}
                onEscape_pressed: root.dismiss_error()
                onEnter_pressed: root.dismiss_error()
            }
            // Above everything while a project opens: the keys go nowhere,
            // not even into a box that held them, and a drag under way ends
            // as cancelled, until the project shows.
            DialogLayer {
                id: opening_layer
                name: "opening"
                objectName: "opening_notice_host"
                open: Session.opening
                width: root.width
                height: main_content.height
                sourceComponent: OpeningNoticeHost {}
                // Opened for a project the user asked for, it takes the keys
                // at once, from a box being typed in too: the project shown,
                // and what is typed for it, make way for the one that opens.
                waits_for_user: false
                // What held the keys belonged to the project replaced, once
                // one is; a file that fails to open leaves the project, and
                // the box that held the keys, as they were.
                property bool replaced: false
                returns_keys: !replaced
                // Forgotten once the stack has read it as the layer closed.
                onOpenChanged: {
                    if (open) AppState.end_gesture(this)
                    else Qt.callLater(() => { if (!opening_layer.open) opening_layer.replaced = false })
                }
                Connections {
                    target: AppState
                    function onTyped_values_dropped() { if (opening_layer.open) opening_layer.replaced = true }
                }
            }
        }
    }

    // Playback: every 8 ms while playing, follow the clock.
    Timer {
        id: playback_timer
        objectName: "playback_timer"
        interval: 8
        repeat: true
        running: TimelineState.playing
        // Playback's moves and restarts are its own, not the user's: they
        // pass no gate, and a value being typed stays in its box.
        onTriggered: AppState.run_ungated(() => root.playback_tick())
    }

    function playback_tick() {
        if (!TimelineState.playing) return
        // The playhead moved by something else than playback: restart from it.
        if (Math.abs(TimelineState.playhead - EditorActions.last_tick) >= 0.000001) {
            EditorActions.play()
            return
        }
        const timeline = Session.project.timeline
        const tick = PlaybackState.current_tick(EditorActions.play_start_tick,
                                                EditorActions.play_start_ms, UiClock.now_ms(),
                                                timeline.rate_num, timeline.rate_den,
                                                TimelineState.play_speed,
                                                TimelineState.play_speed_divisor)
        EditorActions.next_tick = tick
        const start = EditorActions.play_range_start()
        const end = EditorActions.play_range_end()
        const can_loop = TimelineState.loop_enabled && start < end
        if (TimelineState.play_speed >= 0 && tick >= end) {
            if (can_loop) {
                TimelineState.playhead = start
                EditorActions.play()
            } else {
                finish_playback(end)
            }
            return
        }
        if (TimelineState.play_speed < 0 && tick <= start) {
            if (can_loop) {
                TimelineState.playhead = end
                EditorActions.play()
            } else {
                finish_playback(start)
            }
            return
        }
        TimelineState.playhead = tick
        EditorActions.last_tick = tick
    }

    // Playback reached the end of its range. The UI stops playing at once, so
    // that no later tick reports the same end again before the program has
    // reacted to the first report.
    function finish_playback(at) {
        TimelineState.playhead = at
        EditorActions.last_tick = at
        TimelineState.playing = false
        PlaybackState.playback_ended()
    }

    // Change handlers.
    ChangeWatcher {
        value: root.in_editor
        onFired: WindowChrome.set_maximized(!AppState.show_home)
    }
    ChangeWatcher {
        value: AppState.interaction_counter
        onFired: root.take_keys()
    }
    ChangeWatcher {
        value: TimelineState.playhead
        onFired: Session.request_frame(TimelineState.playhead)
    }
    ChangeWatcher {
        value: Session.revision
        onFired: {
            EditorActions.reconcile_selection()
            EditorActions.keep_playhead_in_project()
            if (PreviewState.transform_commit_pending) {
                PreviewState.transform_override_active = false
                PreviewState.transform_commit_pending = false
            }
        }
    }
    ChangeWatcher {
        value: Session.session_epoch
        // A new project: the resets are the program's own and pass no gate
        // (what was typed for the project it replaced is dropped already).
        // A project the user closed while it opened stays behind the home
        // screen, and asks for nothing there.
        onFired: AppState.run_ungated(() => {
            const shown = !AppState.home_while_opening
            if (shown) AppState.show_home = false
            EditorActions.pause()
            EditorActions.clear_selection()
            EditorActions.clear_in_out()
            EditorActions.go_to_start()
            PreviewState.zoom = 1.0
            PreviewState.pan_x = 0
            PreviewState.pan_y = 0
            AssistantState.reset_conversation()
            // A word about the project it replaced says nothing of this one.
            Session.passing_notice = ""
            AppState.show_relink_dialog = shown && Session.missing_media_count > 0
        })
    }

    // The shortcut scope takes the keys back, or the dialog on top while one
    // is open. The field holding them lets them go first, which also commits
    // what was typed there.
    function take_keys() {
        const holder = root.Window.activeFocusItem
        if (holder && holder !== key_scope) holder.focus = false
        if (dialog_stack.take_keys()) return
        key_scope.forceActiveFocus()
    }

    // A control that holds the keys (a slider; text fields are no tab stops).
    // Reached by Tab, it keeps them until Escape hands them back to the
    // shortcuts, before Escape clears anything. Taken by a press (the
    // control says so with `keys_taken_by_press`, a toolkit control with its
    // focus reason), Escape hands them back only to end a gesture under way
    // (`gesture_under_way`, a toolkit control's `pressed`); otherwise it hands
    // them back and clears the selection at once, as from the timeline.
    function tab_stop_holds_keys() {
        const holder = root.Window.activeFocusItem
        return !!holder && holder !== key_scope && holder.activeFocusOnTab
    }
    function keys_taken_by_press() {
        const holder = root.Window.activeFocusItem
        return tab_stop_holds_keys()
            && (holder.keys_taken_by_press === true || holder.focusReason === Qt.MouseFocusReason)
    }
    function gesture_under_way() {
        const holder = root.Window.activeFocusItem
        return !!holder && (holder.gesture_under_way === true || holder.pressed === true)
    }

    // Moves the selected clip on the canvas by (dx, dy) canvas pixels; true
    // when it moved. What is typed goes out first, and the nudge moves the
    // transform last sent for the clip, which the clip shown may not hold
    // yet. With `said_when_locked`, a clip of a locked track is asked to move
    // all the same, so that its refusal is said where the key would
    // otherwise do nothing.
    function nudge_selection(dx, dy, said_when_locked) {
        const clip = TimelineState.selected_clip
        if (clip === "") return false
        AppState.commit_typed_values()
        nudge_result = TransformGizmo.nudge_transform(clip,
                                                      TimelineState.playhead, dx, dy)
        if (!nudge_result.valid && !(said_when_locked === true && nudge_result.locked === true)) return false
        EditorActions.send_transform(clip, nudge_result, TimelineState.playhead)
        return true
    }
    // The keys are in a box that takes typing (a value box, the text box, the
    // assistant's composer): what it passes on is no shortcut's.
    function typing_holds_keys() {
        const holder = root.Window.activeFocusItem
        return !!holder && typeof holder.cursorPosition === "number" && holder.readOnly === false
    }

    // Every key that no element below accepted. The dialog stack comes first
    // (its topmost open dialog alone); then the home screen; then the editor
    // shortcuts. Returns whether the key was accepted.
    function key_pressed(event) {
        const key = event.key
        const escape = key === Qt.Key_Escape
        const enter = key === Qt.Key_Return || key === Qt.Key_Enter
        const command = (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) !== 0
        const shift = (event.modifiers & Qt.ShiftModifier) !== 0
        const alt = (event.modifiers & Qt.AltModifier) !== 0

        if (dialog_stack.key_pressed(event)) return true
        if (AppState.show_home) {
            if (command && key === Qt.Key_N) Session.new_project()
            else if (command && key === Qt.Key_O) Session.open_project()
            return true
        }

        // A key the box being typed in passes on is none of the one-key
        // shortcuts below (Up or Down in a value box, Left at the start of the
        // text, a letter in the composer while a request runs): it goes
        // nowhere. Escape still ends typing or the selection, and Tab moves
        // on.
        if (!command && typing_holds_keys() && !escape && key !== Qt.Key_Tab && key !== Qt.Key_Backtab) return true

        if (command) {
            switch (key) {
            case Qt.Key_S: Session.save_project(shift); return true
            case Qt.Key_O: Session.open_project(); return true
            case Qt.Key_N: Session.new_project(); return true
            case Qt.Key_B: EditorActions.split_at_playhead(); return true
            case Qt.Key_Z:
                if (shift) EditorActions.redo()
                else EditorActions.undo()
                return true
            case Qt.Key_C: EditorActions.copy_selection(); return true
            case Qt.Key_V: EditorActions.paste_at_playhead(); return true
            case Qt.Key_D: EditorActions.duplicate_selection(); return true
            case Qt.Key_L: EditorActions.toggle_loop(); return true
            }
            return false
        }
        if (alt && key === Qt.Key_X) {
            EditorActions.clear_in_out()
            return true
        }
        const step = shift ? 10 : 1
        switch (key) {
        case Qt.Key_Delete:
        case Qt.Key_Backspace: EditorActions.delete_selection(); return true
        case Qt.Key_Escape: {
            const under_way = gesture_under_way()
            // A press or drag under way ends here as cancelled, whatever
            // surface holds it (a clip's body or edge, the library, a
            // marquee): its release that follows sends nothing.
            AppState.end_gesture(root)
            if (keys_taken_by_press() && !under_way) {
                take_keys()
                EditorActions.clear_selection()
            } else if (tab_stop_holds_keys()) {
                take_keys()
            } else {
                EditorActions.clear_selection()
            }
            return true
        }
        case Qt.Key_Space: EditorActions.toggle_play(); return true
        case Qt.Key_J: EditorActions.shuttle_reverse(); return true
        case Qt.Key_K: EditorActions.pause(); return true
        case Qt.Key_L: EditorActions.shuttle_forward(); return true
        case Qt.Key_I: EditorActions.mark_in(); return true
        case Qt.Key_O: EditorActions.mark_out(); return true
        case Qt.Key_M: EditorActions.add_marker_at_playhead(); return true
        case Qt.Key_Left:
            if (!nudge_selection(-step, 0)) EditorActions.step_frames(-1)
            return true
        case Qt.Key_Right:
            if (!nudge_selection(step, 0)) EditorActions.step_frames(1)
            return true
        case Qt.Key_Up: return nudge_selection(0, -step, true)
        case Qt.Key_Down: return nudge_selection(0, step, true)
        case Qt.Key_Home: EditorActions.go_to_start(); return true
        case Qt.Key_End: EditorActions.go_to_end(); return true
        }
        return false
    }
}
