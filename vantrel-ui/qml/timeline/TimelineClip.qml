import QtQuick
import Vantrel

// One clip on a track lane: a rounded body in its track's colour, placed from
// its start and length at the current zoom, and over it (cut to the body) the
// layers a clip can show: filmstrip and waveform tiles, volume envelope, beat
// ticks, fade curves, generated fills, the text label, the badge row, trim
// grips, fade handles, the selection outline and keyframe markers. Layers a
// clip cannot show are not created at all.
//
// Pointer handling: a press on the body selects (shift toggles) and starts a
// move, a press on an edge starts a trim. The clip moves and trims nothing
// itself: it writes the gesture into TimelineInteraction (raw pixels) and
// raises the commit flag on release; the panel previews and commits. A press
// that ends in a cancel, or a clip that goes away mid-gesture, clears the
// gesture without committing.
Rectangle {
    id: body
    objectName: "timeline_clip"

    // From the lane: the clip's row (a ClipRow) and its track.
    property var row: ({})
    property string track_id: ""
    property color track_color: "#FF4A6FA5"
    property int track_kind: Kinds.Video
    property bool track_enabled: true
    property bool track_locked: false
    property int track_index: 0
    property real px_per_tick: TimelineState.zoom
    property real clip_height: Theme.palette.track_height - 5
    // The theme's sizes, handed down by the lane: the palette is a record, and
    // reading it in a binding that follows the zoom would rebuild it for the
    // script engine at every step.
    property real track_height: Theme.palette.track_height
    property real corner_radius: Theme.palette.clip_radius
    // The colour behind the clip (its lane's), which the body's corners show
    // outside its rounded outline; transparent: the content is not cut.
    property color backdrop: "transparent"
    // The timeline's rate and the media pool, for the tiles. The lane hands
    // them down, so that a snapshot is read once per lane, not once per clip.
    property int rate_num: Session.project.timeline.rate_num
    property int rate_den: Session.project.timeline.rate_den
    property var media_rows: Session.project.media

    readonly property string clip_id: row && row.id !== undefined ? String(row.id) : ""
    readonly property real base_start: number_of(row.base_start)
    readonly property real duration: number_of(row.duration)
    readonly property real clip_width: px_per_tick * duration
    readonly property real duration_seconds: {
        const num = number_of(row.duration_rate_num)
        return num > 0 ? duration * number_of(row.duration_rate_den) / num : 0
    }
    readonly property bool has_media: !!row.media_id && String(row.media_id) !== ""
    readonly property bool on_text_track: track_kind === Kinds.Text
    readonly property bool shows_filmstrip: has_media && track_kind === Kinds.Video
    readonly property bool shows_audio_band: shows_filmstrip && !!row.has_audio
    readonly property bool shows_audio_overlays: has_media && track_kind === Kinds.Audio
    readonly property bool shows_badges: clip_width > 40
    // Asked once per row, not at every zoom step (the list passes through the
    // script engine).
    readonly property bool has_beats: EditorActions.count_of(row.beat_ticks) > 0
    readonly property bool kind_fill: row.kind === "solid" || row.kind === "rect" || row.kind === "ellipse"
    readonly property bool selected: clip_id !== ""
        && ModelLookup.contains_id(TimelineState.selected_clips, clip_id)

    // Gesture state, shared by every clip through TimelineInteraction.
    readonly property bool is_dragged: clip_id !== ""
        && TimelineInteraction.clip_drag_track === track_id
        && TimelineInteraction.clip_drag_clip === clip_id
    readonly property bool is_trimmed: clip_id !== ""
        && TimelineInteraction.trim_track === track_id
        && TimelineInteraction.trim_clip === clip_id
    readonly property bool in_group_edit: selected
        && ((TimelineInteraction.clip_drag_group && TimelineInteraction.clip_drag_clip !== "")
            || TimelineInteraction.trim_clip !== "")
    readonly property bool dimmed: is_dragged || is_trimmed || in_group_edit || !track_enabled

    // Volume flags for the badge row: at most one holds.
    readonly property real volume: row.volume === undefined ? 1 : number_of(row.volume)
    readonly property bool volume_keyed: !!row.volume_keyframed
    readonly property bool volume_muted: !volume_keyed && Math.abs(volume) < 0.000001
    readonly property bool volume_adjusted: !volume_keyed && Math.abs(volume - 1) >= 0.000001
                                            && Math.abs(volume) >= 0.000001
    readonly property bool volume_faded: !volume_keyed && Math.abs(volume - 1) < 0.000001
                                         && (number_of(row.fade_in) > 0 || number_of(row.fade_out) > 0)

    // Fades: widths from the row, live while a fade handle is dragged.
    property int fade_drag_mode: 0
    property real fade_drag_dx: 0
    readonly property bool has_fades: number_of(row.fade_in) > 0 || number_of(row.fade_out) > 0
    // The zoom is read last, so that a clip without fades does not follow it.
    readonly property real fade_in_px: {
        const seconds = number_of(row.fade_in)
        return seconds > 0 && duration_seconds > 0 ? clip_width * seconds / duration_seconds : 0
    }
    readonly property real fade_out_px: {
        const seconds = number_of(row.fade_out)
        return seconds > 0 && duration_seconds > 0 ? clip_width * seconds / duration_seconds : 0
    }
    readonly property real fade_in_shown_px: fade_drag_mode === 1
        ? Math.max(0, Math.min(fade_in_px + fade_drag_dx, clip_width)) : fade_in_px
    readonly property real fade_out_shown_px: fade_drag_mode === 2
        ? Math.max(0, Math.min(fade_out_px - fade_drag_dx, clip_width)) : fade_out_px
    readonly property real fade_in_ratio: fade_in_shown_px > 0 && clip_width > 0
                                          ? fade_in_shown_px / clip_width : 0
    readonly property real fade_out_ratio: fade_out_shown_px > 0 && clip_width > 0
                                           ? fade_out_shown_px / clip_width : 0

    // Keyframe retiming: the dragged tick, the pointer's travel, and the tick
    // it would land on (inside the clip, halves away from zero).
    property real keyframe_drag_tick: -1
    property real keyframe_drag_offset: 0
    readonly property real keyframe_drag_target: {
        // Without a drag the zoom is not read (thousands of clips follow it).
        if (keyframe_drag_tick < 0) return base_start
        let t = keyframe_drag_tick + round_away(keyframe_drag_offset / px_per_tick)
        t = Math.min(t, base_start + duration - 1)
        return Math.max(t, base_start)
    }

    readonly property real trim_zone_width: Math.min(clip_width / 3, 6)
    readonly property real right_trim_x: clip_width - trim_zone_width

    function number_of(v) { const n = Number(v); return isFinite(n) ? n : 0 }
    function round_away(v) { return v < 0 ? -Math.round(-v) : Math.round(v) }
    function saturate(v) {
        if (isNaN(v)) return 0
        return Math.max(-2147483648, Math.min(2147483647, v))
    }

    x: px_per_tick * base_start
    y: (track_height - clip_height) / 2
    width: clip_width
    height: clip_height
    color: dimmed ? Qt.rgba(track_color.r, track_color.g, track_color.b, 0.35) : track_color
    radius: corner_radius
    border.width: 0

    Accessible.role: Accessible.Button
    Accessible.name: row.name !== undefined ? String(row.name) : ""

    // ---- selection and gestures ----------------------------------------

    function apply_selection(s) {
        TimelineState.selected_clips = s.clip_ids ? s.clip_ids : []
        TimelineState.selected_track = s.track_id !== undefined ? String(s.track_id) : ""
        TimelineState.selected_clip = s.clip_id !== undefined ? String(s.clip_id) : ""
    }
    function window_point(zone, mouse) { return zone.mapToItem(null, mouse.x, mouse.y) }
    function set_pointer(zone, mouse) {
        const p = window_point(zone, mouse)
        TimelineInteraction.pointer_x = p.x
        TimelineInteraction.pointer_y = p.y
    }

    property real body_press_x: 0
    property real body_press_y: 0
    // `zone` is the pointer area the press came through (the body's own, or
    // the lane's when it hands a press to a clip it has just made).
    function body_pressed(mouse, zone) {
        AppState.request_focus()
        const ts = TimelineState
        if (mouse.modifiers & Qt.ShiftModifier) {
            // A shift press only toggles; it starts no drag.
            apply_selection(ModelLookup.replace_row(ts.selected_clips, track_id, clip_id,
                                                    ts.linkage_enabled))
            return
        }
        if (selected && EditorActions.count_of(ts.selected_clips) > 1) {
            ts.selected_track = track_id
            ts.selected_clip = clip_id
        } else {
            apply_selection(ModelLookup.update_row(track_id, clip_id, ts.linkage_enabled))
        }
        const ti = TimelineInteraction
        // A selection of several clips the user made moves as a group where
        // it is dropped; a clip with only its own link partners selected
        // moves as one clip (in at a cut under the magnet), and the program
        // brings the partners by as much.
        const own = ModelLookup.update_row(track_id, clip_id, ts.linkage_enabled)
        ti.clip_drag_group = EditorActions.count_of(ts.selected_clips)
                             > EditorActions.count_of(own.clip_ids ? own.clip_ids : [])
        ti.clip_drag_track = track_id
        ti.clip_drag_clip = clip_id
        ti.clip_drag_lane = track_index
        ti.clip_drag_start = base_start
        ti.clip_drag_duration = duration
        ti.clip_drag_color = track_color
        ti.clip_drag_label = row.name !== undefined ? String(row.name) : ""
        ti.clip_drag_dx = 0
        ti.clip_drag_dy = 0
        const p = window_point(zone || body_zone, mouse)
        body_press_x = p.x
        body_press_y = p.y
        ti.pointer_x = p.x
        ti.pointer_y = p.y
    }
    // Travel is measured in window coordinates, so that the content scrolling
    // under a held pointer does not count as travel (the panel's auto-scroll
    // corrects the travel itself).
    function body_moved(mouse, zone) {
        if (!is_dragged) return
        const p = window_point(zone || body_zone, mouse)
        TimelineInteraction.clip_drag_dx = p.x - body_press_x + body_scroll_shift_x()
        TimelineInteraction.clip_drag_dy = p.y - body_press_y + body_scroll_shift_y()
        TimelineInteraction.pointer_x = p.x
        TimelineInteraction.pointer_y = p.y
    }
    // Auto-scroll lowers the travel by each step it applies; the pointer's own
    // travel must then be measured against the content, which moved by the
    // same amount since the press.
    property real press_scroll_x: 0
    property real press_scroll_y: 0
    function body_scroll_shift_x() { return press_scroll_x - TimelineInteraction.scroll_x }
    function body_scroll_shift_y() { return press_scroll_y - TimelineInteraction.scroll_y }
    function body_released() {
        if (is_dragged) TimelineInteraction.clip_drag_commit = true
    }
    function clear_move() {
        const ti = TimelineInteraction
        ti.clip_drag_track = ""
        ti.clip_drag_clip = ""
        ti.clip_drag_group = false
        ti.clip_drag_dx = 0
        ti.clip_drag_dy = 0
        ti.clip_drag_commit = false
    }

    property real trim_press_x: 0
    function begin_trim(from_start, zone, mouse) {
        AppState.request_focus()
        apply_selection(ModelLookup.update_row(track_id, clip_id, TimelineState.linkage_enabled))
        const ti = TimelineInteraction
        ti.trim_track = track_id
        ti.trim_clip = clip_id
        ti.trim_from_start = from_start
        ti.trim_lane = track_index
        ti.trim_duration = duration
        ti.trim_color = track_color
        ti.trim_delta = 0
        const p = window_point(zone, mouse)
        trim_press_x = p.x
        press_scroll_x = TimelineInteraction.scroll_x
        ti.pointer_x = p.x
        ti.pointer_y = p.y
    }
    function trim_moved(zone, mouse) {
        if (!is_trimmed) return
        const p = window_point(zone, mouse)
        TimelineInteraction.trim_delta = p.x - trim_press_x + body_scroll_shift_x()
        TimelineInteraction.pointer_x = p.x
        TimelineInteraction.pointer_y = p.y
    }
    // A release commits the trim; a cancel (grab stolen, focus lost) drops it.
    function end_trim(commit) {
        if (!is_trimmed) return
        if (commit) {
            TimelineInteraction.trim_commit = true
        } else {
            clear_trim()
        }
    }
    function clear_trim() {
        const ti = TimelineInteraction
        ti.trim_track = ""
        ti.trim_clip = ""
        ti.trim_delta = 0
        ti.trim_commit = false
    }

    // A clip dropped in the middle of its own gesture (its row removed by a
    // snapshot) takes the gesture with it, so no ghost or auto-scroll stays.
    Component.onDestruction: {
        const ti = TimelineInteraction
        if (clip_id === "") return
        if (ti.clip_drag_clip === clip_id && ti.clip_drag_track === track_id && !ti.clip_drag_commit)
            clear_move()
        if (ti.trim_clip === clip_id && ti.trim_track === track_id && !ti.trim_commit)
            clear_trim()
    }

    // ---- drawing --------------------------------------------------------

    Item {
        id: body_clip
        objectName: "body_clip"
        x: 0
        y: 0
        width: body.clip_width
        height: body.clip_height
        clip: true

        Loader {
            objectName: "filmstrip_strip"
            active: body.shows_filmstrip
            sourceComponent: ClipTileStrip { host: body; mode: ClipTileStrip.Filmstrip }
        }
        Loader {
            objectName: "audio_band_strip"
            active: body.shows_audio_band
            sourceComponent: ClipTileStrip { host: body; mode: ClipTileStrip.Band }
        }
        Loader {
            objectName: "waveform_strip"
            active: body.shows_audio_overlays
            sourceComponent: ClipTileStrip { host: body; mode: ClipTileStrip.Waveform }
        }
        // The layers few clips show, under one loader, so that the usual
        // clip pays for none of them (an inactive loader is still an
        // object with bindings, and there are thousands of clips).
        Loader {
            objectName: "lower_extras"
            active: body.has_beats || body.kind_fill
                    || (body.shows_audio_overlays
                        && (body.volume_keyed || body.has_fades || body.fade_drag_mode !== 0))
            sourceComponent: Item {
                width: body.clip_width
                height: body.clip_height
                Loader {
                    objectName: "volume_envelope"
                    active: body.shows_audio_overlays && body.volume_keyed && body.clip_width > 40
                    sourceComponent: ClipVolumeEnvelope { host: body }
                }
                Loader {
                    objectName: "beat_ticks"
                    active: body.has_beats && body.clip_width > 24
                    sourceComponent: ClipBeatTicks { host: body }
                }
                Loader {
                    objectName: "fade_in_curve"
                    active: body.shows_audio_overlays && body.clip_width > 24
                            && (body.fade_in_shown_px > 0.5 || body.fade_drag_mode === 1)
                    sourceComponent: ClipFadeCurve { host: body; fade_out: false }
                }
                Loader {
                    objectName: "fade_out_curve"
                    active: body.shows_audio_overlays && body.clip_width > 24
                            && (body.fade_out_shown_px > 0.5 || body.fade_drag_mode === 2)
                    sourceComponent: ClipFadeCurve { host: body; fade_out: true }
                }
                Loader {
                    objectName: "solid_fill"
                    active: body.row.kind === "solid"
                    sourceComponent: Rectangle {
                        width: body.clip_width
                        height: body.clip_height
                        readonly property color fill: body.row.generator_color !== undefined
                                                      ? body.row.generator_color : "transparent"
                        color: body.dimmed ? Qt.rgba(fill.r, fill.g, fill.b, 0.35) : fill
                    }
                }
                Loader {
                    objectName: "shape_swatch"
                    active: body.row.kind === "rect" || body.row.kind === "ellipse"
                    sourceComponent: Rectangle {
                        readonly property color fill: body.row.generator_color !== undefined
                                                      ? body.row.generator_color : "transparent"
                        readonly property real swatch_width: Math.min(body.clip_width - 8, 0.7 * body.clip_height)
                        x: (body.clip_width - swatch_width) / 2
                        y: (body.clip_height - height) / 2
                        width: Math.max(0, swatch_width)
                        height: 0.6 * body.clip_height
                        visible: swatch_width > 0
                        radius: body.row.kind === "ellipse" ? height / 2 : 2
                        color: body.dimmed ? Qt.rgba(fill.r, fill.g, fill.b, 0.35) : fill
                    }
                }
            }
        }

        MouseArea {
            id: body_zone
            objectName: "body_zone"
            x: 0
            y: 0
            width: body.clip_width
            height: body.clip_height
            enabled: !body.track_locked
            acceptedButtons: Qt.LeftButton
            preventStealing: true
            onPressed: (mouse) => {
                body.press_scroll_x = TimelineInteraction.scroll_x
                body.press_scroll_y = TimelineInteraction.scroll_y
                body.body_pressed(mouse)
            }
            onPositionChanged: (mouse) => body.body_moved(mouse)
            onReleased: body.body_released()
            onCanceled: if (body.is_dragged) body.clear_move()
        }

        Loader {
            objectName: "text_label"
            active: body.on_text_track
            sourceComponent: Item {
                x: 6
                y: body.clip_width > 40 ? 14 : 0
                width: Math.max(0, body.clip_width - 12)
                height: label.height
                opacity: body.dimmed ? 0.35 : 1.0
                Text {
                    id: label
                    objectName: "clip_text_label"
                    width: parent.width
                    height: Math.max(0, body.clip_height - (body.clip_width > 40 ? 14 : 0))
                    text: body.row.text ? String(body.row.text)
                                        : (body.row.name !== undefined ? String(body.row.name) : "")
                    color: WidgetPalette.foreground
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    wrapMode: Text.NoWrap
                }
            }
        }
        Loader {
            objectName: "badge_row"
            active: body.shows_badges
            sourceComponent: ClipBadgeRow { host: body }
        }
        // This region clips to a rectangle: outside the body's rounded
        // outline the corners show the lane, so the tiles, fills, curves
        // and band below keep to the body's shape.
        CornerMask {
            objectName: "body_corners"
            width: body.clip_width
            height: body.clip_height
            radius: body.radius
            color: body.backdrop
        }

        MouseArea {
            id: left_trim_zone
            objectName: "left_trim_zone"
            x: 0
            y: 0
            width: body.trim_zone_width
            height: body.clip_height
            enabled: !body.track_locked
            hoverEnabled: true
            preventStealing: true
            cursorShape: Qt.SizeHorCursor
            onPressed: (mouse) => body.begin_trim(true, left_trim_zone, mouse)
            onPositionChanged: (mouse) => { if (pressed) body.trim_moved(left_trim_zone, mouse) }
            onReleased: body.end_trim(true)
            onCanceled: body.end_trim(false)
        }
        MouseArea {
            id: right_trim_zone
            objectName: "right_trim_zone"
            x: body.right_trim_x
            y: 0
            width: body.trim_zone_width
            height: body.clip_height
            enabled: !body.track_locked
            hoverEnabled: true
            preventStealing: true
            cursorShape: Qt.SizeHorCursor
            onPressed: (mouse) => body.begin_trim(false, right_trim_zone, mouse)
            onPositionChanged: (mouse) => { if (pressed) body.trim_moved(right_trim_zone, mouse) }
            onReleased: body.end_trim(true)
            onCanceled: body.end_trim(false)
        }

        // Everything up here needs a selected, hovered or keyframe-dragged
        // clip: one loader for all of it keeps the others free of it.
        Loader {
            objectName: "top_layers"
            active: body.selected || body.keyframe_drag_tick >= 0
                    || left_trim_zone.containsMouse || right_trim_zone.containsMouse
            sourceComponent: Item {
                width: body.clip_width
                height: body.clip_height
                // Trim grips: a short bar 2 px inside an edge, half the
                // clip's height and centred, while the clip is selected or
                // the edge is hovered. They keep their colour when dimmed.
                Loader {
                    objectName: "left_grip"
                    active: body.selected || left_trim_zone.containsMouse
                    sourceComponent: Rectangle {
                        objectName: "trim_grip"
                        x: 2
                        y: (body.clip_height - height) / 2
                        width: 2
                        height: body.clip_height * 0.5
                        radius: 1
                        color: Theme.palette.text_primary
                    }
                }
                Loader {
                    objectName: "right_grip"
                    active: body.selected || right_trim_zone.containsMouse
                    sourceComponent: Rectangle {
                        objectName: "trim_grip"
                        x: body.clip_width - 4
                        y: (body.clip_height - height) / 2
                        width: 2
                        height: body.clip_height * 0.5
                        radius: 1
                        color: Theme.palette.text_primary
                    }
                }
                Loader {
                    objectName: "fade_handles"
                    active: body.shows_audio_overlays && body.selected && !body.dimmed
                    sourceComponent: ClipFadeHandles { host: body }
                }
                Loader {
                    objectName: "selection_outline"
                    active: body.selected
                    sourceComponent: Rectangle {
                        readonly property color ink: Theme.palette.text_primary
                        width: body.clip_width
                        height: body.clip_height
                        color: "transparent"
                        radius: body.radius
                        border.width: 1
                        // Dimmed: the text colour with its alpha set (not
                        // multiplied) to 0.35.
                        border.color: body.dimmed ? Qt.rgba(ink.r, ink.g, ink.b, 0.35) : ink
                    }
                }
                Loader {
                    objectName: "keyframe_layer"
                    active: body.selected && !body.dimmed
                    sourceComponent: ClipKeyframeLayer { host: body }
                }
                Loader {
                    objectName: "keyframe_drop_marker"
                    active: body.keyframe_drag_tick >= 0
                    sourceComponent: Item {
                        x: (body.keyframe_drag_target - body.base_start) * body.px_per_tick - 4.5
                        y: (body.clip_height - 9) / 2
                        width: 9
                        height: 9
                        ClipDiamond {
                            anchors.fill: parent
                            stroke: "#FFFFFFFF"
                        }
                    }
                }
            }
        }
    }
}
