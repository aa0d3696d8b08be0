import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantrel

// The row above the timeline: history, split, marker and delete; the playhead
// and end timecodes; the loop, magnet, snap and link modes and unlink; Fit and
// the zoom slider between "−" and "+". It keeps no state: every button reads
// and acts on the UI globals, so a shortcut and a click always agree.
Item {
    id: toolbar
    property real bar_height: Theme.palette.bar_height
    height: bar_height

    readonly property real padding: Theme.palette.spacing_small
    // The narrowest bar that shows every button whole: the window keeps at
    // least this room for it, so the zoom's "+" stays within reach.
    readonly property real minimum_width: row.implicitWidth + 2 * Theme.palette.spacing_medium
    readonly property var timeline: Session.project.timeline
    // The helpers read the program's projection themselves; reading the record
    // here asks them again with every snapshot.
    readonly property bool split_possible: Session.project ? EditorActions.can_split() : false
    readonly property bool has_selection: EditorActions.has_selection()
    readonly property bool unlink_possible: Session.project ? EditorActions.selection_has_links() : false

    readonly property string timecode: {
        const t = Session.project.timeline
        const now = TimelineMath.format_timecode(TimelineState.playhead, t.rate_num, t.rate_den,
                                                 t.drop_frame)
        const end = TimelineMath.format_timecode(EditorActions.timeline_end(), t.rate_num,
                                                 t.rate_den, t.drop_frame)
        return now + " / " + end
    }

    function flip_magnet() {
        TimelineState.magnet_enabled = !TimelineState.magnet_enabled
        Session.set_magnet(TimelineState.magnet_enabled)
    }
    function flip_linkage() {
        TimelineState.linkage_enabled = !TimelineState.linkage_enabled
        Session.set_linkage(TimelineState.linkage_enabled)
    }
    function unlink() {
        if (EditorActions.selection_has_links()) Session.unlink_clips(TimelineState.selected_clips)
    }
    // Fit shows the whole timeline: the zoom that puts its end just inside the
    // view, from its start.
    function fit() {
        TimelineState.zoom = TimelineMath.fit_zoom(EditorActions.timeline_end(),
                                                   TimelineInteraction.lanes_width)
        TimelineInteraction.scroll_x = 0
    }
    function step_zoom(step) {
        const p = TimelineMath.step_position(zoom_slider.value, step)
        EditorActions.zoom_keeping_focus(TimelineMath.position_to_zoom(p))
    }
    // The zoom of a slider position, as a drag of the thumb applies it; the
    // position is kept within the slider's range, and what is not a number
    // changes nothing.
    function zoom_to_position(p) {
        if (!isFinite(p)) return
        const q = Math.max(zoom_slider.from, Math.min(zoom_slider.to, p))
        EditorActions.zoom_keeping_focus(TimelineMath.position_to_zoom(q))
    }

    RowLayout {
        id: row
        // 10 px before the first button and after the last.
        x: Theme.palette.spacing_medium
        y: toolbar.padding
        width: toolbar.width - 2 * Theme.palette.spacing_medium
        height: toolbar.bar_height - 2 * toolbar.padding
        spacing: Theme.palette.spacing_tiny

        ToolbarTextButton {
            objectName: "toolbar_undo"; text: "Undo"; bar_height: toolbar.bar_height
            enabled: Session.can_undo
            onClicked: EditorActions.undo()
        }
        ToolbarTextButton {
            objectName: "toolbar_redo"; text: "Redo"; bar_height: toolbar.bar_height
            enabled: Session.can_redo
            onClicked: EditorActions.redo()
        }
        Item { objectName: "toolbar_gap_1"; Layout.preferredWidth: toolbar.padding; Layout.preferredHeight: row.height }
        ToolbarTextButton {
            objectName: "toolbar_split"; text: "Split"; bar_height: toolbar.bar_height
            enabled: toolbar.split_possible
            onClicked: EditorActions.split_at_playhead()
        }
        ToolbarTextButton {
            objectName: "toolbar_marker"; text: "Marker"; bar_height: toolbar.bar_height
            onClicked: EditorActions.add_marker_at_playhead()
        }
        ToolbarTextButton {
            objectName: "toolbar_delete"; text: "Delete"; bar_height: toolbar.bar_height
            enabled: toolbar.has_selection
            onClicked: EditorActions.delete_selection()
        }
        Item {
            objectName: "toolbar_timecode_box"
            Layout.fillWidth: true
            Layout.minimumWidth: timecode_label.implicitWidth
            Layout.preferredHeight: row.height
            Label {
                id: timecode_label
                objectName: "toolbar_timecode"
                anchors.fill: parent
                text: toolbar.timecode
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                mono: true
                text_style: Theme.palette.text_small
                color: Theme.palette.text_secondary
            }
        }
        ToolbarTextButton {
            objectName: "toolbar_loop"; text: "Loop"; bar_height: toolbar.bar_height
            toggle: true; active: TimelineState.loop_enabled
            onClicked: EditorActions.toggle_loop()
        }
        ToolbarTextButton {
            objectName: "toolbar_magnet"; text: "Magnet"; bar_height: toolbar.bar_height
            toggle: true; active: TimelineState.magnet_enabled
            onClicked: toolbar.flip_magnet()
        }
        ToolbarTextButton {
            objectName: "toolbar_snap"; text: "Snap"; bar_height: toolbar.bar_height
            toggle: true; active: TimelineState.snap_enabled
            onClicked: TimelineState.snap_enabled = !TimelineState.snap_enabled
        }
        ToolbarTextButton {
            objectName: "toolbar_link"; text: "Link"; bar_height: toolbar.bar_height
            toggle: true; active: TimelineState.linkage_enabled
            onClicked: toolbar.flip_linkage()
        }
        ToolbarTextButton {
            objectName: "toolbar_unlink"; text: "Unlink"; bar_height: toolbar.bar_height
            enabled: toolbar.unlink_possible
            onClicked: toolbar.unlink()
        }
        Item { objectName: "toolbar_gap_2"; Layout.preferredWidth: toolbar.padding; Layout.preferredHeight: row.height }
        ToolbarTextButton {
            objectName: "toolbar_fit"; text: "Fit"; bar_height: toolbar.bar_height
            onClicked: toolbar.fit()
        }
        ToolbarTextButton {
            objectName: "toolbar_zoom_out"; text: "\u2212"; bar_height: toolbar.bar_height
            onClicked: toolbar.step_zoom(-8)
        }
        Slider {
            id: zoom_slider
            objectName: "toolbar_zoom_slider"
            Layout.preferredWidth: 110
            Layout.preferredHeight: row.height
            from: 0
            to: 100
            focusPolicy: Qt.StrongFocus
            value: TimelineMath.zoom_to_position(TimelineState.zoom)
            onMoved: toolbar.zoom_to_position(value)
            // Assistive technology reads and moves the zoom through the node
            // below, whose actions zoom as a drag does. The toolkit's own slider
            // node is left out (it names no range, and its actions would move
            // the thumb without zooming).
            Accessible.ignored: true
            Item {
                id: zoom_access
                objectName: "zoom_access"
                anchors.fill: parent
                // A client sets a position by writing `value`; the write zooms,
                // and the node goes back to showing the slider's position. The
                // Binding element (not a binding, which a write would remove)
                // keeps it following the slider.
                property real value: 0
                Binding on value { value: zoom_slider.value }
                readonly property real minimumValue: zoom_slider.from
                readonly property real maximumValue: zoom_slider.to
                readonly property real stepSize: 1
                Accessible.role: Accessible.Slider
                Accessible.name: "Zoom"
                Accessible.onIncreaseAction: toolbar.zoom_to_position(zoom_slider.value + stepSize)
                Accessible.onDecreaseAction: toolbar.zoom_to_position(zoom_slider.value - stepSize)
                onValueChanged: {
                    if (Math.abs(value - zoom_slider.value) < 0.000001) return
                    const wanted = value
                    value = zoom_slider.value
                    toolbar.zoom_to_position(wanted)
                }
            }
        }
        ToolbarTextButton {
            objectName: "toolbar_zoom_in"; text: "+"; bar_height: toolbar.bar_height
            onClicked: toolbar.step_zoom(8)
        }
    }

    Rectangle {
        id: bottom_divider
        objectName: "toolbar_divider"
        x: 0
        y: toolbar.bar_height - Theme.palette.border_width
        width: toolbar.width
        height: Theme.palette.border_width
        color: Theme.palette.panel_alt
    }
}
