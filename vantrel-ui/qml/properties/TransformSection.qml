import QtQuick
import Vantrel

// Position, anchor, scale, rotation and opacity of the selected clip at the
// playhead (or as a live override of this clip shows them). Dragging previews
// the clip live; the end of the gesture commits one undoable edit when a
// value changed and only ends the preview otherwise. Keyframes are set and
// removed at the playhead; "Fit" and "Fill" size the clip to the canvas.
// Until the clip's next version comes in, the values at the playhead are the
// ones the section last sent: an edit or a drag started meanwhile begins from
// them.
Item {
    id: section
    property var clip: ({})
    readonly property string clip_id: clip && clip.id !== undefined ? String(clip.id) : ""

    readonly property var at_playhead: {
        const t = ClipInspector.transform_at(clip, TimelineState.playhead)
        const sent = last_sent.of(clip_id)
        return sent !== null && sent.tick === TimelineState.playhead ? Object.assign({}, t, sent.values) : t
    }
    readonly property var live: PreviewState.transform_override
    readonly property bool live_active: PreviewState.transform_override_active
        && PreviewState.transform_override_clip === clip_id && !!(live && live.valid)
    readonly property real position_x: Number((live_active ? live : at_playhead).position_x) || 0
    readonly property real position_y: Number((live_active ? live : at_playhead).position_y) || 0
    readonly property real anchor_x: Number((live_active ? live : at_playhead).anchor_x) || 0
    readonly property real anchor_y: Number((live_active ? live : at_playhead).anchor_y) || 0
    readonly property real scale_value: Number((live_active ? live : at_playhead).scale) || 0
    readonly property real rotation_value: Number((live_active ? live : at_playhead).rotation) || 0
    readonly property real opacity_value: Number((live_active ? live : at_playhead).opacity) || 0
    readonly property bool playhead_in_clip: {
        const start = Number(clip.start) || 0
        const p = TimelineState.playhead
        return start <= p && p < start + (Number(clip.duration) || 0)
    }
    // A canvas side of 0 would divide by zero; such a canvas counts as 1 px.
    readonly property real canvas_width: Math.max(1, Number((Session.project.timeline || {}).canvas_width) || 0)
    readonly property real canvas_height: Math.max(1, Number((Session.project.timeline || {}).canvas_height) || 0)
    readonly property int keyframe_epoch: Session.keyframe_commit_epoch
    property bool keyframe_flash: false
    // The clip an edit started on: a commit that arrives when another clip
    // is shown is dropped rather than sent to the wrong clip.
    property string edit_clip_id
    // A row's gesture shows a preview that its commit has not ended yet.
    property bool previewing: false

    implicitHeight: 26 + 7 * (28 + Theme.palette.spacing_large)

    LastSent { id: last_sent; clip: section.clip; kind: "transform" }

    // Only commits made while the section is shown flash: the count it finds
    // when it is made (after keyframes set for another clip) does not.
    property bool counting: false
    Component.onCompleted: counting = true
    onKeyframe_epochChanged: if (counting) keyframe_flash = true
    Timer {
        id: flash_timer
        objectName: "flash_timer"
        interval: 2500
        running: section.keyframe_flash
        onTriggered: section.keyframe_flash = false
    }

    function begin_edit() { edit_clip_id = clip_id }
    function edit_is_stale() { return edit_clip_id !== "" && edit_clip_id !== clip_id }
    function changed_from_stored(values) {
        const stored = [at_playhead.position_x, at_playhead.position_y, at_playhead.anchor_x,
                        at_playhead.anchor_y, at_playhead.scale, at_playhead.rotation, at_playhead.opacity]
        for (let i = 0; i < 7; ++i) {
            const d = Math.abs(Number(values[i]) - Number(stored[i]))
            if (!(d < 1e-6)) return true
        }
        return false
    }
    function end_preview() {
        if (PreviewState.transform_override_active && PreviewState.transform_override_clip === clip_id)
            Session.clear_transform_preview(TimelineState.playhead)
        PreviewState.transform_override_active = false
        PreviewState.transform_commit_pending = false
    }
    // A gesture that ends without its commit (its grab taken away, another
    // clip shown, the section gone) ends its preview in the view and in the
    // program; a commit sent already ends it when the project comes back.
    function abandon_preview() {
        const id = edit_clip_id !== "" ? edit_clip_id : clip_id
        edit_clip_id = ""
        if (!previewing) return
        previewing = false
        if (!PreviewState.transform_override_active || PreviewState.transform_commit_pending
                || PreviewState.transform_override_clip !== id)
            return
        Session.clear_transform_preview(TimelineState.playhead)
        PreviewState.transform_override_active = false
    }
    onClip_idChanged: {
        for (let i = 0; i < row_repeater.count; ++i) {
            const row = row_repeater.itemAt(i)
            if (row) row.abandon()
        }
    }
    Component.onDestruction: abandon_preview()
    function apply_transform(px, py, ax, ay, sc, rot, op, commit) {
        const tick = TimelineState.playhead
        if (!commit) {
            if (edit_is_stale()) return
            previewing = true
            PreviewState.transform_override_clip = clip_id
            PreviewState.transform_override = {
                anchor_x: ax, anchor_y: ay, guide_x: 0, guide_y: 0, opacity: op,
                position_x: px, position_y: py, rotation: rot, scale: sc,
                changed: true, snapped_y: false, snapped_x: false, valid: true }
            PreviewState.transform_commit_pending = false
            PreviewState.transform_override_active = true
            Session.preview_transform(clip_id, px, py, ax, ay, sc, rot, op, tick)
            return
        }
        const stale = edit_is_stale()
        edit_clip_id = ""
        previewing = false
        if (stale) {
            PreviewState.transform_override_active = false
            PreviewState.transform_commit_pending = false
            return
        }
        if (changed_from_stored([px, py, ax, ay, sc, rot, op])) {
            Session.set_transform(clip_id, px, py, ax, ay, sc, rot, op, tick)
            keep({ position_x: px, position_y: py, anchor_x: ax, anchor_y: ay, scale: sc, rotation: rot, opacity: op })
            PreviewState.transform_commit_pending = true
        } else {
            end_preview()
        }
    }
    function apply_anchor(ax, ay, commit) {
        const p = ClipInspector.clip_placement(clip, TimelineState.playhead, ax, ay, scale_value, rotation_value)
        apply_transform(Number(p.x) || 0, Number(p.y) || 0, ax, ay, scale_value, rotation_value, opacity_value, commit)
    }
    function fit_fill(fill) { ClipInspector.fit_fill(clip_id, fill, TimelineState.playhead) }
    // Values sent for the clip at the playhead.
    function keep(values) {
        const kept = last_sent.of(clip_id)
        const base = kept !== null && kept.tick === TimelineState.playhead ? kept.values : ({})
        last_sent.record(clip_id, { tick: TimelineState.playhead, values: Object.assign({}, base, values) })
    }
    function set_param_keyframe(param, easing) {
        const v = keyframe_values(param)
        ClipInspector.set_param_keyframe(clip_id, param, TimelineState.playhead, v[0], v[1], easing)
        if (param === "position") keep({ position_x: v[0], position_y: v[1] })
        else if (param === "anchor") keep({ anchor_x: v[0], anchor_y: v[1] })
        else keep({ [param]: v[0] })
    }
    function toggle_param_keyframe(param, on_keyframe) {
        if (on_keyframe) ClipInspector.remove_param_keyframe(clip_id, param, TimelineState.playhead)
        else set_param_keyframe(param, Kinds.Linear)
    }
    // The keyframe values of a parameter (both coordinates of a 2-D one), with
    // a value typed in one of its rows taken out of the box: a keyframe set
    // there carries the typed value in its one edit (as the audio section's
    // volume does).
    function keyframe_values(param) {
        const v = param === "position" ? [position_x, position_y]
                : param === "anchor" ? [anchor_x, anchor_y]
                : param === "scale" ? [scale_value, 0]
                : param === "rotation" ? [rotation_value, 0] : [opacity_value, 0]
        for (let i = 0; i < rows.length; ++i) {
            if (rows[i].param !== param) continue
            const slider = row_repeater.itemAt(i)
            const typed = slider ? slider.take_typed() : undefined
            if (typed === undefined) continue
            const second = rows[i].key === "position_y" || rows[i].key === "anchor_y"
            v[second ? 1 : 0] = stored_value(rows[i].key, typed)
        }
        return v
    }
    // A row's number as the transform stores it.
    function stored_value(row, v) {
        switch (row) {
        case "position_x": return v / canvas_width
        case "position_y": return v / canvas_height
        case "anchor_x": case "anchor_y": return v / 100
        case "scale": return (isNaN(v) ? 1 : Math.max(v, 1)) / 100
        case "rotation": return v
        default: return (isNaN(v) ? 100 : Math.max(Math.min(v, 100), 0)) / 100
        }
    }
    function keys_of(param) {
        const k = at_playhead[param + "_keys"]
        return k ? k : ({ easing: 0, next_tick: -1, prev_tick: -1, has_keyframes: false, at_tick: false })
    }
    // A row's commit, built once the values typed in the inspector have gone
    // out: a value typed in another row stays in the transform it sends.
    function commit_row(row, v) { last_sent.after_typed(() => row_value(row, v, true)) }
    // One row's value turned into the call it makes.
    function row_value(row, v, commit) {
        const n = stored_value(row, v)
        switch (row) {
        case "position_x": apply_transform(n, position_y, anchor_x, anchor_y, scale_value, rotation_value, opacity_value, commit); break
        case "position_y": apply_transform(position_x, n, anchor_x, anchor_y, scale_value, rotation_value, opacity_value, commit); break
        case "anchor_x": apply_anchor(n, anchor_y, commit); break
        case "anchor_y": apply_anchor(anchor_x, n, commit); break
        case "scale": apply_transform(position_x, position_y, anchor_x, anchor_y, n, rotation_value, opacity_value, commit); break
        case "rotation": apply_transform(position_x, position_y, anchor_x, anchor_y, scale_value, n, opacity_value, commit); break
        case "opacity": apply_transform(position_x, position_y, anchor_x, anchor_y, scale_value, rotation_value, n, commit); break
        }
    }

    readonly property var rows: [
        { key: "position_x", label: "Position X", unit: "px", minimum: -canvas_width, maximum: canvas_width, reset: 0, value: position_x * canvas_width, param: "position" },
        { key: "position_y", label: "Position Y", unit: "px", minimum: -canvas_height, maximum: canvas_height, reset: 0, value: position_y * canvas_height, param: "position" },
        { key: "anchor_x", label: "Anchor X", unit: "%", minimum: 0, maximum: 100, reset: 50, value: anchor_x * 100, param: "anchor" },
        { key: "anchor_y", label: "Anchor Y", unit: "%", minimum: 0, maximum: 100, reset: 50, value: anchor_y * 100, param: "anchor" },
        { key: "scale", label: "Scale", unit: "%", minimum: 1, maximum: 400, reset: 100, value: scale_value * 100, param: "scale" },
        { key: "rotation", label: "Rotation", unit: "\u00b0", minimum: -180, maximum: 180, reset: 0, value: rotation_value, param: "rotation" },
        { key: "opacity", label: "Opacity", unit: "%", minimum: 0, maximum: 100, reset: 100, value: opacity_value * 100, param: "opacity" },
    ]

    Column {
        width: section.width
        spacing: Theme.palette.spacing_large

        Item {
            id: header
            width: section.width
            height: 26
            Label {
                id: title
                height: 26
                text: "Transform ^"
                text_style: Theme.palette.text_strong
                verticalAlignment: Text.AlignVCenter
            }
            Loader {
                objectName: "keyframe_flash"
                active: section.keyframe_flash
                x: title.implicitWidth + Theme.palette.spacing_small
                y: 0
                sourceComponent: KeyframeAddedFlash {}
            }
            ChipAction {
                id: fill_chip
                objectName: "fill_chip"
                x: header.width - width
                text: "Fill"
                onClicked: section.fit_fill(true)
            }
            ChipAction {
                objectName: "fit_chip"
                x: fill_chip.x - width - Theme.palette.spacing_small
                text: "Fit"
                onClicked: section.fit_fill(false)
            }
        }

        Repeater {
            id: row_repeater
            model: 7
            ValueSlider {
                required property int index
                readonly property var row_info: section.rows[index]
                objectName: "transform_" + row_info.key
                width: section.width
                label: row_info.label
                unit: row_info.unit
                minimum: row_info.minimum
                maximum: row_info.maximum
                default_value: row_info.reset
                value: row_info.value
                animatable: true
                can_keyframe: section.playhead_in_clip
                keyframe_state: section.keys_of(row_info.param)
                onEdit_began: section.begin_edit()
                onCancelled: section.abandon_preview()
                onChanged: (number) => section.row_value(row_info.key, number, false)
                onCommitted: (number) => section.commit_row(row_info.key, number)
                onToggle_keyframe: section.toggle_param_keyframe(row_info.param, !!section.keys_of(row_info.param).at_tick)
                onEasing_picked: (index) => section.set_param_keyframe(row_info.param, index)
            }
        }
    }
}
