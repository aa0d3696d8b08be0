import QtQuick
import Vantrel

// The sound of one clip: volume (constant, or keyed at the playhead), fade in
// and out, noise reduction, ducking under voice and beat detection. Every
// value is bound to the clip record, and each edit is one ClipInspector
// callback whose result comes back as the next record; until it has, the
// section shows and edits from what it last sent (a fade changed right after
// a volume keeps that volume).
Item {
    id: section
    property var clip: ({})
    // The track that holds the clip now: the duck-under-voice row is offered
    // while another audio track is a voice track.
    property string track_id: ""

    readonly property string clip_id: section.id_of(clip)
    readonly property var volume_state: volume_at(clip)
    readonly property bool playhead_in_clip: section.contains_playhead(clip)
    readonly property int beat_count: section.count_of(clip ? clip.beat_ticks : undefined)
    readonly property string detect_label: beat_count > 0 ? "Re-detect beats" : "Detect beats"
    readonly property real fade_maximum: section.fade_maximum_of(clip)
    readonly property bool duck_offered: {
        Session.project  // the flags of the tracks live in the project record
        return ClipInspector.clip_beats(track_id)
    }
    // A keyed volume committed while the playhead is outside the clip has no
    // tick to land on; the hint says so until the playhead or the clip moves on.
    property bool volume_refused: false
    // The clip an edit began on: a value typed for one clip never lands on
    // another that got selected meanwhile.
    property var edit_clip: null

    implicitHeight: rows.implicitHeight
    height: implicitHeight

    LastSent { id: last_sent; clip: section.clip; kind: "audio" }

    function id_of(c) { return c && c.id !== undefined ? String(c.id) : "" }
    function count_of(list) {
        if (!list) return 0
        if (list.count !== undefined) return Number(list.count)
        return list.length !== undefined ? Number(list.length) : 0
    }
    function contains_playhead(c) {
        const start = Number(c && c.start) || 0
        const duration = Number(c && c.duration) || 0
        const p = TimelineState.playhead
        return p >= start && start + duration > p
    }
    // The clip's length in seconds, at most 10; 0 without a usable rate.
    function fade_maximum_of(c) {
        const num = Number(c && c.start_rate_num) || 0
        const den = Number(c && c.start_rate_den) || 0
        if (num <= 0) return 0
        const seconds = (Number(c.duration) || 0) * den / num
        return Math.max(0, Math.min(Math.fround(seconds), 10))
    }
    // A fade as its box shows it, to a tenth of a second. The clip keeps
    // fades in whole frames, and a step of a tenth from the frame it keeps
    // would not always reach the next tenth (at 24 frames a second, 11
    // frames show as 0.5 and 13 as 0.5 again): the box steps from what it
    // shows, and the frame kept for that shows as it.
    function shown_fade(seconds) { return Number(ClipInspector.format_number(Number(seconds) || 0, 1)) || 0 }
    // Clip record `c` with the fades the section last sent for it.
    function with_sent(c) {
        const kept = last_sent.of(id_of(c))
        if (kept === null || kept.fade_in === undefined) return c
        return Object.assign({}, c, { fade_in: kept.fade_in, fade_out: kept.fade_out })
    }
    // The volume at the playhead, or what was last sent there (unkeyed, or
    // the keyframe at the playhead).
    function volume_at(c) {
        const state = ClipInspector.param_value_at(c, TimelineState.playhead)
        const kept = last_sent.of(id_of(c))
        if (kept === null) return state
        if (!state.has_keyframes && kept.volume !== undefined) return Object.assign({}, state, { value: kept.volume })
        if (kept.key_tick === TimelineState.playhead) return Object.assign({}, state, { value: kept.key_value })
        return state
    }
    function keep(c, values) {
        const id = id_of(c)
        if (id !== clip_id) return
        last_sent.record(id, Object.assign({}, last_sent.of(id) || ({}), values))
    }
    // What a volume commit of `gain` sends, as `commit_volume` decides.
    function keep_volume(c, state, gain) {
        if (!state.has_keyframes)
            keep(c, { volume: gain, fade_in: Number(c.fade_in) || 0, fade_out: Number(c.fade_out) || 0 })
        else if (contains_playhead(c))
            keep(c, { key_tick: TimelineState.playhead, key_value: gain })
    }
    function begin_edit() { edit_clip = clip }
    // The clip an edit goes to, as it stands now: the one shown when the edit
    // began on it (a new version may have come since, an undo of a fade say,
    // and the values sent beside the edited one must not undo it), else the
    // version the edit began on.
    function take_edit_clip() {
        const c = edit_clip !== null && id_of(edit_clip) !== clip_id ? edit_clip : clip
        edit_clip = null
        return with_sent(c)
    }

    // A volume or a fade is built once the values typed in the inspector
    // have gone out: the other values it sends are the ones typed.
    function commit_volume(percent) { last_sent.after_typed(() => send_volume(percent)) }
    function commit_fade(fade_in, seconds) { last_sent.after_typed(() => send_fade(fade_in, seconds)) }
    function send_volume(percent) {
        const c = take_edit_clip()
        if (!isFinite(percent)) return
        const v = Math.max(0, Math.min(200, percent))
        const state = volume_at(c)
        if (Math.abs(v - Math.fround(state.value * 100)) < 1e-4) return  // nothing changed
        const gain = Math.fround(v / 100)

        if (!state.has_keyframes) {
            ClipInspector.set_clip_audio(id_of(c), gain, Number(c.fade_in) || 0, Number(c.fade_out) || 0)
        } else if (contains_playhead(c)) {
            // A keyframe at the playhead keeps its easing; a new one is linear.
            const easing = state.at_tick ? Number(state.easing) || Kinds.Linear : Kinds.Linear
            ClipInspector.set_param_keyframe(id_of(c), "volume", TimelineState.playhead, gain, 0, easing)
        } else {
            volume_refused = true
            return
        }
        // Kept once sent: it stands until a version holds that command.
        keep_volume(c, state, gain)
    }
    function toggle_volume_keyframe() {
        const state = volume_state
        if (state.at_tick) {
            ClipInspector.remove_param_keyframe(clip_id, "volume", TimelineState.playhead)
            return
        }
        // A volume typed and not sent yet is the new keyframe's value: sent
        // after the keyframe as a constant volume, it would replace it.
        const typed = volume_row.take_typed()
        edit_clip = null
        const gain = typed !== undefined ? Math.fround(typed / 100) : state.value
        ClipInspector.set_param_keyframe(clip_id, "volume", TimelineState.playhead, gain, 0, Kinds.Linear)
        keep(clip, { key_tick: TimelineState.playhead, key_value: gain })
    }
    function pick_volume_easing(code) {
        const typed = volume_row.take_typed()
        edit_clip = null
        const gain = typed !== undefined ? Math.fround(typed / 100) : volume_state.value
        ClipInspector.set_param_keyframe(clip_id, "volume", TimelineState.playhead, gain, 0, code)
        keep(clip, { key_tick: TimelineState.playhead, key_value: gain })
    }
    // Fades are seconds, limited to the clip's length (and 10 s); the other
    // fade goes along unchanged, the volume is not touched.
    function send_fade(fade_in, seconds) {
        const c = take_edit_clip()
        if (!isFinite(seconds)) return
        const v = Math.max(0, Math.min(fade_maximum_of(c), seconds))
        const old_in = Number(c.fade_in) || 0
        const old_out = Number(c.fade_out) || 0
        if (Math.abs(v - (fade_in ? old_in : old_out)) < 1e-6) return
        if (fade_in) ClipInspector.set_clip_fades(id_of(c), v, old_out)
        else ClipInspector.set_clip_fades(id_of(c), old_in, v)
        keep(c, { fade_in: fade_in ? v : old_in, fade_out: fade_in ? old_out : v })
    }
    function toggle_denoise() {
        ClipInspector.set_denoise(clip_id, !(clip && clip.denoise))
        AppState.request_focus()
    }
    function detect_beats() { ClipInspector.detect_beats(clip_id) }

    onClip_idChanged: volume_refused = false
    Connections {
        target: TimelineState
        function onPlayheadChanged() { section.volume_refused = false }
    }

    Column {
        id: rows
        width: section.width
        spacing: Theme.palette.spacing_large

        // The header names the section; neither text reacts to the pointer.
        Item {
            objectName: "audio_header"
            width: rows.width
            height: 24
            MouseArea {
                objectName: "audio_title_area"
                enabled: false
                width: Math.max(0, parent.width - reset_area.width - Theme.palette.spacing_small)
                height: 24
                Label {
                    objectName: "audio_title"
                    height: 24
                    text: "Audio ^"
                    color: Theme.palette.text_primary
                    text_style: Theme.palette.text_strong
                    verticalAlignment: Text.AlignVCenter
                }
            }
            MouseArea {
                id: reset_area
                objectName: "audio_reset_area"
                enabled: false
                x: parent.width - width
                width: reset_text.implicitWidth + Theme.palette.spacing_small
                height: 24
                Label {
                    id: reset_text
                    objectName: "audio_reset"
                    width: reset_area.width
                    y: (24 - height) / 2
                    text: "reset"
                    color: Theme.palette.text_muted
                    text_style: Theme.palette.text_small
                }
            }
        }

        ValueSlider {
            id: volume_row
            objectName: "volume_slider"
            width: rows.width
            label: "Volume"
            unit: "%"
            minimum: 0
            maximum: 200
            step: 1
            decimals: 0
            default_value: 100
            animatable: true
            value: Math.fround(Number(section.volume_state.value) * 100)
            keyframe_state: section.volume_state
            can_keyframe: section.playhead_in_clip
            onEdit_began: section.begin_edit()
            onCommitted: (number) => section.commit_volume(number)
            onToggle_keyframe: section.toggle_volume_keyframe()
            onEasing_picked: (index) => section.pick_volume_easing(index)
        }
        ValueSlider {
            objectName: "fade_in_slider"
            width: rows.width
            label: "Fade in"
            unit: "s"
            minimum: 0
            maximum: section.fade_maximum
            step: 0.1
            decimals: 1
            default_value: 0
            value: section.shown_fade(section.with_sent(section.clip).fade_in)
            onEdit_began: section.begin_edit()
            onCommitted: (number) => section.commit_fade(true, number)
        }
        ValueSlider {
            objectName: "fade_out_slider"
            width: rows.width
            label: "Fade out"
            unit: "s"
            minimum: 0
            maximum: section.fade_maximum
            step: 0.1
            decimals: 1
            default_value: 0
            value: section.shown_fade(section.with_sent(section.clip).fade_out)
            onEdit_began: section.begin_edit()
            onCommitted: (number) => section.commit_fade(false, number)
        }

        // Noise reduction: only the box toggles; its caption does not react.
        Row {
            objectName: "reduce_noise_row"
            width: rows.width
            height: 28
            spacing: Theme.palette.spacing_medium
            Label {
                objectName: "reduce_noise_caption"
                width: 96
                height: 28
                text: "Reduce noise"
                color: Theme.palette.text_secondary
                text_style: Theme.palette.text_label
                verticalAlignment: Text.AlignVCenter
            }
            Item {
                width: 14
                height: 28
                Rectangle {
                    objectName: "reduce_noise_box"
                    y: 7
                    width: 14
                    height: 14
                    radius: 3
                    border.width: 1
                    readonly property bool on: !!(section.clip && section.clip.denoise)
                    color: on ? Theme.palette.highlight : "#14ffffff"
                    border.color: on ? Theme.palette.highlight : "#2fffffff"
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: "Reduce noise"
                    Accessible.checked: on
                    MouseArea {
                        objectName: "reduce_noise_touch"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: section.toggle_denoise()
                    }
                }
            }
        }

        Loader {
            objectName: "DuckUnderVoiceRow"
            width: rows.width
            height: active ? 26 : 0
            active: section.duck_offered
            visible: active
            sourceComponent: Item {
                height: 26
                AudioSectionButton {
                    objectName: "duck_button"
                    text: "Duck under voice"
                    onClicked: ClipInspector.duck_under_voice(section.clip_id)
                }
            }
        }

        Row {
            objectName: "beats_row"
            width: rows.width
            height: 26
            spacing: Theme.palette.spacing_small
            AudioSectionButton {
                objectName: "detect_button"
                text: section.detect_label
                onClicked: section.detect_beats()
            }
            Loader {
                objectName: "BeatsClearRow"
                active: section.beat_count > 0
                visible: active
                sourceComponent: AudioSectionButton {
                    objectName: "clear_beats_button"
                    text: "Clear"
                    onClicked: ClipInspector.clear_beats(section.clip_id)
                }
            }
            Loader {
                objectName: "BeatCountRow"
                active: section.beat_count > 0
                visible: active
                sourceComponent: Label {
                    objectName: "beat_count"
                    height: 26
                    text: section.beat_count + " beats"
                    color: Theme.palette.text_muted
                    font.pixelSize: Theme.palette.text_label.size
                    font.weight: Font.Normal
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        Loader {
            objectName: "VolumeRefusedHint"
            width: rows.width
            active: section.volume_refused
            visible: active
            sourceComponent: Label {
                objectName: "volume_refused_hint"
                width: rows.width
                text: "The volume is keyed: move the playhead into the clip to change it"
                color: Theme.palette.text_secondary
                text_style: Theme.palette.text_small
                wrapMode: Text.WordWrap
            }
        }
    }
}
