import QtQuick
import QtTest
import Vantrel
import VantrelTest

// A busy timeline drawn for real: video clips with filmstrips and a waveform
// band, a text clip, audio clips with waveforms, a fade and a muted badge.
// The picture is checked where things must be: tile colours inside the clips,
// the band along the bottom of a video clip with sound, names and badges at
// the clips' top edges, the text label in the middle of its clip, the lane
// colour between clips. The grab is saved beside the test binary.
TestCase {
    id: test
    name: "ClipsShot"
    when: windowShown
    width: 1000
    height: 300
    visible: true

    readonly property color film: "#FFD94A4A"
    readonly property color wave: "#FF3FCF6A"

    function clip_row(id, start, duration, extra) {
        const r = { id: id, name: "Clip " + id, start: start, base_start: start, duration: duration,
                    duration_rate_num: 25, duration_rate_den: 1, media_id: "7", has_audio: false,
                    volume: 1, volume_keyframed: false, fade_in: 0, fade_out: 0, speed: 1,
                    speed_text: "", duration_text: (duration / 25) + "s", kind: "", text: "",
                    source_start_seconds: 0 }
        for (const k in extra) r[k] = extra[k]
        return r
    }
    function track(id, kind, color, clips) {
        return { id: id, name: "Track " + id, kind: kind, color: color, enabled: true, locked: false,
                 muted: false, duck_source: false, clips: clips, transitions: [] }
    }

    Component {
        id: host_component
        Rectangle {
            id: host
            width: 1000
            height: 300
            color: "#FF000000"
            readonly property real row_pitch: 68
            readonly property real header_width: 100
            readonly property real lanes_content_width: 1000
            readonly property var tracks: Session.project.timeline.tracks
            Repeater { model: host.tracks; delegate: TrackLaneRow { panel: host } }
        }
    }

    // Lanes with their transitions over them, as the panel lays them.
    Component {
        id: transitions_host_component
        Rectangle {
            id: host
            width: 1000
            height: 300
            color: "#FF000000"
            readonly property real row_pitch: 68
            readonly property real header_width: 100
            readonly property real lanes_content_width: 1000
            readonly property real cull_left: 0
            readonly property real cull_right: 1000
            readonly property var tracks: Session.project.timeline.tracks
            Repeater { model: host.tracks; delegate: TrackLaneRow { panel: host } }
            Repeater { model: host.tracks; delegate: TrackTransitionsRow { panel: host } }
        }
    }

    function items_of(root, name) {
        const out = []
        const walk = (item) => {
            for (let i = 0; i < item.children.length; ++i) {
                const k = item.children[i]
                if (k.objectName === name) out.push(k)
                walk(k)
            }
        }
        walk(root)
        return out
    }

    function test_busy_timeline() {
        Probe.fresh_globals()
        ClipProbe.reset()
        TimelineState.zoom = 2.0
        TimelineInteraction.lanes_width = 1000
        ClipProbe.tile_image = ClipProbe.picture("film", String(film), 64, 55)
        ClipProbe.waveform_image = ClipProbe.picture("wave", String(wave), 128, 55)
        Probe.apply_project({
            media: [{ id: "7", name: "a.mp4", path: "/a.mp4", missing: false }],
            timeline: { rate_num: 25, rate_den: 1, tracks: [
                track("v", 0, "#FF4A6FA5", [clip_row("v1", 0, 100, { has_audio: true, speed_text: "2x" }),
                                            clip_row("v2", 120, 150, {})]),
                track("x", 2, "#FF5E8B7E", [clip_row("t1", 50, 150, { media_id: "", kind: "text",
                                                                      text: "Opening title" })]),
                track("a", 1, "#FFC99846", [clip_row("a1", 0, 200, { has_audio: true, fade_in: 2 }),
                                            clip_row("a2", 220, 100, { has_audio: true, volume: 0 })]),
            ] } })
        const host = createTemporaryObject(host_component, test)
        verify(host)
        // The clip items themselves (the lanes' painting of plain clips is
        // compared with them below).
        for (const lane of items_of(host, "track_lane")) findChild(lane, "clip_window").paint_plain = false
        wait(0)
        waitForRendering(host)
        const shot = grabImage(host)
        shot.save("clips_shot.png")

        const near = (c, want, tag) => {
            verify(Math.abs(c.r - want.r) < 0.08 && Math.abs(c.g - want.g) < 0.08
                   && Math.abs(c.b - want.b) < 0.08, tag + ": " + c + " vs " + want)
        }
        // Lane 0 (y 68..128): clip v1 at x 0..200, clip v2 at 240..540.
        near(shot.pixel(100, 68 + 25), film, "filmstrip inside v1")
        near(shot.pixel(400, 68 + 25), film, "filmstrip inside v2")
        // v1's media has sound: its bottom band shows the waveform over the film.
        const band = shot.pixel(100, 68 + 2.5 + 50)
        verify(band.g > band.r, "waveform band at the bottom of v1: " + band)
        near(shot.pixel(400, 68 + 2.5 + 50), film, "no band on v2 (no sound)")
        // Between clips the lane's own colour shows.
        near(shot.pixel(220, 68 + 30), Theme.palette.control, "lane between v1 and v2")
        // Lane 2 (y 204..264): audio clips show the waveform over their body.
        near(shot.pixel(300, 204 + 40), wave, "waveform inside a1")
        near(shot.pixel(560, 204 + 40), wave, "waveform inside a2")

        const clips = items_of(host, "timeline_clip")
        compare(clips.length, 5)
        const by_id = {}
        for (const c of clips) by_id[c.clip_id] = c
        // Names at the top-left of each clip, durations at the right.
        const name = findChild(by_id.v2, "clip_name")
        const at = name.mapToItem(host, 0, 0)
        compare(name.text, "Clip v2")
        compare(at.x, 240 + 4)
        compare(at.y, 68 + 2.5)
        const duration = findChild(by_id.v2, "duration_label")
        compare(duration.text, "6s")
        const d_at = duration.mapToItem(host, duration.width, 0)
        fuzzyCompare(d_at.x, 240 + 300 - 4, 0.5)
        // Badges: speed on v1, fade on a1, muted on a2.
        verify(findChild(by_id.v1, "speed_badge").active)
        compare(findChild(findChild(by_id.v1, "speed_badge"), "badge_label").text, "2x")
        verify(findChild(by_id.a1, "fade_badge").active)
        verify(findChild(by_id.a2, "muted_badge").active)
        verify(findChild(by_id.a1, "fade_in_curve").active)
        // The text clip's label sits in the middle of its clip, below the band.
        const label = findChild(by_id.t1, "clip_text_label")
        compare(label.text, "Opening title")
        const l_at = label.mapToItem(host, label.width / 2, label.height / 2)
        fuzzyCompare(l_at.x, 100 + 150, 1)
        fuzzyCompare(l_at.y, 136 + 2.5 + 14 + (55 - 14) / 2, 1)
        // The band's dark strip is drawn over the top of the film.
        const top = shot.pixel(150, 68 + 2.5 + 7)
        verify(top.r < film.r - 0.1, "badge band darkens the film: " + top)
    }

    // What a clip holds is cut to its body's rounded outline, by the clip
    // item and by the lane's painting alike: the filmstrip and its name band
    // at the top corners, the sound band at the bottom ones, a sound clip's
    // waveform at all four, and a clip far wider than the view keeps its
    // rounded ends too.
    function test_clip_content_is_cut_to_the_rounded_body_data() {
        return [{ tag: "painted", painted: true }, { tag: "items", painted: false }]
    }
    function test_clip_content_is_cut_to_the_rounded_body(data) {
        Probe.fresh_globals()
        ClipProbe.reset()
        TimelineState.zoom = 2.0
        TimelineInteraction.lanes_width = 1000
        ClipProbe.tile_image = ClipProbe.picture("film", String(film), 64, 55)
        ClipProbe.waveform_image = ClipProbe.picture("wave", String(wave), 128, 55)
        Probe.apply_project({
            media: [{ id: "7", name: "a.mp4", path: "/a.mp4", missing: false }],
            timeline: { rate_num: 25, rate_den: 1, tracks: [
                // v1 from x 100 to 300; w1 from x 500, 5,000 px long.
                track("v", 0, "#FF4A6FA5", [clip_row("v1", 50, 100, { has_audio: true }),
                                            clip_row("w1", 250, 2500, {})]),
                // a1 from x 100 to 300.
                track("a", 1, "#FFC99846", [clip_row("a1", 50, 100, { has_audio: true })]),
            ] } })
        const host = createTemporaryObject(host_component, test)
        verify(host)
        const lanes = items_of(host, "track_lane")
        for (const lane of lanes) findChild(lane, "clip_window").paint_plain = data.painted
        wait(0)
        waitForRendering(host)
        let bodies = 0
        for (const lane of lanes) bodies += findChild(lane, "plain_clips").body_count
        compare(bodies, data.painted ? 3 : 0)
        const shot = grabImage(host)

        const near = (c, want, tag) => {
            verify(Math.abs(c.r - want.r) < 0.08 && Math.abs(c.g - want.g) < 0.08
                   && Math.abs(c.b - want.b) < 0.08, tag + ": " + c + " vs " + want)
        }
        const lane = Theme.palette.control
        // A body's content spans rows 2.5 to 57.5 of its lane (this renderer
        // starts it on row 3); with a 4-px radius the first pixel of its top
        // row and of its bottom row (row 57, half covered) at either end lies
        // outside the rounded outline.
        const corners = (top, left, right, tag) => {
            for (const x of right === undefined ? [left] : [left, right - 1]) {
                for (const y of [top + 3, top + 57]) near(shot.pixel(x, y), lane, tag + " corner " + x + "," + y)
            }
        }
        corners(68, 100, 300, "v1")
        corners(68, 500, undefined, "w1")
        corners(136, 100, 300, "a1")
        // Inside, the content shows: the film under the name band at the
        // top, the sound band at the bottom, the waveform.
        verify(shot.pixel(104, 68 + 7).r < film.r - 0.1, "name band over the film: " + shot.pixel(104, 68 + 7))
        near(shot.pixel(104, 68 + 30), film, "film at v1's left edge")
        near(shot.pixel(504, 68 + 30), film, "film at w1's left edge")
        verify(shot.pixel(104, 68 + 53).g > shot.pixel(104, 68 + 53).r, "sound band at v1's bottom")
        near(shot.pixel(296, 136 + 53), wave, "waveform in a1's bottom right")
    }

    Component {
        id: marked_host_component
        Rectangle {
            property alias clip: marked
            width: 440
            height: 100
            color: "#FF000000"
            TimelineClip {
                id: marked
                // On whole pixels: 20 px in, 2 px down.
                x: 20
                track_height: 60
                clip_height: 56
                track_kind: Kinds.Audio
                track_id: "a"
                track_color: "#FF303030"
            }
        }
    }

    // A selected sound clip with a keyframed volume and beats, drawn for
    // real: the white envelope line with its dots, the golden beat ticks
    // clear of the bottom edge, the 1-px outline and the short grips 2 px
    // inside the edges.
    function test_selected_keyed_clip_with_beats() {
        Probe.fresh_globals()
        ClipProbe.reset()
        TimelineState.zoom = 2.0
        TimelineState.selected_clips = ["k1"]
        const host = createTemporaryObject(marked_host_component, test)
        verify(host)
        // 400 px wide; the line is flat at 1.0 (y 28) up to x 100, falls to
        // 0.5 at x 200 (y 42) and rises to 2.0 at x 300 (y 0).
        host.clip.row = clip_row("k1", 0, 200, {
            base_start: 0, has_audio: true, volume_keyframed: true,
            volume_path: "M 0.0 500.0 L 250.0 500.0 L 500.0 750.0 L 750.0 0.0 L 1000.0 0.0",
            volume_keyframes: [{ tick: 50, value: 1.0 }, { tick: 100, value: 0.5 }, { tick: 150, value: 2.0 }],
            beat_ticks: [25, 175] })
        host.clip.x = 20
        wait(0)
        waitForRendering(host)
        const shot = grabImage(host)
        shot.save("marked_clip_shot.png")
        const body = Qt.color("#FF303030")
        const mix = (a, b, t) => Qt.rgba(a.r * t + b.r * (1 - t), a.g * t + b.g * (1 - t), a.b * t + b.b * (1 - t), 1)
        const near = (c, want, tag) => {
            verify(Math.abs(c.r - want.r) < 0.06 && Math.abs(c.g - want.g) < 0.06
                   && Math.abs(c.b - want.b) < 0.06, tag + ": " + c + " vs " + want)
        }
        const at = (x, y) => shot.pixel(20 + x, 2 + y)
        const white = Qt.color("#FFFFFFFF")

        // The envelope line is white (grey, not gold) at 90 %.
        const line = [at(50, 27), at(50, 28)].sort((a, b) => b.b - a.b)[0]
        verify(line.b > 0.6 && Math.abs(line.r - line.b) < 0.06, "white volume line: " + line)
        // A round dot at each keyframe, drawn over the line at 90 %: the
        // highlight inside, a white ring, nothing a few pixels away.
        const under = at(94, 28)
        near(at(100, 28), mix(Theme.palette.highlight, under, 0.9), "dot at 1.0")
        near(at(97, 28), mix(white, under, 0.9), "white ring of the dot")
        near(at(94, 24), body, "above and beside the dot")
        const hl = Theme.palette.highlight, low = at(200, 42)
        verify(Math.abs(low.r - hl.r) < 0.15 && Math.abs(low.g - hl.g) < 0.15 && Math.abs(low.b - hl.b) < 0.15,
               "dot at 0.5: " + low)
        // Beat ticks: 2 x 8 px of gold, centred on the beat, from y 47 to 55,
        // leaving the bottom row and the row above the tick clear.
        near(at(49, 50), mix(Qt.color("#FFFFD34D"), body, 0.95), "beat tick")
        near(at(50, 50), mix(Qt.color("#FFFFD34D"), body, 0.95), "beat tick")
        near(at(350, 51), mix(Qt.color("#FFFFD34D"), body, 0.95), "second beat tick")
        near(at(47, 50), body, "left of the tick")
        near(at(49, 55), Theme.palette.text_primary, "the outline under the tick, a row clear of it")
        near(at(49, 45), body, "above the tick")
        // The outline: 1 px of the text colour along every edge.
        near(at(150, 0), Theme.palette.text_primary, "outline, top")
        verify(at(150, 1).r < 0.4, "the outline is one pixel wide: " + at(150, 1))
        near(at(0, 20), Theme.palette.text_primary, "outline, left")
        near(at(399, 20), Theme.palette.text_primary, "outline, right")
        // Grips: columns 2-3 and 396-397 from y 14 to 42; the columns
        // between them and the outline show the body.
        near(at(1, 20), body, "between outline and left grip")
        near(at(2, 20), Theme.palette.text_primary, "left grip")
        near(at(3, 40), Theme.palette.text_primary, "left grip, low end")
        near(at(4, 20), body, "right of the left grip")
        near(at(3, 46), body, "below the left grip")
        near(at(396, 20), Theme.palette.text_primary, "right grip")
        near(at(398, 20), body, "between right grip and outline")
    }

    // From a snapshot the keyframes reach the envelope as a row model: one dot
    // per keyframe all the same, following an edit of the list in place.
    function test_envelope_dots_from_a_snapshot() {
        Probe.fresh_globals()
        ClipProbe.reset()
        TimelineState.zoom = 2.0
        TimelineInteraction.lanes_width = 1000
        const project = (keys) => ({
            media: [{ id: "7", name: "a.mp4", path: "/a.mp4", missing: false }],
            timeline: { rate_num: 25, rate_den: 1, tracks: [
                track("a", 1, "#FFC99846", [clip_row("k1", 100, 200, {
                    has_audio: true, volume_keyframed: true, volume_path: "M 0.0 500.0 L 1000.0 500.0",
                    volume_keyframes: keys })]),
            ] } })
        Probe.apply_project(project([{ tick: 100, value: 1.0 }, { tick: 150, value: 0.5 }, { tick: 250, value: 2.0 }]))
        const host = createTemporaryObject(host_component, test)
        verify(host)
        wait(0)
        const dots = () => items_of(host, "volume_dot").filter(d => d.visible).map(d => [d.x, d.y])
        compare(dots(), [[-3, 24.5], [97, 38.25], [297, -3]])
        Probe.apply_project(project([{ tick: 100, value: 1.0 }, { tick: 200, value: 0 }]))
        wait(0)
        compare(dots(), [[-3, 24.5], [197, 52]])
    }

    // A zoom step brings many painted clips into view at once (here from 9
    // to 60): every one of them is drawn, not only those in view before.
    function test_zooming_out_draws_every_clip_it_brings_into_view() {
        Probe.fresh_globals()
        ClipProbe.reset()
        TimelineState.zoom = 5
        TimelineInteraction.lanes_width = 1000
        const clips = []
        for (let i = 0; i < 60; ++i) clips.push(clip_row("c" + i, 25 * i, 20, {}))
        Probe.apply_project({
            media: [{ id: "7", name: "a.mp4", path: "/a.mp4", missing: false }],
            timeline: { rate_num: 25, rate_den: 1, tracks: [track("v", 0, "#FF4A6FA5", clips)] } })
        const host = createTemporaryObject(host_component, test)
        verify(host)
        const layer = findChild(items_of(host, "track_lane")[0], "plain_clips")
        waitForRendering(host)
        verify(layer.body_count < 12, layer.body_count + " clips drawn")
        TimelineState.zoom = 0.5
        tryCompare(layer, "body_count", 60)
        waitForRendering(host)
        const shot = grabImage(host)
        const body = Qt.color("#FF4A6FA5")
        for (let i = 0; i < 60; ++i) {
            const c = shot.pixel(Math.floor((25 * i + 10) * 0.5), 68 + 30)
            verify(Math.abs(c.r - body.r) < 0.02 && Math.abs(c.g - body.g) < 0.02 && Math.abs(c.b - body.b) < 0.02,
                   "clip " + i + ": " + c)
        }
    }

    // Plain clips are painted by their lane rather than given items; the
    // painting must look like the items would: bodies with their rounded
    // ends, filmstrips, the sound band, waveforms and fades, the name band
    // with the name, badges and length, and a switched-off track's dimming. The same lanes
    // are drawn both ways and compared.
    function test_painted_clips_look_like_their_items() {
        Probe.fresh_globals()
        ClipProbe.reset()
        TimelineState.zoom = 0.5
        TimelineInteraction.lanes_width = 1000
        ClipProbe.tile_image = ClipProbe.picture("film", String(film), 64, 55)
        ClipProbe.waveform_image = ClipProbe.picture("wave", String(wave), 128, 55)
        const off = track("d", 0, "#FF8E5EA2", [clip_row("d1", 0, 60, { has_audio: true }),
                                                clip_row("d2", 100, 200, { has_audio: true, speed_text: "2x" })])
        off.enabled = false
        Probe.apply_project({
            media: [{ id: "7", name: "a.mp4", path: "/a.mp4", missing: false }],
            timeline: { rate_num: 25, rate_den: 1, tracks: [
                track("v", 0, "#FF4A6FA5", [clip_row("v1", 0, 60, { has_audio: true }),
                                            clip_row("v2", 100, 12, {}),
                                            clip_row("v3", 150, 90, {}),
                                            clip_row("v4", 300, 150, { name: "A rather long name", volume: 0.5 }),
                                            clip_row("v5", 500, 250, { has_audio: true, speed_text: "2x" }),
                                            clip_row("v6", 800, 200, { fade_in: 1 }),
                                            clip_row("v7", 1050, 200, { volume_keyframed: true, speed_text: "0.5x" })]),
                off,
                track("a", 1, "#FFC99846", [clip_row("a1", 0, 70, { has_audio: true, fade_out: 0.5 }),
                                            clip_row("a2", 120, 40, { has_audio: true, volume: 0 }),
                                            clip_row("a3", 300, 200, { has_audio: true, volume: 0, fade_in: 1,
                                                                       fade_out: 3 })]),
            ] } })
        const host = createTemporaryObject(host_component, test)
        verify(host)
        const lanes = items_of(host, "track_lane"), windows = []
        compare(lanes.length, 3)
        for (const lane of lanes) windows.push(findChild(lane, "clip_window"))
        waitForRendering(host)
        let bodies = 0
        for (const lane of lanes) bodies += findChild(lane, "plain_clips").body_count
        // Everything is painted.
        compare(bodies, 12)
        compare(findChild(lanes[0], "plain_clips").texts,
                ["Clip v3", "A rather long …", "Clip v5", "10s", "Clip v6", "8s", "Clip v7", "8s",
                 "[50%]", "[2x]", "[faded]", "[keyed 0.5x]"])
        compare(findChild(lanes[2], "plain_clips").texts, ["Clip a3", "8s", "[muted]"])
        compare(findChild(lanes[1], "plain_clips").texts, ["Clip d2", "8s", "[2x]"])
        for (const w of windows) compare(w.count, 0)
        const painted = grabImage(host)
        painted.save("painted_clips_shot.png")

        for (const w of windows) w.paint_plain = false
        for (const w of windows) verify(w.count > 0)
        wait(50)
        waitForRendering(host)
        for (const lane of lanes) compare(findChild(lane, "plain_clips").body_count, 0)
        const items = grabImage(host)

        // Every pixel of the lanes outside the name bands but the rows the
        // clips' top and bottom edges cross (they lie on half pixels: 2.5 and
        // 57.5 px into a lane, where this renderer rounds shapes and pictures
        // differently). The fade ramps are smoothed a little differently from
        // the items' shapes: a few pixels along them may differ slightly.
        let slight = 0, worst = ""
        for (let y = 68; y < 264; ++y) {
            const in_lane = (y - 68) % 68
            if (in_lane === 2 || in_lane === 57) continue
            if (in_lane > 2 && in_lane < 17) continue       // the name bands: below
            for (let x = 0; x < 640; ++x) {
                const a = painted.pixel(x, y), b = items.pixel(x, y)
                const d = Math.max(Math.abs(a.r - b.r), Math.abs(a.g - b.g), Math.abs(a.b - b.b))
                if (d <= 0.06) continue
                if (d <= 0.35) ++slight
                else if (worst === "") worst = x + "," + y + ": " + a + " vs " + b
            }
        }
        compare(worst, "", "a pixel differs")
        verify(slight < 250, slight + " pixels differ slightly")
        // The painted names sit on whole pixels, up to half a pixel from
        // where a text item puts them, so the name bands are compared by what
        // they hold, 80-px block by block: the sum of each colour, which such a
        // shift keeps and a missing or wrong name, badge or band changes.
        for (let lane = 0; lane < 3; ++lane) {
            for (let x0 = 0; x0 < 640; x0 += 80) {
                const sums = [[0, 0, 0], [0, 0, 0]]
                for (let y = 68 * (lane + 1) + 3; y < 68 * (lane + 1) + 17; ++y) {
                    for (let x = x0; x < x0 + 80; ++x) {
                        const a = painted.pixel(x, y), b = items.pixel(x, y)
                        sums[0][0] += a.r; sums[0][1] += a.g; sums[0][2] += a.b
                        sums[1][0] += b.r; sums[1][1] += b.g; sums[1][2] += b.b
                    }
                }
                // (A shift moves at most about one unit; the shortest text,
                // a length such as "8s", holds about nine.)
                for (let c = 0; c < 3; ++c) {
                    verify(Math.abs(sums[0][c] - sums[1][c]) <= 3,
                           "name band of lane " + lane + " at " + x0 + ": " + sums[0][c] + " vs " + sums[1][c])
                }
            }
        }
        // And the picture shows what the clips are made of.
        const near = (c, want, tag) => {
            verify(Math.abs(c.r - want.r) < 0.08 && Math.abs(c.g - want.g) < 0.08
                   && Math.abs(c.b - want.b) < 0.08, tag + ": " + c + " vs " + want)
        }
        near(painted.pixel(15, 68 + 20), film, "filmstrip inside v1")
        const band = painted.pixel(15, 68 + 2.5 + 50)
        verify(band.g > band.r, "waveform band at the bottom of v1: " + band)
        near(painted.pixel(15, 204 + 30), wave, "waveform inside a1")
        const dim = painted.pixel(15, 136 + 20)
        verify(dim.r < film.r - 0.2, "the switched-off track is dimmed: " + dim)
    }

    // Transitions are drawn by their track's row, not given items; the
    // drawing must look like the items would: the block with its rounded
    // corners and border, the name centred and cut short, and the remove
    // button. Both ways are drawn and compared.
    function test_drawn_transitions_look_like_their_items() {
        Probe.fresh_globals()
        ClipProbe.reset()
        mouseMove(test, 999, 299)
        TimelineState.zoom = 0.7
        TimelineInteraction.lanes_width = 1000
        ClipProbe.tile_image = ClipProbe.picture("film", String(film), 64, 55)
        const cut = (label, clip, at, duration) => ({ label: label, clip_id: clip, transition_id: "x",
                                                      at_tick: at, duration: duration })
        const v = track("v", 0, "#FF4A6FA5", [clip_row("v1", 0, 100, {}), clip_row("v2", 100, 150, {}),
                                              clip_row("v3", 250, 150, {}), clip_row("v4", 400, 300, {}),
                                              clip_row("v5", 700, 300, {})])
        v.transitions = [cut("Cross Fade", "v1", 100, 30), cut("Dip", "v2", 250, 5),
                         cut("A transition with a very long name indeed", "v3", 400, 200),
                         cut("Wipe", "v4", 700, 81)]
        const a = track("a", 1, "#FFC99846", [clip_row("a1", 0, 151, { has_audio: true }),
                                              clip_row("a2", 151, 300, { has_audio: true })])
        a.transitions = [cut("Dissolve", "a1", 151, 43)]
        Probe.apply_project({
            media: [{ id: "7", name: "a.mp4", path: "/a.mp4", missing: false }],
            timeline: { rate_num: 25, rate_den: 1, tracks: [v, a] } })
        const host = createTemporaryObject(transitions_host_component, test)
        verify(host)
        const layers = items_of(host, "painted_transitions")
        compare(layers.length, 2)
        tryVerify(() => layers[0].texts.length === 4)
        // Names cut short to their blocks (the 18-px one has room for the
        // ellipsis only).
        compare(layers[0].texts, ["C…", "…", "A transition with a very…", "Wipe"])
        compare(layers[1].texts, ["Dis…"])
        compare(items_of(host, "transition_block").length, 0)
        waitForRendering(host)
        const painted = grabImage(host)
        painted.save("painted_transitions_shot.png")

        for (const l of layers) l.paint = false
        compare(items_of(host, "transition_block").length, 5)
        wait(50)
        waitForRendering(host)
        for (const l of layers) compare(l.texts, [])
        const items = grabImage(host)
        items.save("transition_items_shot.png")

        // The blocks sit on whole pixels and their names keep their fraction,
        // as the items'. Where a block's far edge falls past the middle of a
        // pixel the items lose its border row, which the drawing keeps: those
        // rows differ slightly, as do the discs' smoothing; a few pixels of
        // the names and crosses differ more.
        let slight = 0, differ = 0, worst = ""
        for (let y = 0; y < 300; ++y) {
            for (let x = 0; x < 1000; ++x) {
                const p = painted.pixel(x, y), q = items.pixel(x, y)
                const d = Math.max(Math.abs(p.r - q.r), Math.abs(p.g - q.g), Math.abs(p.b - q.b))
                if (d <= 0.06) continue
                if (d <= 0.35) ++slight
                else { ++differ; if (worst === "") worst = x + "," + y + ": " + p + " vs " + q }
            }
        }
        verify(differ < 100, differ + " pixels differ, first at " + worst)
        verify(slight < 800, slight + " pixels differ slightly")
        // The block's colour over the clip, and its name, where the item has
        // them.
        const fill = Qt.color("#CB4A81")
        const p = painted.pixel(300, 68 + 30)
        verify(Math.abs(p.r - fill.r) < 0.03 && Math.abs(p.g - fill.g) < 0.03 && Math.abs(p.b - fill.b) < 0.03,
               String(p))
    }
}
