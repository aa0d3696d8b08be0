import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The audio-clip inspector drawn for real: the tab strip, the audio section
// with its sliders, the filled noise-reduction box, the duck-under-voice row
// and the beats row, then the divider. The picture is checked where things
// must be; the grab is saved beside the test binary.
TestCase {
    id: test
    name: "AudioInspectorShot"
    when: windowShown
    width: 360
    height: 520
    visible: true

    Component {
        id: host_component
        Rectangle {
            width: 360
            height: 520
            color: Theme.palette.panel
            property alias pane: pane
            AudioClipProperties {
                id: pane
                anchors.fill: parent
            }
        }
    }

    function test_drawn_inspector() {
        Probe.fresh_globals()
        AudioProbe.reset()
        Probe.apply_project({ timeline: { tracks: [
            { id: "1", kind: 1, duck_source: false, clips: [] },
            { id: "2", kind: 1, duck_source: true, clips: [] } ] } })
        TimelineState.playhead = 120
        const host = createTemporaryObject(host_component, test)
        verify(host)
        host.pane.track_id = "1"
        host.pane.clip = { id: "7", media_id: "3", start: 100, duration: 300, start_rate_num: 30,
                           start_rate_den: 1, fade_in: 1.5, fade_out: 0, denoise: true, volume: 0.8,
                           volume_keyframes: [], beat_ticks: [110, 150, 190, 230] }
        waitForRendering(host)
        const shot = grabImage(host)
        shot.save("audio_properties_shot.png")

        const near = (c, want, tag) => {
            verify(Math.abs(c.r - want.r) < 0.06 && Math.abs(c.g - want.g) < 0.06
                   && Math.abs(c.b - want.b) < 0.06, tag + ": " + c + " vs " + want)
        }
        const box_of = (name) => {
            const item = findChild(host, name)
            verify(item, name)
            const p = item.mapToItem(host, 0, 0)
            return { x: p.x, y: p.y, w: item.width, h: item.height }
        }
        // Something other than the panel fill is drawn inside the box.
        const drawn = (b, tag) => {
            let n = 0
            for (let y = Math.floor(b.y); y < b.y + b.h; ++y)
                for (let x = Math.floor(b.x); x < b.x + b.w; ++x) {
                    const c = shot.pixel(x, y)
                    const bg = Theme.palette.panel
                    if (Math.abs(c.r - bg.r) + Math.abs(c.g - bg.g) + Math.abs(c.b - bg.b) > 0.25) ++n
                }
            verify(n > 0, tag + " is drawn")
        }

        // The tab strip across the top, 50 high, in the strip colour.
        near(shot.pixel(330, 5), Theme.palette.border, "tab strip")
        // The section starts 16 below the strip and 21 from the left edge.
        const title = box_of("audio_title")
        compare(title.x, 21)
        compare(title.y, 50 + 16)
        drawn(title, "Audio ^")
        const volume = box_of("volume_slider")
        compare(volume.y, 50 + 16 + 24 + 16)
        drawn(volume, "volume row")
        // The noise box is filled with the highlight colour while on.
        const box = box_of("reduce_noise_box")
        near(shot.pixel(box.x + 7, box.y + 7), Theme.palette.highlight, "reduce-noise box")
        // Duck row above the beats row; detect button, "Clear" and the count in a row.
        const duck = box_of("duck_button")
        const detect = box_of("detect_button")
        compare(detect.y, duck.y + 26 + 16)
        drawn(duck, "duck button")
        drawn(detect, "detect button")
        const count = findChild(host, "beat_count")
        compare(count.text, "4 beats")
        drawn(box_of("beat_count"), "beat count")
        // The divider 16 under the section, one pixel, faint white on the panel.
        const line = box_of("AudioInspectorDivider")
        compare(line.y, detect.y + 26 + 16)
        const c = shot.pixel(line.x + 20, line.y)
        verify(c.r > Theme.palette.panel.r, "divider is lighter than the panel")
        // Nothing below the divider but the panel.
        near(shot.pixel(180, line.y + 40), Theme.palette.panel, "empty below the column")
    }
}
