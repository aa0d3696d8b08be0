import QtQuick
import QtTest
import Vantrel
import VantrelTest

// The inspector folder's components: each one builds from the module alone, with
// fresh globals, at the size it is given.
TestCase {
    id: test
    name: "Inspector"
    when: windowShown
    width: 800
    height: 600

    function init() { Probe.fresh_globals() }

    function test_component_builds_data() {
        return [
            { tag: "InspectorPanel" },
        ]
    }
    function test_component_builds(data) {
        const item = createTemporaryQmlObject(
            "import QtQuick; import Vantrel; " + data.tag + " { width: 400; height: 300 " + (data.extra || "") + " }",
            test)
        verify(item, data.tag)
        compare(item.width, 400)
        compare(item.height, 300)
    }

    function test_keyframe_easing_crosses_by_name_data() {
        return [
            { tag: "linear", easing: Kinds.Linear, value: 0 },
            { tag: "ease in-out", easing: Kinds.EaseInOut, value: 3 },
            { tag: "bezier", easing: Kinds.Bezier, value: 4 },
        ]
    }
    function test_keyframe_easing_crosses_by_name(data) {
        ClipInspector.set_param_keyframe("7", "opacity", 4294967296, 0.5, 0, data.easing)
        compare(Probe.last("set_param_keyframe"), ["7", "opacity", 4294967296, 0.5, 0, data.value])
    }

    // The pane follows the selected clip's track kind, by name.
    function test_pane_for_track_kind_data() {
        return [
            { tag: "video", kind: Kinds.Video, video: true, audio: false },
            { tag: "audio", kind: Kinds.Audio, video: false, audio: true },
            { tag: "text", kind: Kinds.Text, video: false, audio: false },
            { tag: "sticker", kind: Kinds.Sticker, video: true, audio: false },
        ]
    }
    function test_pane_for_track_kind(data) {
        Probe.clip_lookup = { clip: { id: "7" }, track_kind: data.kind, found: true }
        TimelineState.selected_track = "1"
        TimelineState.selected_clip = "7"
        const panel = createTemporaryQmlObject("import QtQuick; import Vantrel; InspectorPanel { width: 300; height: 300 }", test)
        compare(panel.is_text_clip, data.kind === Kinds.Text)
        compare(findChild(panel, "VideoInspectorHost").active, data.video)
        compare(findChild(panel, "AudioInspectorHost").active, data.audio)
    }
}
