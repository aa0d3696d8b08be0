import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The inspector's panes drawn for real and checked where things must be: the
// texts at their places with ink under them, the tab strip on top, the
// highlighted tab, slider fills and toggles in the highlight colour. The grabs
// are saved beside the test binary.
TestCase {
    id: test
    name: "InspectorShot"
    when: windowShown
    visible: true
    width: 420
    height: 1000

    function init() {
        Probe.fresh_globals()
        InspectorProbe.reset()
        Theme.theme = 0
    }

    Component {
        id: panel_component
        PropertiesPanel { width: 400; height: 960 }
    }

    function items_with_text(root, text) {
        const out = []
        const walk = (n) => {
            if (n.text === text && n.visible && n.width > 0) out.push(n)
            for (let i = 0; i < n.children.length; ++i) walk(n.children[i])
        }
        walk(root)
        return out
    }
    function place_of(root, text) {
        const found = items_with_text(root, text)
        verify(found.length > 0, "no text " + text)
        const item = found[0]
        const p = item.mapToItem(root, 0, 0)
        return { x: p.x, y: p.y, w: item.width, h: item.height, item: item }
    }
    function near(c, want, tag) {
        verify(Math.abs(c.r - want.r) < 0.08 && Math.abs(c.g - want.g) < 0.08
               && Math.abs(c.b - want.b) < 0.08, tag + ": " + c + " vs " + want)
    }
    // Some pixel inside the text's box differs from the pixel left of the box:
    // the text is drawn, not only laid out.
    function has_ink(shot, box, tag) {
        const width = box.item.hasOwnProperty("cursorPosition") ? box.w : Math.min(box.w, box.item.implicitWidth || box.w)
        const bg = shot.pixel(Math.max(0, box.x - 2), box.y + box.h / 2)
        for (let x = box.x; x < box.x + width; x += 1) {
            for (let y = box.y + 2; y < box.y + box.h - 2; y += 2) {
                const c = shot.pixel(x, y)
                if (Math.abs(c.r - bg.r) + Math.abs(c.g - bg.g) + Math.abs(c.b - bg.b) > 0.3) return
            }
        }
        fail("no ink under " + tag)
    }

    function test_project_information_pane() {
        Session.path = "/home/ana/cut.vproj"
        Session.has_path = true
        Probe.apply_project({ project_name: "Harbour cut", media: [{ id: "m1" }],
                              timeline: { timeline_name: "Main", canvas_width: 1920, canvas_height: 1080,
                                          rate_num: 25, rate_den: 1 } })
        const panel = createTemporaryObject(panel_component, test)
        waitForRendering(panel)
        const shot = grabImage(panel)
        shot.save("properties_project_info.png")
        const title = place_of(panel, "Inspector")
        verify(title.y < 50)
        has_ink(shot, title, "header title")
        const name = place_of(panel, "Harbour cut")
        const caption = place_of(panel, "Name")
        verify(name.y >= 50)
        compare(name.y, caption.y)
        verify(name.x > caption.x + caption.w - 1)
        has_ink(shot, name, "project name")
        const rate = place_of(panel, "25")
        verify(rate.y > name.y)
        has_ink(shot, place_of(panel, "1920\u00d71080"), "resolution")
    }

    function test_clip_not_found_pane() {
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c9"
        const panel = createTemporaryObject(panel_component, test)
        waitForRendering(panel)
        const shot = grabImage(panel)
        shot.save("properties_not_found.png")
        const text = place_of(panel, "Selected clip not found")
        verify(text.y >= 50 + 16)
        compare(text.x, 16)
        has_ink(shot, text, "not-found text")
    }

    function test_video_inspector() {
        // A scale keyframe under the playhead, eased.
        const clip = {
            id: "c1", kind: "", media_id: "m1", start: 0, duration: 100, crop_x: 0, crop_y: 0, crop_w: 1,
            crop_h: 1, flip_h: true, flip_v: false, speed: 2, reversed: false, speed_text: "2x",
            preserve_pitch: true, has_speed_ramp: false, speed_samples: [], speed_points: [],
            scale_keyframes: [{ tick: 0, value: 1, easing: 2 }],
            effects: [{ effect_id: "blur", label: "Blur", params: [{ label: "Radius", param_id: "r", min: 0, max: 10, value: 5 }] }] }
        Probe.apply_project({ timeline: { canvas_width: 1920, canvas_height: 1080,
                                          tracks: [{ id: "t1", kind: Kinds.Video, clips: [clip] }] } })
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        const panel = createTemporaryObject(panel_component, test)
        waitForRendering(panel)
        const shot = grabImage(panel)
        shot.save("properties_video.png")

        // Tabs on top, "Video" in the highlight colour and the rest dimmed.
        const video_tab = place_of(panel, "Video")
        verify(video_tab.y < 50)
        compare(video_tab.item.color, Theme.palette.highlight)
        has_ink(shot, video_tab, "Video tab")
        const animation_tab = place_of(panel, "Animation")
        verify(animation_tab.x > video_tab.x)

        // Sections in their order down the column.
        const order = ["Transform ^", "Scale", "Crop ^", "Flip H", "Speed ^", "Speed ramp ^", "Effects ^", "Blur", "Radius"]
        let last_y = 49
        for (const t of order) {
            const p = place_of(panel, t)
            verify(p.y > last_y, t + " below the previous")
            last_y = p.y
        }
        has_ink(shot, place_of(panel, "Transform ^"), "transform title")
        has_ink(shot, place_of(panel, "2x"), "rate dropdown value")

        // Scale 100 % of 1..400: the fill runs from the track's left end a
        // quarter of the way; its left part is drawn in the highlight colour.
        const scale = place_of(panel, "Scale")
        const track = findChild(scale.item.parent.parent, "track_fill")
        const t0 = track.mapToItem(panel, 0, 0)
        verify(track.width > 10)
        near(shot.pixel(t0.x + 3, t0.y + 2), Theme.palette.highlight, "scale fill")
        // The checked flip toggle is outlined in the highlight colour.
        const flip = place_of(panel, "Flip H")
        const box = flip.item.parent.mapToItem(panel, 0, 0)
        near(shot.pixel(box.x + 5, box.y), Theme.palette.highlight, "checked flip border")
    }

    Component {
        id: widgets_component
        Rectangle {
            width: 400; height: 200; color: "#FF141414"
            Column {
                x: 10; y: 10; spacing: 10
                ValueSlider { objectName: "slider"; width: 380; label: "Opacity"; unit: "%"; minimum: 0; maximum: 100; value: 50
                              animatable: true; can_keyframe: true
                              keyframe_state: ({ easing: 1, next_tick: 5, prev_tick: -1, has_keyframes: true, at_tick: true }) }
                PositionRow { width: 380; value_x: 12; value_y: -3 }
                SelectDropdown { width: 160; value: ""; placeholder: "Custom"; options: ["1x"] }
            }
        }
    }
    function test_value_widgets() {
        const host = createTemporaryObject(widgets_component, test)
        waitForRendering(host)
        const shot = grabImage(host)
        shot.save("properties_widgets.png")
        for (const t of ["Opacity", "50", "%", "Position", "X", "12", "-3", "Custom", "~"])
            has_ink(shot, place_of(host, t), t)
        const slider = findChild(host, "slider")
        const fill = findChild(slider, "track_fill")
        const f = fill.mapToItem(host, 0, 0)
        near(shot.pixel(f.x + fill.width / 2, f.y + 2), Theme.palette.highlight, "half fill")
        const thumb = findChild(slider, "thumb").mapToItem(host, 7, 7)
        near(shot.pixel(thumb.x, thumb.y), Qt.color("#ffffffff"), "thumb")
        // The easing mark of a non-linear keyframe is highlighted.
        compare(place_of(host, "~").item.color, Theme.palette.highlight)
    }
}
