import QtQuick
import Vantrel

// The editor page: the top bar above a body that holds, left to right, the
// library, the preview, the inspector and (on demand) the assistant, each pair
// separated by a splitter, and below them, behind a horizontal splitter, the
// timeline. Side panels and the timeline keep the sizes the user dragged them
// to (held by the window); the preview panel alone absorbs width changes and
// the upper row height changes.
Item {
    id: page
    objectName: "editor_workspace"
    required property var window

    readonly property var palette_: Theme.palette
    readonly property real bar_height: palette_.bar_height
    readonly property real splitter_thickness: palette_.panel_gap
    // A width restored from an earlier layout obeys the same range as a drag.
    readonly property real library_width: LibraryLayout.clamp_panel_width(
        page.window.library_panel_width, palette_.side_panel_min_width, palette_.side_panel_max_width)
    readonly property real gap: palette_.spacing_small
    readonly property real pane_spacing: palette_.spacing_none
    readonly property bool assistant_shown: AppState.assistant_visible
    readonly property real row_width: window.window_width - 2 * gap

    TopBar {
        id: top_bar
        x: 0
        y: 0
        width: page.window.width
        height: page.bar_height
    }

    Item {
        id: workspace_body
        objectName: "workspace_body"
        x: 0
        y: top_bar.height + page.pane_spacing
        width: page.window.window_width
        height: page.height - y

        Item {
            id: upper_row
            objectName: "upper_row"
            x: page.gap
            y: page.pane_spacing
            width: page.row_width
            height: Math.max(0, workspace_body.height - page.pane_spacing - page.gap
                             - page.splitter_thickness - page.window.timeline_panel_height
                             - 2 * page.pane_spacing)

            readonly property real assistant_share: page.assistant_shown
                ? page.splitter_thickness + page.window.assistant_panel_width : 0

            LibraryPanel {
                id: library_panel
                objectName: "library_panel"
                x: 0
                width: page.library_width
                height: upper_row.height
            }
            PanelSplitter {
                id: library_splitter
                objectName: "library_splitter"
                kind: "left"
                x: library_panel.x + library_panel.width + page.pane_spacing
                width: page.splitter_thickness
                height: upper_row.height
                position: page.library_width
                onResized: (value) => page.window.library_panel_width = value
            }
            PreviewPanel {
                id: preview_panel
                objectName: "preview_panel"
                x: library_splitter.x + library_splitter.width + page.pane_spacing
                width: Math.max(0, upper_row.width - page.library_width
                                - page.window.inspector_panel_width - 2 * page.splitter_thickness
                                - upper_row.assistant_share)
                height: upper_row.height
            }
            PanelResizeHandle {
                id: inspector_splitter
                objectName: "inspector_splitter"
                x: preview_panel.x + preview_panel.width + page.pane_spacing
                height: upper_row.height
                panel_width: page.window.inspector_panel_width
                onResized: (value) => page.window.inspector_panel_width = value
            }
            PropertiesPanel {
                id: inspector_panel
                objectName: "inspector_panel"
                x: inspector_splitter.x + inspector_splitter.width + page.pane_spacing
                width: page.window.inspector_panel_width
                height: upper_row.height
            }
            Loader {
                id: assistant_splitter
                objectName: "assistant_splitter"
                active: page.assistant_shown
                x: inspector_panel.x + inspector_panel.width + page.pane_spacing
                width: page.splitter_thickness
                height: upper_row.height
                sourceComponent: PanelResizeHandle {
                    panel_width: page.window.assistant_panel_width
                    onResized: (value) => page.window.assistant_panel_width = value
                }
            }
            Loader {
                id: assistant_panel
                objectName: "assistant_panel"
                active: page.assistant_shown
                x: assistant_splitter.x + page.splitter_thickness + page.pane_spacing
                width: page.window.assistant_panel_width
                height: upper_row.height
                sourceComponent: AssistantPanel {}
            }
        }

        PanelHeightResizeHandle {
            id: timeline_splitter
            objectName: "timeline_splitter"
            x: page.gap
            y: upper_row.y + upper_row.height + page.pane_spacing
            width: page.row_width
            panel_height: page.window.timeline_panel_height
            onResized: (value) => page.window.timeline_panel_height = value
        }

        Item {
            id: timeline_panel
            objectName: "timeline_panel"
            x: page.gap
            y: timeline_splitter.y + timeline_splitter.height + page.pane_spacing
            width: page.row_width
            height: page.window.timeline_panel_height
            TimelinePanel {
                anchors.fill: parent
            }
        }
    }
}
