import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The audio-clip inspector and its audio section: what they show of a clip
// record, and the one callback each control sends. The volume at the playhead
// and the duck check are answered by the program's own handlers.
TestCase {
    id: test
    name: "AudioInspector"
    when: windowShown
    visible: true
    width: 400
    height: 700

    function init() {
        Probe.fresh_globals()
        AudioProbe.reset()
    }

    // A media clip of 150 ticks at 30/1 (5 s) starting at tick 100.
    function clip_row(extra) {
        const r = { id: "7", media_id: "3", start: 100, duration: 150, start_rate_num: 30, start_rate_den: 1,
                    fade_in: 0.5, fade_out: 0.8, denoise: false, volume: 1, volume_keyframes: [],
                    beat_ticks: [] }
        for (const k in extra) r[k] = extra[k]
        return r
    }
    function keyed_clip() {
        return clip_row({ volume_keyframes: [{ tick: 100, value: 0.5, easing: 0 },
                                             { tick: 200, value: 1.5, easing: 2 }] })
    }

    Component {
        id: section_component
        AudioSection { width: 300 }
    }
    function make_section(clip, track_id) {
        const s = createTemporaryObject(section_component, test, { clip: clip, track_id: track_id || "" })
        verify(s)
        return s
    }
    function slider(section, name) { return findChild(section, name + "_slider") }
    function loader_item(root, name) {
        const l = findChild(root, name)
        return l && l.active ? l.item : null
    }

    // ---------------------------------------------------------------- what it shows

    function test_rows_and_their_heights() {
        const s = make_section(clip_row())
        compare(findChild(s, "audio_title").text, "Audio ^")
        compare(findChild(s, "audio_reset").text, "reset")
        compare(slider(s, "volume").label, "Volume")
        compare(slider(s, "fade_in").label, "Fade in")
        compare(slider(s, "fade_out").label, "Fade out")
        compare(findChild(s, "reduce_noise_caption").text, "Reduce noise")
        compare(findChild(findChild(s, "detect_button"), "button_caption").text, "Detect beats")
        compare(loader_item(s, "BeatsClearRow"), null)
        compare(loader_item(s, "BeatCountRow"), null)
        compare(loader_item(s, "DuckUnderVoiceRow"), null)
        // 24 + 4 x 28 + 26 with 16 between the six rows.
        compare(s.height, 242)
        compare(findChild(s, "beats_row").y, 242 - 26)
        // The reset area is the text's width plus 8, at the right edge.
        const reset = findChild(s, "audio_reset_area")
        compare(reset.width, findChild(s, "audio_reset").implicitWidth + 8)
        compare(reset.x + reset.width, 300)
    }

    function test_slider_settings() {
        const s = make_section(clip_row({ volume: 0.37, fade_in: 1.5 }))
        const v = slider(s, "volume")
        compare([v.unit, v.minimum, v.maximum, v.step, v.decimals, v.default_value, v.animatable],
                ["%", 0, 200, 1, 0, 100, true])
        compare(v.value, Math.fround(0.37 * 100))
        const f = slider(s, "fade_in")
        compare([f.unit, f.minimum, f.step, f.decimals, f.default_value, f.animatable],
                ["s", 0, 0.1, 1, 0, false])
        compare(f.value, 1.5)
        compare(slider(s, "fade_out").value, Math.fround(0.8))
    }

    // The longest fade is the clip's length in seconds, at most 10.
    function test_fade_maximum_data() {
        return [
            { tag: "3.5035 s at 30000/1001", duration: 105, num: 30000, den: 1001, max: Math.fround(105 * 1001 / 30000) },
            { tag: "4 s", duration: 120, num: 30, den: 1, max: 4 },
            { tag: "12 s is capped", duration: 360, num: 30, den: 1, max: 10 },
            { tag: "no rate", duration: 360, num: 0, den: 1, max: 0 },
            { tag: "negative rate", duration: 360, num: -30, den: 1, max: 0 },
        ]
    }
    function test_fade_maximum(data) {
        const s = make_section(clip_row({ duration: data.duration, start_rate_num: data.num, start_rate_den: data.den }))
        compare(slider(s, "fade_in").maximum, data.max)
        compare(slider(s, "fade_out").maximum, data.max)
    }

    function test_playhead_in_clip_data() {
        return [
            { tag: "before", playhead: 99, inside: false },
            { tag: "first tick", playhead: 100, inside: true },
            { tag: "last tick", playhead: 249, inside: true },
            { tag: "one past the end", playhead: 250, inside: false },
        ]
    }
    function test_playhead_in_clip(data) {
        TimelineState.playhead = data.playhead
        const s = make_section(keyed_clip())
        compare(s.playhead_in_clip, data.inside)
        compare(slider(s, "volume").can_keyframe, data.inside)
    }

    // The volume follows the playhead across keyframes, with no edit.
    function test_keyed_volume_at_the_playhead_data() {
        return [
            { tag: "at the first key", playhead: 100, value: 50, at: true, prev: -1, next: 200 },
            { tag: "half way", playhead: 150, value: 100, at: false, prev: 100, next: 200 },
            { tag: "at the ease-out key", playhead: 200, value: 150, at: true, prev: 100, next: -1, easing: 2 },
            { tag: "before the clip", playhead: 20, value: 50, at: false, prev: -1, next: 100 },
        ]
    }
    function test_keyed_volume_at_the_playhead(data) {
        const s = make_section(keyed_clip())
        TimelineState.playhead = data.playhead
        const v = slider(s, "volume")
        fuzzyCompare(v.value, data.value, 1e-3)
        compare(v.keyframe_state.at_tick, data.at)
        compare(v.keyframe_state.has_keyframes, true)
        compare(Number(v.keyframe_state.prev_tick), data.prev)
        compare(Number(v.keyframe_state.next_tick), data.next)
        compare(Number(v.keyframe_state.easing), data.easing || 0)
    }

    function test_beat_rows_data() {
        return [
            { tag: "none", beats: [], label: "Detect beats", count: null },
            { tag: "one", beats: [120], label: "Re-detect beats", count: "1 beats" },
            { tag: "three", beats: [110, 150, 190], label: "Re-detect beats", count: "3 beats" },
            { tag: "a million", beats: { count: 1000000 }, label: "Re-detect beats", count: "1000000 beats" },
        ]
    }
    function test_beat_rows(data) {
        const s = make_section(clip_row({ beat_ticks: data.beats }))
        const detect = findChild(s, "detect_button")
        compare(findChild(detect, "button_caption").text, data.label)
        const clear = loader_item(s, "BeatsClearRow")
        const count = loader_item(s, "BeatCountRow")
        compare(count ? count.text : null, data.count)
        compare(clear !== null, data.count !== null)
        if (clear) {
            compare(findChild(clear, "button_caption").text, "Clear")
            // Detect button, then "Clear" 8 to its right, then the count 8 further.
            compare(findChild(s, "BeatsClearRow").x, detect.width + 8)
            compare(findChild(s, "BeatCountRow").x, detect.width + 8 + clear.width + 8)
            compare(clear.width, findChild(clear, "button_caption").implicitWidth + 32)
            compare(clear.height, 26)
        }
    }

    function test_detected_beats_appear_without_reopening() {
        const s = make_section(clip_row())
        compare(loader_item(s, "BeatCountRow"), null)
        const narrow = findChild(s, "detect_button").width
        s.clip = clip_row({ beat_ticks: [110, 130] })
        compare(loader_item(s, "BeatCountRow").text, "2 beats")
        verify(findChild(s, "detect_button").width > narrow)
        s.clip = clip_row()
        compare(loader_item(s, "BeatsClearRow"), null)
    }

    // A theme changes the buttons' corner radius and the texts' colours, never a size.
    function test_theme_changes_only_radius_and_colours_data() {
        return [
            { tag: "graphite", theme: 0, radius: 3 },
            { tag: "ember", theme: 1, radius: 4 },
            { tag: "dark blue", theme: 2, radius: 3 },
        ]
    }
    function test_theme_changes_only_radius_and_colours(data) {
        const s = make_section(clip_row({ beat_ticks: [120] }))
        const clear = loader_item(s, "BeatsClearRow")
        const sizes = [clear.width, clear.height, s.height]
        Theme.theme = data.theme
        compare(clear.radius, data.radius)
        compare(findChild(s, "detect_button").radius, data.radius)
        compare([clear.width, clear.height, s.height], sizes)
        compare(loader_item(s, "BeatCountRow").color, Theme.palette.text_muted)
        compare(findChild(s, "audio_reset").color, Theme.palette.text_muted)
        compare(findChild(s, "audio_title").color, Theme.palette.text_primary)
    }

    // ---------------------------------------------------------------- volume edits

    // A constant volume goes out as a gain with the clip's own fades; the
    // committed percent is held to the control's 0 to 200 %.
    function test_constant_volume_commit_data() {
        return [
            { tag: "37 %", percent: 37, sent: Math.fround(0.37) },
            { tag: "0 %", percent: 0, sent: 0 },
            { tag: "200 %", percent: 200, sent: 2 },
            { tag: "beyond the control", percent: 350, sent: 2 },
            { tag: "below the control", percent: -20, sent: 0 },
            { tag: "unchanged", percent: 100, sent: null },
            { tag: "not a number", percent: NaN, sent: null },
        ]
    }
    function test_constant_volume_commit(data) {
        const s = make_section(clip_row())
        slider(s, "volume").committed(data.percent)
        if (data.sent === null) {
            compare(AudioProbe.count("set_clip_audio"), 0)
        } else {
            const call = AudioProbe.last("set_clip_audio")
            compare(call[0], "7")
            fuzzyCompare(call[1], data.sent, 1e-7)
            compare(call[2], 0.5)
            compare(call[3], Math.fround(0.8))
        }
        compare(AudioProbe.count("set_param_keyframe"), 0)
    }

    function test_keyed_volume_commit_inside_the_clip() {
        TimelineState.playhead = 100
        const s = make_section(keyed_clip())
        slider(s, "volume").committed(80)
        compare(AudioProbe.last("set_param_keyframe"), ["7", "volume", 100, Math.fround(0.8), 0, 0])
        compare(AudioProbe.count("set_clip_audio"), 0)
    }

    // Typing or dragging a volume at a keyframe changes its value and keeps
    // its easing; a keyframe added between two is linear.
    function test_a_keyed_volume_keeps_its_easing_data() {
        return [
            { tag: "typed at an ease-out keyframe", playhead: 200, how: "type", easing: 2 },
            { tag: "dragged at an ease-out keyframe", playhead: 200, how: "drag", easing: 2 },
            { tag: "typed at a linear keyframe", playhead: 100, how: "type", easing: 0 },
            { tag: "typed between keyframes", playhead: 150, how: "type", easing: 0 },
        ]
    }
    function test_a_keyed_volume_keeps_its_easing(data) {
        TimelineState.playhead = data.playhead
        const s = make_section(keyed_clip())
        const v = slider(s, "volume")
        if (data.how === "type") {
            const input = findChild(v, "value_input")
            mouseClick(input)
            input.selectAll()
            for (const c of "60") keyClick(c)
            keyClick(Qt.Key_Return)
        } else {
            const track = findChild(v, "track_touch")
            const x = v.fill_width + 7
            mousePress(track, x, 14)
            mouseMove(track, x - 20, 14)
            mouseRelease(track, x - 20, 14)
        }
        compare(AudioProbe.count("set_param_keyframe"), 1)
        const call = AudioProbe.last("set_param_keyframe")
        compare(call.slice(0, 3), ["7", "volume", data.playhead])
        verify(call[3] < 1.5)
        compare(call[5], data.easing)
        compare(AudioProbe.count("set_clip_audio"), 0)
    }

    // A keyed volume has no tick to land on while the playhead is outside the
    // clip: nothing is sent, and the section says why until the playhead moves.
    function test_keyed_volume_commit_outside_the_clip_is_refused_visibly() {
        TimelineState.playhead = 250
        const s = make_section(keyed_clip())
        compare(loader_item(s, "VolumeRefusedHint"), null)
        const before = s.height
        slider(s, "volume").committed(80)
        compare(AudioProbe.count("set_param_keyframe"), 0)
        compare(AudioProbe.count("set_clip_audio"), 0)
        const hint = loader_item(s, "VolumeRefusedHint")
        verify(hint)
        verify(hint.text.length > 0)
        tryVerify(() => s.height > before)
        TimelineState.playhead = 120
        compare(loader_item(s, "VolumeRefusedHint"), null)
        tryCompare(s, "height", before)
    }

    function test_keyframe_toggle_and_easing_data() {
        return [
            { tag: "keyframe at the playhead is removed", clip: "keyed", playhead: 200, action: "toggle",
              name: "remove_param_keyframe", args: ["7", "volume", 200] },
            { tag: "one tick away adds a second one", clip: "keyed", playhead: 199, action: "toggle",
              name: "set_param_keyframe", args: ["7", "volume", 199, Math.fround(0.5 + 0.99), 0, 0] },
            { tag: "a constant volume gets its first keyframe", clip: "constant", playhead: 120, action: "toggle",
              name: "set_param_keyframe", args: ["7", "volume", 120, 1, 0, 0] },
            { tag: "outside the clip the nearest value is keyed", clip: "keyed", playhead: 300, action: "toggle",
              name: "set_param_keyframe", args: ["7", "volume", 300, 1.5, 0, 0] },
            { tag: "ease out without a keyframe there", clip: "keyed", playhead: 150, action: "easing", easing: 2,
              name: "set_param_keyframe", args: ["7", "volume", 150, 1, 0, 2] },
        ]
    }
    function test_keyframe_toggle_and_easing(data) {
        TimelineState.playhead = data.playhead
        const s = make_section(data.clip === "keyed" ? keyed_clip() : clip_row())
        const v = slider(s, "volume")
        if (data.action === "toggle") v.toggle_keyframe()
        else v.easing_picked(data.easing)
        const call = AudioProbe.last(data.name)
        compare(call.length, data.args.length)
        for (let i = 0; i < call.length; ++i) {
            if (typeof data.args[i] === "number") fuzzyCompare(call[i], data.args[i], 1e-5)
            else compare(call[i], data.args[i])
        }
    }

    // The keyframe button keys a volume typed and not sent yet: sent after the
    // keyframe as a constant volume, it would replace the keyframe.
    function test_keying_a_typed_volume() {
        TimelineState.playhead = 120
        const s = make_section(clip_row())
        const v = slider(s, "volume")
        const input = findChild(v, "value_input")
        mouseClick(input)
        input.selectAll()
        for (const c of "80") keyClick(c)
        mouseClick(findChild(v, "diamond_touch"))
        AppState.commit_typed_values()  // the window takes the keys back
        compare(AudioProbe.count("set_param_keyframe"), 1)
        const call = AudioProbe.last("set_param_keyframe")
        compare(call.slice(0, 3), ["7", "volume", 120])
        fuzzyCompare(call[3], 0.8, 1e-6)
        compare(AudioProbe.count("set_clip_audio"), 0)
    }

    // ---------------------------------------------------------------- fades, noise, beats, ducking

    function test_fade_commits_data() {
        return [
            { tag: "fade in keeps the fade out", which: "fade_in", value: 1.5, sent: [1.5, Math.fround(0.8)] },
            { tag: "fade out keeps the fade in", which: "fade_out", value: 2, sent: [0.5, 2] },
            { tag: "reset to no fade", which: "fade_in", value: 0, sent: [0, Math.fround(0.8)] },
            { tag: "held to the clip's length", which: "fade_out", value: 9, sent: [0.5, 5] },
            { tag: "unchanged", which: "fade_in", value: 0.5, sent: null },
            { tag: "not a number", which: "fade_out", value: NaN, sent: null },
        ]
    }
    function test_fade_commits(data) {
        const s = make_section(clip_row())
        slider(s, data.which).committed(data.value)
        if (data.sent === null) {
            compare(AudioProbe.count("set_clip_fades"), 0)
        } else {
            const call = AudioProbe.last("set_clip_fades")
            compare(call[0], "7")
            fuzzyCompare(call[1], data.sent[0], 1e-6)
            fuzzyCompare(call[2], data.sent[1], 1e-6)
        }
        compare(AudioProbe.count("set_clip_audio"), 0)
    }

    // A clip at 24 frames a second keeps its fades in whole frames: from 11
    // frames (shown 0.5 s), each Up in the fade box shows the next tenth once
    // the version of the frames kept for it comes in, and sends it.
    function test_fade_steps_show_every_tenth_of_a_clip_at_24_frames() {
        const at_24 = (fade) => clip_row({ start_rate_num: 24, duration: 240, fade_in: Math.fround(fade) })
        const s = make_section(at_24(11 / 24))
        const input = findChild(slider(s, "fade_in"), "value_input")
        compare(input.text, "0.5")
        input.forceActiveFocus()
        const shown = [], sent = []
        for (let i = 0; i < 12; ++i) {
            keyClick(Qt.Key_Up)
            const seconds = AudioProbe.last("set_clip_fades")[1]
            sent.push(Math.round(seconds * 10) / 10)
            s.clip = at_24(Math.round(seconds * 24) / 24)
            shown.push(input.text)
        }
        const tenths = ["0.6", "0.7", "0.8", "0.9", "1", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7"]
        compare(shown, tenths)
        compare(sent.map(String), tenths)
        compare(AudioProbe.count("set_clip_fades"), 12)
    }

    // Until the clip's next version, an edit carries what the section sent
    // before it: a fade, then a volume, keep the fade; the version then shows.
    function test_edits_before_the_version_keep_what_was_sent() {
        const s = make_section(clip_row())
        slider(s, "fade_in").committed(1.5)
        slider(s, "volume").committed(50)
        const call = AudioProbe.last("set_clip_audio")
        fuzzyCompare(call[1], 0.5, 1e-7)
        fuzzyCompare(call[2], 1.5, 1e-6)
        fuzzyCompare(call[3], Math.fround(0.8), 1e-6)
        compare(slider(s, "volume").value, 50)
        s.clip = clip_row()
        compare(slider(s, "volume").value, 100)
        compare(slider(s, "fade_in").value, 0.5)
    }

    // A commit goes to the clip the edit began on.
    function test_commit_goes_to_the_clip_the_edit_began_on() {
        const s = make_section(clip_row())
        const f = slider(s, "fade_in")
        f.edit_began()
        s.clip = clip_row({ id: "9", fade_out: 2 })
        f.committed(1)
        const call = AudioProbe.last("set_clip_fades")
        compare(call[0], "7")
        fuzzyCompare(call[2], 0.8, 1e-6)
    }

    // A value typed for the clip shown goes out with that clip's other values
    // as they stand when it is sent: a new version that arrived while the user
    // typed (an undo of a fade, say) is not undone by the typed value.
    function test_a_typed_value_goes_out_over_the_current_version_data() {
        return [
            { tag: "volume over an undone fade in", row: "volume", typed: "50", newer: { fade_in: 0 },
              call: "set_clip_audio", expected: ["7", 0.5, 0, 0.8] },
            { tag: "fade out over a newer fade in", row: "fade_out", typed: "1.5", newer: { fade_in: 1.25 },
              call: "set_clip_fades", expected: ["7", 1.25, 1.5] },
            { tag: "fade in over a newer fade out", row: "fade_in", typed: "1", newer: { fade_out: 0 },
              call: "set_clip_fades", expected: ["7", 1, 0] },
        ]
    }
    function test_a_typed_value_goes_out_over_the_current_version(data) {
        const s = make_section(clip_row({ fade_in: 2 }))
        const input = findChild(slider(s, data.row), "value_input")
        mouseClick(input)
        input.selectAll()
        for (const c of data.typed) keyClick(c)
        s.clip = clip_row(Object.assign({ fade_in: 2 }, data.newer))
        keyClick(Qt.Key_Return)
        compare(AudioProbe.count(data.call), 1)
        const call = AudioProbe.last(data.call)
        compare(call[0], data.expected[0])
        for (let i = 1; i < data.expected.length; ++i) fuzzyCompare(call[i], data.expected[i], 1e-6)
    }

    // A row reset by its name while a value typed in another row of the
    // sound record is not sent yet: the typed value goes out first and the
    // reset is built from what it sent, so the clip ends with both.
    function test_a_reset_keeps_a_value_typed_in_another_row_data() {
        return [
            { tag: "volume reset after a typed fade in", row: "fade_in", typed: "1", reset: "volume",
              call: "set_clip_audio", expected: ["7", 1, 1, 0.8] },
            { tag: "fade in reset after a typed fade out", row: "fade_out", typed: "2", reset: "fade_in",
              call: "set_clip_fades", expected: ["7", 0, 2] },
            { tag: "fade out reset after a typed fade in", row: "fade_in", typed: "1", reset: "fade_out",
              call: "set_clip_fades", expected: ["7", 1, 0] },
        ]
    }
    function test_a_reset_keeps_a_value_typed_in_another_row(data) {
        const s = make_section(clip_row({ volume: 0.5 }))
        const input = findChild(slider(s, data.row), "value_input")
        input.forceActiveFocus()
        input.selectAll()
        for (const c of data.typed) keyClick(c)
        mouseDoubleClickSequence(findChild(slider(s, data.reset), "name_area"))
        compare(AudioProbe.count("set_clip_audio") + AudioProbe.count("set_clip_fades"), 2)
        const call = AudioProbe.last(data.call)
        compare(call[0], data.expected[0])
        for (let i = 1; i < data.expected.length; ++i) fuzzyCompare(call[i], data.expected[i], 1e-6, String(i))
    }

    function test_reduce_noise_box() {
        const s = make_section(clip_row({ denoise: true }))
        const box = findChild(s, "reduce_noise_box")
        compare(box.color, Theme.palette.highlight)
        const before = AppState.interaction_counter
        mouseClick(findChild(s, "reduce_noise_caption"))
        compare(AudioProbe.count("set_denoise"), 0)
        mouseClick(box)
        mouseClick(box)
        // Both clicks read the same record: both ask for "off".
        compare(AudioProbe.calls("set_denoise"), [["7", false], ["7", false]])
        compare(AppState.interaction_counter, before + 2)
        s.clip = clip_row()
        compare(box.color, Qt.rgba(1, 1, 1, 0x14 / 255))
        compare(box.border.color, Qt.rgba(1, 1, 1, 0x2f / 255))
    }

    function test_header_does_nothing() {
        const s = make_section(clip_row())
        const before = AppState.interaction_counter
        mouseClick(findChild(s, "audio_title"))
        mouseClick(findChild(s, "audio_reset"))
        compare(AppState.interaction_counter, before)
    }

    function test_beat_buttons() {
        const s = make_section(clip_row({ beat_ticks: [120] }))
        mouseClick(findChild(s, "detect_button"))
        compare(AudioProbe.calls("detect_beats"), [["7"]])
        mouseClick(loader_item(s, "BeatsClearRow"))
        compare(AudioProbe.calls("clear_beats"), [["7"]])
    }

    function track(id, kind, duck) { return { id: id, kind: kind, duck_source: duck, clips: [] } }

    // The row is offered while another audio track is a voice track; the
    // comparison is with the inspected clip's own track.
    function test_duck_row_data() {
        return [
            { tag: "no voice track", tracks: [track("1", 1, false), track("2", 1, false)], own: "1", shown: false },
            { tag: "only a video track is marked", tracks: [track("1", 1, false), track("2", 0, true)], own: "1", shown: false },
            { tag: "the voice track is the clip's own", tracks: [track("1", 1, true)], own: "1", shown: false },
            { tag: "another audio voice track", tracks: [track("1", 1, true), track("2", 1, true)], own: "1", shown: true },
            { tag: "ids compare whole", tracks: [track("12", 1, true)], own: "1", shown: true },
        ]
    }
    function test_duck_row(data) {
        Probe.apply_project({ timeline: { tracks: data.tracks } })
        // The selection names a stale track; the section compares its own.
        TimelineState.selected_track = "99"
        const s = make_section(clip_row(), data.own)
        const row = loader_item(s, "DuckUnderVoiceRow")
        compare(row !== null, data.shown)
        compare(s.height, data.shown ? 242 + 26 + 16 : 242)
        if (row) {
            const button = findChild(row, "duck_button")
            compare(findChild(button, "button_caption").text, "Duck under voice")
            compare(button.width, findChild(button, "button_caption").implicitWidth + 32)
            mouseClick(button)
            compare(AudioProbe.calls("duck_under_voice"), [["7"]])
        }
    }

    function test_marking_a_voice_track_shows_the_row() {
        Probe.apply_project({ timeline: { tracks: [track("1", 1, false), track("2", 1, false)] } })
        const s = make_section(clip_row(), "1")
        compare(loader_item(s, "DuckUnderVoiceRow"), null)
        Probe.apply_project({ timeline: { tracks: [track("1", 1, false), track("2", 1, true)] } })
        verify(loader_item(s, "DuckUnderVoiceRow"))
        Probe.apply_project({ timeline: { tracks: [track("1", 1, false), track("2", 1, false)] } })
        compare(loader_item(s, "DuckUnderVoiceRow"), null)
    }

    // ---------------------------------------------------------------- the pane

    Component {
        id: pane_component
        AudioClipProperties { width: 300; height: 600 }
    }

    function test_pane_with_media() {
        const p = createTemporaryObject(pane_component, test, { clip: clip_row() })
        compare(p.column_width, 290)
        compare(p.column_x, 5)
        const host = findChild(p, "AudioSectionHost")
        verify(host.active)
        compare(host.item.width, 258)
        compare(host.mapToItem(p, 0, 0).x, 21)
        compare(host.mapToItem(p, 0, 0).y, 50 + 16)
        const divider = findChild(p, "AudioInspectorDivider")
        verify(divider.active)
        compare(divider.item.height, 1)
        compare(divider.mapToItem(p, 0, 0).y, 50 + 16 + 242 + 16)
        // The speed and speed-ramp sections follow the divider.
        const speed = findChild(p, "AudioSpeedSectionHost")
        const ramp = findChild(p, "AudioSpeedRampHost")
        verify(speed.active && speed.item)
        verify(ramp.active && ramp.item)
        compare(speed.mapToItem(p, 0, 0).x, 21)
        compare(speed.mapToItem(p, 0, 0).y, 50 + 16 + 242 + 16 + 1 + 16)
        compare(ramp.mapToItem(p, 0, 0).y, speed.mapToItem(p, 0, 0).y + speed.height + 16)
        verify(speed.height > 0)
        compare(p.content_height, 16 + 242 + 16 + 1 + 16 + speed.height + 16 + ramp.height + 16)
        compare(findChild(p, "audio_inspector_frame").tab_labels, ["Audio", "Speech to text"])
    }

    function test_pane_without_media() {
        const p = createTemporaryObject(pane_component, test, { clip: clip_row({ media_id: "" }) })
        verify(!findChild(p, "AudioSectionHost").active)
        verify(!findChild(p, "AudioInspectorDivider").active)
        verify(!findChild(p, "AudioSpeedSectionHost").active)
        verify(!findChild(p, "AudioSpeedRampHost").active)
        compare(p.content_height, 32)
        const before = AppState.interaction_counter
        mouseClick(findChild(p, "audio_inspector_background"))
        compare(AppState.interaction_counter, before + 1)
    }

    // The body's bar: 10 wide on the right edge of a pane too short for its
    // column; a press low on the track scrolls the column to its end; the
    // column growing shows the bar again after it faded.
    function test_pane_scroll_bar() {
        const p = createTemporaryObject(pane_component, test, { clip: clip_row(), height: 300 })
        const body = p.scroll_view
        const bar = body.vertical_bar
        tryVerify(() => bar.visible)
        compare(bar.x, 300 - 10)
        compare(bar.width, 10)
        compare(bar.height, body.height)
        verify(!body.horizontal_bar.visible)
        // A pointer comes onto the bar before it presses there.
        mouseMove(bar, 5, bar.height - 2)
        mousePress(bar, 5, bar.height - 2)
        compare(body.viewport_y, p.content_height - body.height)
        mouseRelease(bar, 5, bar.height - 2)
        mouseMove(test, 350, 10)
        tryCompare(bar, "opacity", 0, 3000)
        // The column growing shows the bar without any scroll: a clip without
        // media has no sections, then the clip gains its media.
        p.clip = clip_row({ media_id: "" })
        tryVerify(() => !bar.visible)
        tryCompare(bar, "recently_scrolled", false, 3000)
        p.clip = clip_row()
        tryVerify(() => bar.visible)
        verify(bar.recently_scrolled)
        tryCompare(bar, "opacity", 1)
    }

    // Selecting another audio clip keeps the section and shows the new values.
    function test_pane_follows_the_selected_clip() {
        const p = createTemporaryObject(pane_component, test, { clip: clip_row() })
        const section = findChild(p, "AudioSectionHost").item
        p.clip = clip_row({ id: "8", fade_in: 2 })
        compare(findChild(p, "AudioSectionHost").item, section)
        compare(slider(section, "fade_in").value, 2)
    }

    // The panel finds the clip by its id and hands the pane the track the
    // clip is on now, whatever track the selection still names.
    function test_panel_passes_the_clips_track() {
        Probe.apply_project({ timeline: { tracks: [
            { id: "1", kind: 1, duck_source: true, clips: [] },
            { id: "4", kind: 1, duck_source: false, clips: [clip_row()] } ] } })
        AudioProbe.reset()  // the lookup answers from the project
        TimelineState.selected_track = "1"
        TimelineState.selected_clip = "7"
        const panel = createTemporaryQmlObject(
            "import QtQuick; import Vantrel; PropertiesPanel { width: 320; height: 600 }", test)
        const pane = findChild(panel, "AudioInspectorHost").item
        verify(pane)
        compare(pane.track_id, "4")
        compare(pane.clip.id, "7")
        // Track 1 is another voice track, so the row is offered.
        verify(loader_item(findChild(pane, "AudioSectionHost").item, "DuckUnderVoiceRow"))
    }
}
