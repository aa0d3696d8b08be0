pragma Singleton
import QtQuick
import Vantrel

// The editor's transport, selection, clipboard, marker, history and zoom
// actions. Shortcuts, toolbar buttons, the playback timer and the window's
// change handlers call these so that every entry point behaves the same.
QtObject {
    id: actions

    // Ticks and the clock's milliseconds are 64-bit on the program's side; a
    // JS number holds them exactly up to 2^53, so these properties are reals,
    // never ints.
    property real play_start_ms: 0
    property real play_start_tick: 0
    property real last_tick: 0
    property var reconciled_selection: ({ clip_id: "", track_id: "", clip_ids: [] })
    property real pending_scroll: 0
    property real next_tick: 0

    function clamp_tick(v) {
        if (v !== v) return 0
        return Math.max(-Number.MAX_SAFE_INTEGER, Math.min(Number.MAX_SAFE_INTEGER, Math.trunc(v)))
    }

    function count_of(list) {
        if (list === undefined || list === null) return 0
        if (list.count !== undefined) return list.count
        if (list.length !== undefined) return list.length
        return 0
    }

    // Queries

    function timeline_end() {
        const r = TimelineMath.timeline_end_tick()
        const end = Number(r.end_tick)
        return end > 0 ? clamp_tick(end) : 0
    }
    function has_play_range() {
        return TimelineState.in_point >= 0 && TimelineState.in_point < TimelineState.out_point
    }
    function play_range_start() {
        return has_play_range() ? TimelineState.in_point : 0
    }
    function play_range_end() {
        const end = timeline_end()
        return has_play_range() ? Math.min(TimelineState.out_point, end) : end
    }
    function has_selection() { return TimelineState.selected_clip !== "" }
    function selected_clip_row() {
        return ClipInspector.clip_rows(TimelineState.selected_track,
                                       TimelineState.selected_clip)
    }
    // The selected clip under the playhead: the clicked one, else another
    // of the selection (a pair's sound where its picture is not).
    function split_target() {
        if (!has_selection()) return ""
        return ModelLookup.split_target(TimelineState.selected_clips, TimelineState.selected_clip,
                                        TimelineState.playhead)
    }
    function can_split() { return split_target() !== "" }
    function selection_has_links() {
        return ModelLookup.selection_has_links(TimelineState.selected_clips)
    }

    // Playhead and range

    function go_to_start() { TimelineState.playhead = 0 }
    function go_to_end() { TimelineState.playhead = timeline_end() }
    // An edit or an undo that shortens the project past the playhead brings
    // it back to the new end: a time past the end shows nothing and reads as
    // more project than there is.
    function keep_playhead_in_project() {
        const end = timeline_end()
        if (TimelineState.playhead > end) TimelineState.playhead = end
    }
    function step_frames(n) {
        let p = clamp_tick(TimelineState.playhead + n)
        p = Math.min(p, timeline_end())
        TimelineState.playhead = Math.max(p, 0)
    }
    function mark_in() {
        TimelineState.in_point = TimelineState.playhead
        if (TimelineState.out_point >= 0 && TimelineState.in_point >= TimelineState.out_point)
            TimelineState.out_point = -1
    }
    function mark_out() {
        if (TimelineState.playhead < 1) return
        TimelineState.out_point = TimelineState.playhead
        if (TimelineState.in_point >= TimelineState.out_point)
            TimelineState.in_point = -1
    }
    function clear_in_out() {
        TimelineState.in_point = -1
        TimelineState.out_point = -1
    }

    // Transport

    function play() {
        play_start_tick = TimelineState.playhead
        play_start_ms = UiClock.now_ms()
        last_tick = TimelineState.playhead
        TimelineState.playing = true
        PlaybackState.play(TimelineState.playhead, TimelineState.play_speed,
                           TimelineState.play_speed_divisor)
    }
    function pause() {
        TimelineState.playing = false
        PlaybackState.pause()
    }
    function toggle_play() {
        if (TimelineState.playing) { pause(); return }
        if (timeline_end() < 1) return
        TimelineState.play_speed = 1
        TimelineState.play_speed_divisor = 1
        const p = TimelineState.playhead
        if (!(p < play_range_end() && p >= play_range_start()))
            TimelineState.playhead = play_range_start()
        play()
    }
    function shuttle_forward() {
        if (timeline_end() < 1) return
        if (TimelineState.playing && TimelineState.play_speed >= 1)
            TimelineState.play_speed = Math.min(2 * TimelineState.play_speed, 8)
        else
            TimelineState.play_speed = 1
        TimelineState.play_speed_divisor = 1
        if (TimelineState.playhead >= play_range_end())
            TimelineState.playhead = play_range_start()
        play()
    }
    function shuttle_reverse() {
        if (timeline_end() < 1) return
        if (TimelineState.playing && TimelineState.play_speed < 0)
            TimelineState.play_speed = Math.max(2 * TimelineState.play_speed, -8)
        else
            TimelineState.play_speed = -1
        TimelineState.play_speed_divisor = 1
        if (play_range_start() >= TimelineState.playhead)
            TimelineState.playhead = play_range_end()
        play()
    }
    function toggle_loop() { TimelineState.loop_enabled = !TimelineState.loop_enabled }

    // Selection, clipboard, markers, history

    // Splitting, copying, duplicating and deleting read or replace the
    // selected clips: what is typed in the inspector for them goes out first
    // (every command passes that gate), so both halves of a split, a copy and
    // a duplicate carry it, and undoing a delete brings the clip back with it.
    function split_at_playhead() {
        if (!has_selection()) return
        const target = split_target()
        if (target === "") {
            // A press that splits nothing says why, as every refusal does.
            Session.show_passing_notice("Couldn't split: the playhead is not inside a selected clip")
            return
        }
        Session.split_clip(target, TimelineState.playhead)
    }
    function copy_selection() {
        if (!has_selection()) return
        Session.copy_clips(TimelineState.selected_clips)
    }
    function paste_at_playhead() { Session.paste(TimelineState.playhead) }
    function duplicate_selection() {
        if (!has_selection()) return
        Session.duplicate_clips(TimelineState.selected_clips)
    }
    // The selection stays until the version that holds the deletion comes
    // in (reconcile_selection then drops the clips gone): a refused Delete
    // leaves the clips, and so their selection, as they were. A second press
    // (or a repeated key) before that version asks nothing more.
    function delete_selection() {
        if (!has_selection()) return
        const ids = TimelineState.selected_clips
        const sent = AppState.sent("delete", "")
        if (sent !== undefined && same_ids(sent, ids)) return
        Session.delete_clips(ids)
        AppState.keep_sent("delete", "", Array.from({ length: count_of(ids) }, (_, i) => String(ids[i])))
    }
    function clear_selection() {
        TimelineState.selected_track = ""
        TimelineState.selected_clip = ""
        TimelineState.selected_clips = []
    }
    function same_ids(a, b) {
        if (a === b) return true
        const n = count_of(a)
        if (n !== count_of(b)) return false
        for (let i = 0; i < n; ++i) {
            if (String(a[i]) !== String(b[i])) return false
        }
        return true
    }
    function same_selection(a, b) {
        if (a.clip_id !== b.clip_id || a.track_id !== b.track_id) return false
        return same_ids(a.clip_ids, b.clip_ids)
    }
    function reconcile_selection() {
        if (TimelineState.selected_clip === "" && count_of(TimelineState.selected_clips) === 0) return
        const r = ModelLookup.row_index(TimelineState.selected_clips,
                                        TimelineState.selected_clip)
        if (!same_selection(r, reconciled_selection)) reconciled_selection = r
        const s = reconciled_selection
        if (count_of(s.clip_ids) !== count_of(TimelineState.selected_clips)
                || s.clip_id !== TimelineState.selected_clip
                || s.track_id !== TimelineState.selected_track) {
            TimelineState.selected_clips = s.clip_ids ? s.clip_ids : []
            TimelineState.selected_track = s.track_id
            TimelineState.selected_clip = s.clip_id
        }
    }
    // Sends transform `t` (a record with the seven fields) for `clip` at
    // `tick`, and keeps it as what was last sent for that clip's transform
    // there: the inspector shows it and the next drag or nudge starts from it,
    // before the version that holds it comes in.
    function send_transform(clip, t, tick) {
        Session.set_transform(clip, t.position_x, t.position_y, t.anchor_x, t.anchor_y, t.scale, t.rotation,
                              t.opacity, tick)
        AppState.keep_sent("transform", clip, { tick: tick, values: {
            position_x: t.position_x, position_y: t.position_y, anchor_x: t.anchor_x, anchor_y: t.anchor_y,
            scale: t.scale, rotation: t.rotation, opacity: t.opacity } })
    }
    function add_marker_at_playhead() { TimelineState.add_marker("", TimelineState.playhead, "") }
    function undo() { Session.undo() }
    function redo() { Session.redo() }
    // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y) in a box that takes typing, which
    // would take them for its own undo even with nothing to undo: the box's
    // own undo and redo come first (both while it holds typing not sent yet,
    // a redo of what its own undo took back), and the project's otherwise,
    // as from the window. True when the key was taken for the project.
    function box_history_key(event, typing, input) {
        if (!(event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))) return false
        const redo_key = event.key === Qt.Key_Y || (event.key === Qt.Key_Z && (event.modifiers & Qt.ShiftModifier))
        if (event.key !== Qt.Key_Z && event.key !== Qt.Key_Y) return false
        if (redo_key) {
            if (typing || (input && input.canRedo)) return false
            redo()
            return true
        }
        if (typing) return false
        undo()
        return true
    }
    function value_box_history_key(event, typing, input) { return box_history_key(event, typing, input) }

    // Zoom

    function zoom_keeping_focus(level) {
        set_zoom(level, TimelineMath.focus_anchor(TimelineState.playhead, TimelineState.zoom,
                                                  TimelineInteraction.scroll_x,
                                                  TimelineInteraction.lanes_width))
    }
    function set_zoom(level, anchor) {
        const v = TimelineMath.zoom_about(TimelineState.zoom, TimelineInteraction.scroll_x, level, anchor)
        pending_scroll = v.scroll_x
        TimelineState.zoom = v.zoom
        TimelineInteraction.scroll_x = pending_scroll
    }
}
