import QtQuick
import Vantrel

// The inspector: exactly one pane at a time, chosen by the selection — the
// project information without a selection, a "not found" pane when the
// selected clip is gone, else the text, audio or video inspector by the kind of
// the clip's track.
PanelFrame {
    id: panel
    readonly property bool has_selection: TimelineState.selected_clip !== ""
    // Looked up by the clip's id, so an undo or a move to another track keeps
    // the clip inspected.
    readonly property var selected_clip: {
        Session.project
        return has_selection ? EditorActions.selected_clip_row() : ({ found: false, track_kind: Kinds.Video })
    }
    readonly property bool found: has_selection && selected_clip.found === true
    readonly property int kind: Number(selected_clip.track_kind)
    readonly property bool is_text_clip: found && kind === Kinds.Text
    readonly property var clip: found && selected_clip.clip ? selected_clip.clip : ({})

    // The open project as the user knows it; every value comes from the last
    // published snapshot, so it follows saves, canvas and rate changes.
    readonly property var project_info_rows: {
        const p = Session.project
        const t = p.timeline || {}
        const w = Math.round(Number(t.canvas_width) || 0)
        const h = Math.round(Number(t.canvas_height) || 0)
        const num = Number(t.rate_num) || 0
        const den = Number(t.rate_den) || 0
        // The name the top bar shows: the file's, once the project has one.
        const name = Session.title !== "" ? Session.title : (p.project_name ? String(p.project_name) : "")
        return [
            // A name is read as words: one line, its end elided.
            { label: "Name", value: name, elide: true },
            { label: "Path", value: Session.has_path ? Session.path : "Not saved yet" },
            { label: "Imported media", value: String(p.media ? p.media.count : 0) },
            { label: "Timeline name", value: String(t.timeline_name || "") },
            { label: "Width", value: String(w) },
            { label: "Height", value: String(h) },
            { label: "Frame rate", value: den > 0 ? ClipInspector.format_number(num / den, 3) : "" },
            { label: "Resolution", value: w + "\u00d7" + h },
            { label: "Aspect ratio", value: String(t.aspect_name || "") },
        ]
    }

    Loader {
        objectName: "ProjectInfoPane"
        anchors.fill: parent
        active: !panel.has_selection
        sourceComponent: ProjectInfoPane { rows: panel.project_info_rows }
    }
    Loader {
        objectName: "ClipNotFoundPane"
        anchors.fill: parent
        active: panel.has_selection && !panel.found
        sourceComponent: ClipNotFoundPane {}
    }
    // The three clip inspectors share the tabbed frame; what each shows under
    // its first tab is filled in by the inspector of that kind.
    Loader {
        objectName: "TextInspectorHost"
        anchors.fill: parent
        active: panel.is_text_clip
        sourceComponent: ClipPropertiesFrame {
            tab_labels: ["Text", "Animation", "Tracking", "Text to speech", "AI avatars"]
            TextClipProperties { objectName: "TextInspectorContent"; clip: panel.clip; anchors.fill: parent }
        }
    }
    Loader {
        objectName: "VideoInspectorHost"
        anchors.fill: parent
        active: panel.found && panel.kind !== Kinds.Audio && panel.kind !== Kinds.Text
        sourceComponent: ClipPropertiesFrame {
            tab_labels: ["Video", "Animation", "Tracking", "Adjustment"]
            VideoClipProperties { objectName: "VideoInspectorContent"; clip: panel.clip; anchors.fill: parent }
        }
    }
    Loader {
        objectName: "AudioInspectorHost"
        anchors.fill: parent
        active: panel.found && panel.kind === Kinds.Audio
        sourceComponent: AudioClipProperties {
            clip: panel.clip
            track_id: panel.found && panel.selected_clip.track_id !== undefined
                      ? String(panel.selected_clip.track_id) : ""
        }
    }

    // The first inspector the program builds pays for what every later one
    // reuses: its types' tables, the memory its items take, the glyphs its
    // labels and value boxes draw. Quiet moments after the panel appears pay
    // that instead, so that the first click on a clip answers as fast as the
    // next: one inspector of each kind is built in the background, outside
    // the window and for no clip, then dropped, and the characters they draw
    // are drawn once, clipped away, in each of their sizes and weights. Each
    // of these is one slice, begun only while the user is doing nothing
    // (`UserActivity.quiet`: no gesture, drag, playback or scroll, the pointer
    // still) and built a little per frame, so no slice lands inside a gesture
    // nor holds a frame. The pane a selection shows is still built when the
    // selection asks for it.
    property int warm_up_step: -1
    readonly property var warm_up_styles: [Theme.palette.text_body, Theme.palette.text_small,
                                          Theme.palette.text_label, Theme.palette.text_strong,
                                          Theme.palette.text_title, { size: 24, weight: 800 }]
    // Each slice: an inspector kind, or the glyphs of one text style.
    readonly property var warm_up_kinds: [warm_video, warm_text, warm_audio]
                                         .concat(warm_up_styles.map(style => ({ glyphs: style })))
    Component { id: warm_video; ClipPropertiesFrame { VideoClipProperties {} } }
    Component { id: warm_text; ClipPropertiesFrame { TextClipProperties {} } }
    Component { id: warm_audio; AudioClipProperties {} }
    Component {
        id: warm_glyphs
        Label {
            accessible_role: Accessible.NoRole
            text: " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                  + "abcdefghijklmnopqrstuvwxyz{|}~\u00b0\u00d7\u2026\u2013\u2014\u2212\u2022"
        }
    }
    // The glyph label being built, or true while the loader below builds an
    // inspector: no next slice begins meanwhile.
    property var warm_up_incubator: null
    readonly property bool warm_up_done: warm_up_step >= warm_up_kinds.length
    function warm_up_next() {
        ++warm_up_step
        if (warm_up_done) {
            // The glyphs have been drawn: their labels go.
            const labels = warm_up_glyph_box.children
            for (let i = 0; i < labels.length; ++i) labels[i].destroy()
            return
        }
        const kind = warm_up_kinds[warm_up_step]
        if (!kind.glyphs) {
            warm_up_incubator = true
            warm_up_loader.sourceComponent = kind
            warm_up_loader.active = true
            return
        }
        // Labels stay in the clipped box, where the window draws them.
        const incubator = warm_glyphs.incubateObject(warm_up_glyph_box, { text_style: kind.glyphs }, Qt.Asynchronous)
        const done = () => { warm_up_incubator = null }
        if (!incubator || incubator.status !== Component.Loading) {
            done()
            return
        }
        warm_up_incubator = incubator
        incubator.onStatusChanged = (status) => { if (status !== Component.Loading) done() }
    }
    // Activity during an inspector's build drops what is built so far: that
    // slice begins again in the next quiet spell instead of finishing inside
    // the gesture.
    Connections {
        target: UserActivity
        function onQuiet_changed() {
            if (UserActivity.quiet || !warm_up_loader.active) return
            warm_up_loader.active = false
            --panel.warm_up_step
            panel.warm_up_incubator = null
        }
    }
    // A panel that goes while a label is being built leaves it to be dropped
    // when it is complete. Values typed in the inspector go out before it
    // goes (the editor page giving way to the expanded preview).
    Component.onDestruction: {
        AppState.commit_typed_values()
        const incubator = warm_up_incubator
        if (incubator && incubator !== true)
            incubator.onStatusChanged = (status) => { if (incubator.object) incubator.object.destroy() }
    }
    // The next slice begins a moment into a quiet spell and after the last
    // one is built; any activity puts it off until the next quiet spell.
    Timer {
        id: warm_up_timer
        interval: 100
        repeat: true
        running: !panel.warm_up_done && panel.warm_up_incubator === null && UserActivity.quiet
        onTriggered: panel.warm_up_next()
    }
    // Builds one inspector kind a little per frame, hidden and for no clip,
    // and drops it once it is complete.
    Loader {
        id: warm_up_loader
        visible: false
        width: 0
        height: 0
        active: false
        asynchronous: true
        onStatusChanged: {
            if (status === Loader.Loading || !active) return
            // Dropped once the loader is done with it (the panel may be gone by then).
            Qt.callLater(() => {
                if (!warm_up_loader) return
                warm_up_loader.active = false
                panel.warm_up_incubator = null
            })
        }
    }
    Item {
        id: warm_up_glyph_box
        width: 0
        height: 0
        clip: true
    }
}
