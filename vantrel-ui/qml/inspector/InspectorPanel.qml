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

    Loader { objectName: "ProjectInfoPane"; anchors.fill: parent; active: !panel.has_selection }
    Loader { objectName: "ClipNotFoundPane"; anchors.fill: parent; active: panel.has_selection && !panel.found }
    Loader { objectName: "TextInspectorHost"; anchors.fill: parent; active: panel.is_text_clip }
    Loader { objectName: "VideoInspectorHost"; anchors.fill: parent; active: panel.found && panel.kind !== Kinds.Audio && panel.kind !== Kinds.Text }
    Loader { objectName: "AudioInspectorHost"; anchors.fill: parent; active: panel.found && panel.kind === Kinds.Audio }
}
