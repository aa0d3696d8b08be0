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
    visible: true
    width: 800
    height: 600

    function init() { Probe.fresh_globals() }

    function test_component_builds_data() {
        return [
            { tag: "PropertiesPanel" },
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

    // The published project holds `clip` on track t1 of `kind`, or no clip.
    function publish_clip(clip, kind) {
        Probe.apply_project(clip ? { timeline: { tracks: [{ id: "t1", kind: kind, clips: [clip] }] } } : {})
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
        publish_clip({ id: "7" }, data.kind)
        TimelineState.selected_track = "1"
        TimelineState.selected_clip = "7"
        const panel = createTemporaryQmlObject("import QtQuick; import Vantrel; PropertiesPanel { width: 300; height: 300 }", test)
        compare(panel.is_text_clip, data.kind === Kinds.Text)
        compare(findChild(panel, "VideoInspectorHost").active, data.video)
        compare(findChild(panel, "AudioInspectorHost").active, data.audio)
    }

    Component {
        id: panel_component
        PropertiesPanel { width: 300; height: 400 }
    }
    function make_panel() { return createTemporaryObject(panel_component, test) }
    function pane(panel, name) {
        const loader = findChild(panel, name)
        return loader && loader.active ? loader.item : null
    }
    function texts_of(item, name) {
        const out = []
        const walk = (node) => {
            if (node.objectName === name) out.push(node.text)
            for (let i = 0; i < node.children.length; ++i) walk(node.children[i])
        }
        walk(item)
        return out
    }
    function info_value(panel, label) {
        const rows = panel.project_info_rows
        for (let i = 0; i < rows.length; ++i)
            if (rows[i].label === label) return rows[i].value
        return undefined
    }

    // Exactly one pane at any selection state; a lookup that finds nothing
    // (clip gone, or on another track than the selection names) shows the
    // not-found pane, and no selection shows the project information whatever
    // the track id holds.
    function test_one_pane_per_selection_data() {
        return [
            { tag: "nothing selected", clip: "", track: "t1", found: false, kind: 0, pane: "ProjectInfoPane" },
            { tag: "clip gone", clip: "c9", track: "t1", found: false, kind: 0, pane: "ClipNotFoundPane" },
            { tag: "no track id", clip: "c1", track: "", found: false, kind: 0, pane: "ClipNotFoundPane" },
            { tag: "video", clip: "c1", track: "t1", found: true, kind: Kinds.Video, pane: "VideoInspectorHost" },
            { tag: "adjustment", clip: "c1", track: "t1", found: true, kind: Kinds.Adjustment, pane: "VideoInspectorHost" },
            { tag: "text", clip: "c1", track: "t1", found: true, kind: Kinds.Text, pane: "TextInspectorHost" },
            { tag: "audio", clip: "c1", track: "t1", found: true, kind: Kinds.Audio, pane: "AudioInspectorHost" },
        ]
    }
    function test_one_pane_per_selection(data) {
        publish_clip(data.found ? { id: data.clip } : null, data.kind)
        TimelineState.selected_track = data.track
        TimelineState.selected_clip = data.clip
        const panel = make_panel()
        const names = ["ProjectInfoPane", "ClipNotFoundPane", "TextInspectorHost",
                       "VideoInspectorHost", "AudioInspectorHost"]
        for (const name of names)
            compare(findChild(panel, name).active, name === data.pane, name)
        const shown = pane(panel, data.pane)
        verify(shown)
        compare(shown.width, 300)
        compare(shown.height, 400)
    }

    // Each clip inspector shows its own tabs with only the first one live, and
    // hands its content the clip that was found.
    function test_clip_inspector_tabs_data() {
        return [
            { tag: "text", kind: Kinds.Text, host: "TextInspectorHost", content: "TextInspectorContent",
              tabs: ["Text", "Animation", "Tracking", "Text to speech", "AI avatars"] },
            { tag: "video", kind: Kinds.Sticker, host: "VideoInspectorHost", content: "VideoInspectorContent",
              tabs: ["Video", "Animation", "Tracking", "Adjustment"] },
            { tag: "audio", kind: Kinds.Audio, host: "AudioInspectorHost", frame: "audio_inspector_frame",
              tabs: ["Audio", "Speech to text"] },
        ]
    }
    function test_clip_inspector_tabs(data) {
        publish_clip({ id: "c1", name: "Intro" }, data.kind)
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        const panel = make_panel()
        const shown = pane(panel, data.host)
        const frame = data.frame ? findChild(shown, data.frame) : shown
        compare(frame.tab_labels, data.tabs)
        const buttons = []
        const walk = (node) => {
            if (node.hasOwnProperty("selected") && node.hasOwnProperty("label")) buttons.push(node)
            for (let i = 0; i < node.children.length; ++i) walk(node.children[i])
        }
        walk(frame)
        compare(buttons.length, data.tabs.length)
        for (let i = 0; i < buttons.length; ++i) {
            compare(buttons[i].label, data.tabs[i])
            compare(buttons[i].opacity, i === 0 ? 1.0 : 0.78, data.tabs[i])
        }
        compare((data.content ? findChild(frame, data.content) : shown).clip.name, "Intro")
    }

    // Another clip of the same kind keeps the inspector (and whatever state it
    // holds); a clip of another kind replaces it; a clip that leaves the
    // published project shows the not-found pane until it is back.
    function test_inspector_follows_the_selection() {
        Probe.apply_project({ timeline: { tracks: [{ id: "t1", kind: Kinds.Video, clips: [{ id: "c1" }] },
                                                   { id: "t2", kind: Kinds.Sticker, clips: [{ id: "c2" }] }] } })
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        const panel = make_panel()
        const first = pane(panel, "VideoInspectorHost")
        verify(first)
        TimelineState.selected_clip = "c2"
        compare(pane(panel, "VideoInspectorHost"), first)
        compare(panel.clip.id, "c2")

        publish_clip(null)
        verify(pane(panel, "ClipNotFoundPane"))
        compare(texts_of(pane(panel, "ClipNotFoundPane"), "clip_not_found_text"), ["Selected clip not found"])

        publish_clip({ id: "c2" }, Kinds.Audio)
        verify(pane(panel, "AudioInspectorHost"))
        TimelineState.selected_clip = ""
        verify(pane(panel, "ProjectInfoPane"))
    }

    // The inspectors built in the background after the panel appears are for
    // no clip: they change no pane, send nothing (typed values falling due
    // included), and a selection made during or after them gets its own
    // pane as at any time. A panel that goes during them leaves no error.
    function test_background_inspectors_change_nothing_the_user_sees() {
        failOnWarning(/.*/)
        Probe.apply_project({ timeline: { tracks: [{ id: "t1", kind: Kinds.Text,
                                                     clips: [{ id: "c1", kind: "text", text: "Hello" }] }] } })
        const gone = make_panel()
        tryVerify(() => gone.warm_up_step >= 0, 3000)
        gone.destroy()

        const panel = make_panel()
        const names = ["ProjectInfoPane", "ClipNotFoundPane", "TextInspectorHost",
                       "VideoInspectorHost", "AudioInspectorHost"]
        tryVerify(() => panel.warm_up_step >= 0, 3000)
        // A click during the background work.
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        for (const name of names)
            compare(findChild(panel, name).active, name === "TextInspectorHost", name)
        TimelineState.selected_clip = ""
        tryVerify(() => panel.warm_up_step === panel.warm_up_kinds.length, 5000)
        wait(50)
        for (const name of names)
            compare(findChild(panel, name).active, name === "ProjectInfoPane", name)
        AppState.commit_typed_values()
        const edits = ["set_generator", "preview_generator", "clear_text_preview", "set_transform",
                       "preview_transform", "clear_transform_preview", "set_param_keyframe",
                       "remove_param_keyframe", "add_effect"]
        for (const edit of edits)
            compare(Probe.count(edit), 0, edit)

        TimelineState.selected_clip = "c1"
        const shown = pane(panel, "TextInspectorHost")
        verify(shown)
        compare(findChild(shown, "TextInspectorContent").clip.id, "c1")
    }

    // The background work waits for a quiet moment: while a button is held
    // (a drag: a clip, a library tile), the pointer moves, the timeline
    // scrolls or playback runs, no slice of it begins nor goes on; once all
    // is still it runs to its end.
    function test_background_inspectors_wait_for_a_quiet_moment_data() {
        return [
            { tag: "button held (a drag)", start: () => mousePress(test, 20, 20), step: () => {},
              stop: () => mouseRelease(test, 20, 20) },
            { tag: "pointer moving", start: () => {}, step: (i) => mouseMove(test, 20 + i % 40, 30),
              stop: () => {} },
            { tag: "timeline scrolling", start: () => {},
              step: (i) => { TimelineInteraction.scroll_x = -10 * i }, stop: () => {} },
            { tag: "playback", start: () => { TimelineState.playing = true }, step: () => {},
              stop: () => { TimelineState.playing = false } },
        ]
    }
    function test_background_inspectors_wait_for_a_quiet_moment(data) {
        data.start()
        const panel = make_panel()
        for (let i = 0; i < 30; ++i) {
            data.step(i)
            wait(50)
        }
        compare(panel.warm_up_step, -1, "no slice during the activity")
        data.stop()
        tryVerify(() => panel.warm_up_step >= 0, 3000)
        // The user acts again: an inspector under way is dropped at once (it
        // is built again later) and no further slice begins meanwhile.
        const reached = panel.warm_up_step
        data.start()
        data.step(0)
        compare(panel.warm_up_incubator, null, "nothing is being built once the user acts")
        for (let i = 1; i < 30; ++i) {
            data.step(i)
            wait(50)
        }
        verify(panel.warm_up_step <= reached, panel.warm_up_step + " after " + reached)
        data.stop()
        tryVerify(() => panel.warm_up_done, 8000)
        compare(panel.warm_up_step, panel.warm_up_kinds.length)
    }

    function publish_sample_project() {
        Session.path = "/home/ana/Videos/Harbour cut.vproj"
        Session.has_path = true
        Probe.apply_project({
            project_name: "Harbour cut",
            media: [{ id: "m1" }, { id: "m2" }, { id: "m3" }],
            timeline: { timeline_name: "Main", canvas_width: 1280, canvas_height: 720,
                        rate_num: 30000, rate_den: 1001, aspect_name: "16:9" },
        })
    }

    // The information pane shows the open project, and follows a new snapshot.
    function test_project_information_is_the_open_project() {
        publish_sample_project()
        const panel = make_panel()
        const expected = [
            ["Name", "Harbour cut"], ["Path", "/home/ana/Videos/Harbour cut.vproj"],
            ["Imported media", "3"], ["Timeline name", "Main"], ["Width", "1280"],
            ["Height", "720"], ["Frame rate", "29.97"], ["Resolution", "1280\u00d7720"],
            ["Aspect ratio", "16:9"],
        ]
        for (const [label, value] of expected)
            compare(info_value(panel, label), value, label)
        const info = pane(panel, "ProjectInfoPane")
        compare(texts_of(info, "info_label"), expected.map(e => e[0]))
        compare(texts_of(info, "info_value"), expected.map(e => e[1]))

        // The ratio is the one the project record names: a 21:9 canvas 2986 wide
        // is "21:9", not its lowest terms.
        Probe.apply_project({ project_name: "Other", timeline: { canvas_width: 2986, canvas_height: 1280,
                                                                 rate_num: 25, rate_den: 1, aspect_name: "21:9" } })
        compare(info_value(panel, "Name"), "Other")
        compare(info_value(panel, "Imported media"), "0")
        compare(info_value(panel, "Frame rate"), "25")
        compare(info_value(panel, "Aspect ratio"), "21:9")
        // A rate with no denominator shows nothing rather than a division by zero.
        Probe.apply_project({ timeline: { rate_num: 30, rate_den: 0 } })
        compare(info_value(panel, "Frame rate"), "")
        // Saved under a name of its own, the project is called by its file's
        // name, as in the top bar, not by the name it was made with.
        Probe.apply_project({ project_name: "untitled" })
        Session.title = "Trip v1.2"
        compare(info_value(panel, "Name"), "Trip v1.2")
    }

    // Typed numbers cross through one strict parser: refused text gives
    // undefined (the field reverts), accepted text is clamped.
    // The footer: a 40-px bar along the bottom holding the "Modify"
    // button 10 px from the right; the rows 30 px apart, values 16 px after
    // their 120-px caption column.
    function test_project_information_footer_and_rows() {
        Theme.theme = 0
        publish_sample_project()
        const panel = make_panel()
        const info = pane(panel, "ProjectInfoPane")
        const footer = findChild(info, "ProjectInfoFooter")
        compare([footer.x, footer.y, footer.width, footer.height], [0, 360, 300, 40])
        compare(findChild(info, "ProjectInfoView").height, 310)
        const button = findChild(info, "modify_button")
        compare([button.x, button.y, button.width, button.height], [220, 10, 70, 20])
        compare(button.radius, 5)
        compare(findChild(button, "modify_label").text, "Modify")
        waitForRendering(panel)
        const image = grabImage(panel)
        compare(image.pixel(100, 380), Qt.color(Theme.palette.border))
        compare(image.pixel(225, 380), Qt.color("#FF666666"))

        const labels = [], values = []
        const walk = (node) => {
            if (node.objectName === "info_label") labels.push(node)
            if (node.objectName === "info_value") values.push(node)
            for (let i = 0; i < node.children.length; ++i) walk(node.children[i])
        }
        walk(info)
        const top = (item) => item.mapToItem(info, 0, 0).y
        compare(top(labels[0]), 50 + 16)
        // The captions: 12 px at regular weight.
        for (const label of labels) compare([label.font.pixelSize, label.font.weight], [12, Font.Normal], label.text)
        for (let i = 1; i < labels.length; ++i) {
            const above = Math.max(labels[i - 1].height, values[i - 1].height)
            compare(top(labels[i]) - top(labels[i - 1]), above + 30, labels[i].text)
            compare(values[i].x - labels[i].x, 120 + 16)
        }

        // A press on the button does nothing, not even hand the focus back.
        const before = AppState.interaction_counter
        mouseClick(button, 35, 10)
        compare(AppState.interaction_counter, before)
        verify(pane(panel, "ProjectInfoPane"))
    }

    // A long name keeps to one line and ends in an ellipsis, not broken
    // inside a word nor cut off; a long path still wraps, whole.
    function test_a_long_name_is_elided_and_a_long_path_wraps() {
        const name = "Holiday in the mountains with the whole family and the dog, second cut"
        const path = "/home/ana/Videos/" + name + "/" + name + ".vantrel"
        Session.title = name
        Session.path = path
        Session.has_path = true
        Probe.apply_project({ project_name: name })
        const panel = make_panel()
        const info = pane(panel, "ProjectInfoPane")
        const values = []
        const walk = (node) => {
            if (node.objectName === "info_value") values.push(node)
            for (let i = 0; i < node.children.length; ++i) walk(node.children[i])
        }
        walk(info)
        const [name_value, path_value] = values
        compare(name_value.text, name)
        compare(name_value.lineCount, 1)
        verify(name_value.truncated, "the name was not elided")
        verify(name_value.implicitWidth > name_value.width)
        verify(path_value.lineCount > 1, "the path did not wrap")
        verify(!path_value.truncated)
    }

    Component {
        id: wide_panel_component
        PropertiesPanel { width: 900; height: 400 }
    }

    // Any click on a clip inspector's tab strip hands the keyboard back and
    // switches nothing: on the live tab, on a dimmed tab (which lets it
    // through) and on the strip after the last tab. The strip's top corners
    // follow the panel's rounded ones.
    function test_tab_strip_clicks_hand_focus_back_data() {
        return [
            { tag: "text", kind: Kinds.Text, host: "TextInspectorHost" },
            { tag: "video", kind: Kinds.Video, host: "VideoInspectorHost" },
            { tag: "audio", kind: Kinds.Audio, host: "AudioInspectorHost" },
        ]
    }
    function test_tab_strip_clicks_hand_focus_back(data) {
        Theme.theme = 0
        publish_clip({ id: "c1", name: "Intro" }, data.kind)
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        const panel = createTemporaryObject(wide_panel_component, test)
        const strip = findChild(pane(panel, data.host), "inspector_tab_strip")
        verify(strip)
        const tabs = []
        const walk = (node) => {
            if (node.hasOwnProperty("selected") && node.hasOwnProperty("label")) tabs.push(node)
            for (let i = 0; i < node.children.length; ++i) walk(node.children[i])
        }
        walk(strip)
        verify(tabs.length >= 2)
        const click = (item, x, y) => {
            const before = AppState.interaction_counter
            mouseClick(item, x, y)
            compare(AppState.interaction_counter, before + 1)
        }
        click(tabs[0], tabs[0].width / 2, 25)
        click(tabs[1], tabs[1].width / 2, 25)
        click(strip, strip.width - 4, 25)
        compare(tabs[0].selected, true)
        compare(tabs[1].selected, false)
        // Saturating at the top of the int range.
        AppState.interaction_counter = 2147483647
        mouseClick(tabs[0], tabs[0].width / 2, 25)
        compare(AppState.interaction_counter, 2147483647)

        waitForRendering(panel)
        const image = grabImage(panel)
        const header = Qt.color(Theme.palette.border)
        compare(String(image.pixel(4, 25)), String(header))
        verify(String(image.pixel(0, 0)) !== String(header), "top-left corner is rounded: " + image.pixel(0, 0))
        verify(String(image.pixel(899, 0)) !== String(header), "top-right corner is rounded: " + image.pixel(899, 0))
    }

    Component {
        id: narrow_panel_component
        PropertiesPanel { width: 350; height: 400 }
    }

    // In the panel at its narrowest the text and video tabs are wider than
    // the strip: it has the shared horizontal bar along its bottom, 10 px
    // high, and dragging it scrolls the tabs. The audio tabs fit, as do all
    // of them in a wide panel: no bar.
    function test_tab_strip_has_a_bar_while_its_tabs_overflow_data() {
        return [
            { tag: "text", kind: Kinds.Text, host: "TextInspectorHost", overflows: true },
            { tag: "video", kind: Kinds.Video, host: "VideoInspectorHost", overflows: true },
            { tag: "audio", kind: Kinds.Audio, host: "AudioInspectorHost", overflows: false },
        ]
    }
    function test_tab_strip_has_a_bar_while_its_tabs_overflow(data) {
        publish_clip({ id: "c1", name: "Intro" }, data.kind)
        TimelineState.selected_track = "t1"
        TimelineState.selected_clip = "c1"
        const wide = createTemporaryObject(wide_panel_component, test)
        const wide_bar = findChild(pane(wide, data.host), "tab_strip_scroll")
        verify(wide_bar)
        verify(!wide_bar.visible, "the tabs fit a wide panel")
        wide.destroy()

        const panel = createTemporaryObject(narrow_panel_component, test)
        const strip = findChild(pane(panel, data.host), "inspector_tab_strip")
        const bar = findChild(strip, "tab_strip_scroll")
        verify(bar)
        compare(bar.content_length > 350, data.overflows, "tabs " + bar.content_length + " px wide")
        compare(bar.visible, data.overflows)
        if (!data.overflows) return
        const at = bar.mapToItem(strip, 0, 0)
        compare(at.x, 0)
        compare(at.y, 40)
        compare(bar.width, 350)
        compare(bar.height, 10)
        // A drag along the bar scrolls the tabs.
        const view = bar.flickable
        compare(view.contentX, 0)
        mousePress(bar, 5, 5)
        mouseMove(bar, 105, 5)
        mouseRelease(bar, 105, 5)
        verify(view.contentX > 0, "scrolled to " + view.contentX)
    }

    function test_number_helpers_data() {
        return [
            { tag: "plain", text: "12.5", value: 12.5 },
            { tag: "clamped", text: "250", value: 100 },
            { tag: "inf", text: "inf", value: undefined },
            { tag: "blanks around", text: " 3 ", value: 3 },
            { tag: "blank inside", text: "1 3", value: undefined },
            { tag: "hex", text: "0x1f", value: undefined },
        ]
    }
    function test_number_helpers(data) {
        compare(ClipInspector.parse_number(data.text, 0, 100), data.value)
        compare(ClipInspector.format_number(2.675, 2), "2.68")
        compare(ClipInspector.format_number(0.1 + 0.2), "0.30000000000000004")
    }

    function test_screenshot_of_project_information() {
        Theme.theme = 0
        publish_sample_project()
        const panel = make_panel()
        waitForRendering(panel)
        const image = grabImage(panel)
        image.save("properties_panel.png")
        const info = pane(panel, "ProjectInfoPane")
        // Header title at the top, rows below it in the body.
        const title = findChild(info, "panel_header_title")
        compare(title.text, "Inspector")
        verify(title.mapToItem(panel, 0, 0).y < 50)
        const header_point = findChild(info, "ProjectInfoHeader").mapToItem(panel, 2, 25)
        compare(image.pixel(header_point.x, header_point.y), Qt.color(Theme.palette.border))
        const rows = []
        const walk = (node) => {
            if (node.objectName === "info_label") rows.push(node)
            for (let i = 0; i < node.children.length; ++i) walk(node.children[i])
        }
        walk(info)
        const first = rows[0].mapToItem(panel, 0, 0)
        verify(first.y >= 50 + Theme.palette.spacing_large - 1)
        compare(first.x, Theme.palette.spacing_large)
        // Rows stack downwards, a long path making its row taller, not cut.
        for (let i = 1; i < rows.length; ++i)
            verify(rows[i].mapToItem(panel, 0, 0).y > rows[i - 1].mapToItem(panel, 0, 0).y)
    }
}
