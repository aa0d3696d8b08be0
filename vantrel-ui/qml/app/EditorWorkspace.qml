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

    // The side panels keep the widths the user gave them while the preview
    // keeps room for its timecodes; where the row is too narrow for both
    // (a smaller window, the assistant shown), the side panels give up width
    // in proportion to what they have above their minimum, never below it.
    readonly property real side_minimum: palette_.side_panel_min_width
    readonly property real wanted_inspector: page.window.inspector_panel_width
    readonly property real wanted_assistant: assistant_shown ? page.window.assistant_panel_width : 0
    readonly property real side_room: row_width - 2 * splitter_thickness
                                      - (assistant_shown ? splitter_thickness : 0)
                                      - preview_panel.minimum_width
    readonly property real side_overflow: Math.max(0, library_width + wanted_inspector + wanted_assistant - side_room)
    readonly property real side_slack: Math.max(0, library_width - side_minimum)
                                       + Math.max(0, wanted_inspector - side_minimum)
                                       + (assistant_shown ? Math.max(0, wanted_assistant - side_minimum) : 0)
    function yielded(wanted) {
        if (side_overflow <= 0 || side_slack <= 0 || wanted <= side_minimum) return wanted
        const share = Math.min(1, side_overflow / side_slack)
        return wanted - (wanted - side_minimum) * share
    }
    readonly property real shown_library: yielded(library_width)
    readonly property real shown_inspector: yielded(wanted_inspector)
    readonly property real shown_assistant: assistant_shown ? yielded(wanted_assistant) : 0
    // The timeline likewise keeps its height while the panels above it keep
    // theirs, giving up height down to its own minimum.
    readonly property real upper_minimum: Math.max(preview_panel.minimum_height,
        assistant_shown && assistant_panel.item ? assistant_panel.item.minimum_height : 0)
    readonly property real shown_timeline: Math.max(palette_.timeline_min_height,
        Math.min(page.window.timeline_panel_height,
                 height - bar_height - 3 * pane_spacing - gap - splitter_thickness - upper_minimum))
    // The narrowest window in which the page shows every panel whole: the
    // side panels at their minimum, the preview at its own, and the
    // timeline's toolbar with every button.
    readonly property real minimum_width: Math.max(
        2 * gap + 2 * splitter_thickness + 2 * side_minimum
            + (assistant_shown ? splitter_thickness + side_minimum : 0)
            + preview_panel.minimum_width,
        2 * gap + timeline_view.minimum_width)
    readonly property real minimum_height: bar_height + 3 * pane_spacing + upper_minimum
                                           + splitter_thickness + palette_.timeline_min_height + gap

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
                             - page.splitter_thickness - page.shown_timeline
                             - 2 * page.pane_spacing)

            readonly property real assistant_share: page.assistant_shown
                ? page.splitter_thickness + page.shown_assistant : 0

            LibraryPanel {
                id: library_panel
                objectName: "library_panel"
                x: 0
                width: page.shown_library
                height: upper_row.height
            }
            PanelSplitter {
                id: library_splitter
                objectName: "library_splitter"
                kind: "left"
                x: library_panel.x + library_panel.width + page.pane_spacing
                width: page.splitter_thickness
                height: upper_row.height
                position: page.shown_library
                onResized: (value) => page.window.library_panel_width = value
            }
            PreviewPanel {
                id: preview_panel
                objectName: "preview_panel"
                x: library_splitter.x + library_splitter.width + page.pane_spacing
                width: Math.max(0, upper_row.width - page.shown_library
                                - page.shown_inspector - 2 * page.splitter_thickness
                                - upper_row.assistant_share)
                height: upper_row.height
            }
            PanelResizeHandle {
                id: inspector_splitter
                objectName: "inspector_splitter"
                x: preview_panel.x + preview_panel.width + page.pane_spacing
                height: upper_row.height
                panel_width: page.shown_inspector
                onResized: (value) => page.window.inspector_panel_width = value
            }
            PropertiesPanel {
                id: inspector_panel
                objectName: "inspector_panel"
                x: inspector_splitter.x + inspector_splitter.width + page.pane_spacing
                width: page.shown_inspector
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
                    panel_width: page.shown_assistant
                    onResized: (value) => page.window.assistant_panel_width = value
                }
            }
            Loader {
                id: assistant_panel
                objectName: "assistant_panel"
                active: page.assistant_shown
                x: assistant_splitter.x + page.splitter_thickness + page.pane_spacing
                width: page.shown_assistant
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
            panel_height: page.shown_timeline
            onResized: (value) => page.window.timeline_panel_height = value
        }

        Item {
            id: timeline_panel
            objectName: "timeline_panel"
            x: page.gap
            y: timeline_splitter.y + timeline_splitter.height + page.pane_spacing
            width: page.row_width
            height: page.shown_timeline
            TimelinePanel {
                id: timeline_view
                anchors.fill: parent
            }
        }
    }
}
