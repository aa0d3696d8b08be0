import QtQuick
import QtQuick.Shapes
import Vantrel

// The player panel: header, the viewport with the latest frame (fitted to the
// canvas, zoomed and panned), the snap guides, the selected clip's transform
// box and its drags, and the transport bar below.
Rectangle {
    id: panel
    objectName: "preview_panel_frame"
    color: Theme.palette.surface_alt
    radius: Theme.palette.radius_medium
    clip: true

    readonly property var timeline: Session.project.timeline
    readonly property real canvas_width: Number(timeline.canvas_width)
    readonly property real canvas_height: Number(timeline.canvas_height)
    // A project without a canvas size (none open, or a broken record) is never
    // fitted, zoomed or hit-tested: the ratios below would divide by zero.
    readonly property bool canvas_known: isFinite(canvas_width) && isFinite(canvas_height)
                                         && canvas_width > 0 && canvas_height > 0
    readonly property bool view_known: canvas_known && viewport_width > 0 && viewport_height > 0
    readonly property real viewport_width: viewport.width
    readonly property real viewport_height: viewport.height
    readonly property real fitted_width: {
        if (!canvas_known) return 0
        const w = Math.min(viewport_width, viewport_height * (canvas_width / canvas_height))
        return isNaN(w) ? viewport_width : w
    }
    readonly property real fitted_height: canvas_known
        ? fitted_width / (canvas_width / canvas_height) : 0
    readonly property var timeline_end: {
        Session.project
        return TimelineMath.timeline_end_tick()
    }

    // The selected clip's box on screen; the override of a drag in progress
    // moves it before the project has changed.
    readonly property bool use_live: PreviewState.transform_override_active
        && PreviewState.transform_override_clip === TimelineState.selected_clip
        && !!PreviewState.transform_override.valid
    readonly property var gizmo: {
        if (!view_known || TimelineState.selected_clip === "") return no_gizmo
        // Re-asked whenever the project changes, or a transform is sent that
        // it does not hold yet: the clip may have moved.
        Session.project
        AppState.sent_count
        return TransformGizmo.gizmo_bounds(TimelineState.selected_clip, TimelineState.playhead,
                                           viewport_width, viewport_height, PreviewState.zoom,
                                           PreviewState.pan_x, PreviewState.pan_y, use_live,
                                           PreviewState.transform_override)
    }
    readonly property var no_gizmo: ({ valid: false, anchor_x: 0, anchor_y: 0, handle_x: 0,
                                       handle_y: 0, corner_x0: 0, corner_x1: 0, corner_x2: 0,
                                       corner_x3: 0, corner_y0: 0, corner_y1: 0, corner_y2: 0,
                                       corner_y3: 0, locked: false })

    // Canvas drag state.
    property string drag_clip_id: ""
    property int drag_mode: 0          // 0 none, 1 move, 2 corner scale, 3 rotate, 4 anchor
    property var drag_result: ({ valid: false, changed: false, snapped_x: false, snapped_y: false,
                                 guide_x: 0, guide_y: 0, rotation: 0 })
    property int drag_handle: 0        // 0 none, 1-4 corners, 5 rotation, 6 anchor
    property bool drag_changed: false
    property var hit_clip: ({ clip_id: "", track_id: "" })
    property bool panning: false
    property real pan_start_x: 0
    property real pan_start_y: 0
    property real pan_origin_x: 0
    property real pan_origin_y: 0
    property real press_x: 0
    property real press_y: 0
    property real zoom_at_pinch_start: 1.0

    readonly property real header_height: 50
    readonly property real padding: Theme.palette.spacing_medium
    readonly property real bar_gap: Theme.palette.padding_dialog
    // One row of 30 px, two when the panel is too narrow for the timecodes
    // and the buttons side by side.
    readonly property real bar_height: transport_bar.implicitHeight
    // The narrowest panel that shows its timecodes whole; the page keeps the
    // panel at least this wide.
    readonly property real minimum_width: transport_bar.minimum_width + 2 * padding
    // The header, a picture still worth looking at, the gap and the bar in
    // two rows: the page gives the panel no less.
    readonly property real minimum_viewport_height: 90
    readonly property real minimum_height: header_height + minimum_viewport_height + bar_gap
                                           + 2 * transport_bar.row_height + padding

    // --- viewport operations ------------------------------------------------

    function apply_viewport(v) {
        // A helper that is not installed answers zero: keep the view.
        if (!(v.zoom > 0)) return
        PreviewState.zoom = v.zoom
        PreviewState.pan_x = v.pan_x
        PreviewState.pan_y = v.pan_y
    }
    function clamp_viewport() {
        if (!view_known) return
        apply_viewport(TransformGizmo.clamp_pan(canvas_width, canvas_height, viewport_width,
                                                viewport_height, PreviewState.zoom,
                                                PreviewState.pan_x, PreviewState.pan_y))
    }
    function zoom_viewport_at(x, y, wanted) {
        if (!view_known) return
        apply_viewport(TransformGizmo.zoom_at_point(canvas_width, canvas_height, viewport_width,
                                                    viewport_height, PreviewState.zoom,
                                                    PreviewState.pan_x, PreviewState.pan_y,
                                                    x, y, wanted))
    }
    function pan_viewport_by(dx, dy) {
        if (!view_known) return
        apply_viewport(TransformGizmo.pan_by(canvas_width, canvas_height, viewport_width,
                                             viewport_height, PreviewState.zoom,
                                             PreviewState.pan_x, PreviewState.pan_y, dx, dy))
    }
    function start_pan(x, y) {
        AppState.request_focus()
        panning = true
        pan_start_x = x
        pan_start_y = y
        pan_origin_x = PreviewState.pan_x
        pan_origin_y = PreviewState.pan_y
    }
    function pan_to(x, y) {
        if (!view_known) return
        apply_viewport(TransformGizmo.clamp_pan(canvas_width, canvas_height, viewport_width,
                                                viewport_height, PreviewState.zoom,
                                                pan_origin_x + (x - pan_start_x),
                                                pan_origin_y + (y - pan_start_y)))
    }
    function wheel_at(x, y, dx, dy, modifiers) {
        AppState.request_focus()
        if (modifiers & (Qt.ControlModifier | Qt.MetaModifier))
            zoom_viewport_at(x, y, PreviewState.zoom * Math.pow(1.0015, dy))
        else
            pan_viewport_by(dx, dy)
    }
    function pinch_started() { zoom_at_pinch_start = PreviewState.zoom }
    function pinch_updated(x, y, scale) { zoom_viewport_at(x, y, zoom_at_pinch_start * scale) }

    // --- gizmo hit test, drag and commit ------------------------------------

    function hit_handle(x, y) {
        const g = gizmo
        // A locked clip's frame has no handles to take.
        if (!g.valid || g.locked) return 0
        const points = [[g.handle_x, g.handle_y, 5], [g.anchor_x, g.anchor_y, 6],
                        [g.corner_x0, g.corner_y0, 1], [g.corner_x1, g.corner_y1, 2],
                        [g.corner_x2, g.corner_y2, 3], [g.corner_x3, g.corner_y3, 4]]
        for (const p of points) {
            const dx = x - p[0]
            const dy = y - p[1]
            if (dx * dx + dy * dy <= 100) return p[2]
        }
        return 0
    }

    function gizmo_press(x, y) {
        press_x = x
        press_y = y
        if (!view_known) return
        drag_handle = hit_handle(x, y)
        if (drag_handle !== 0) {
            drag_mode = drag_handle === 5 ? 3 : drag_handle === 6 ? 4 : 2
            drag_clip_id = TimelineState.selected_clip
            return
        }
        hit_clip = TransformGizmo.gizmo_handles(TimelineState.playhead, x, y, viewport_width,
                                                viewport_height, PreviewState.zoom,
                                                PreviewState.pan_x, PreviewState.pan_y)
        if (hit_clip.clip_id !== "") {
            const s = ModelLookup.update_row(hit_clip.track_id, hit_clip.clip_id,
                                             TimelineState.linkage_enabled)
            TimelineState.selected_clip = s.clip_id
            TimelineState.selected_track = s.track_id
            TimelineState.selected_clips = s.clip_ids
            drag_mode = 1
            drag_clip_id = hit_clip.clip_id
            return
        }
        if (TimelineState.selected_clip === "") {
            EditorActions.clear_selection()
            return
        }
        if (TransformGizmo.gizmo_contains(TimelineState.selected_clip, TimelineState.playhead,
                                          x, y, viewport_width, viewport_height,
                                          PreviewState.zoom, PreviewState.pan_x,
                                          PreviewState.pan_y)) {
            drag_mode = 1
            drag_clip_id = TimelineState.selected_clip
            return
        }
        EditorActions.clear_selection()
    }

    function gizmo_drag_update(x, y) {
        const args = [drag_clip_id, TimelineState.playhead, press_x, press_y, x, y,
                      viewport_width, viewport_height, PreviewState.zoom, PreviewState.pan_x,
                      PreviewState.pan_y]
        let r
        if (drag_mode === 1) r = TransformGizmo.gizmo_move(...args, 6.0)
        else if (drag_mode === 2) r = TransformGizmo.gizmo_scale(...args)
        else if (drag_mode === 3) r = TransformGizmo.gizmo_rotate(...args, 3.0)
        else if (drag_mode === 4) r = TransformGizmo.gizmo_anchor(...args)
        else return
        drag_result = r
        if (!r.valid) return
        drag_changed = true
        PreviewState.transform_override_clip = drag_clip_id
        PreviewState.transform_override = r
        PreviewState.transform_commit_pending = false
        PreviewState.transform_override_active = true
        Session.preview_transform(drag_clip_id, r.position_x, r.position_y, r.anchor_x,
                                  r.anchor_y, r.scale, r.rotation, r.opacity,
                                  TimelineState.playhead)
    }

    function commit_transform(commit) {
        const r = drag_result
        if (drag_changed && r.valid && commit && r.changed) {
            EditorActions.send_transform(drag_clip_id, r, TimelineState.playhead)
            // The override stays shown until the edited project comes back
            // (or the edit is refused, below).
            PreviewState.transform_commit_pending = true
        } else if (drag_changed) {
            release_override()
        }
        drag_mode = 0
        drag_handle = 0
        drag_changed = false
    }

    function release_override() {
        Session.clear_transform_preview(TimelineState.playhead)
        PreviewState.transform_override_active = false
        PreviewState.transform_commit_pending = false
    }

    // A drag belongs to the selection it began with: when the selection
    // changes under it (Escape clears it, the timeline selects another clip)
    // the drag ends there as a grab taken away does, commits nothing, and the
    // preview shows the stored transform again; its release does nothing.
    Connections {
        target: TimelineState
        function onSelected_clipChanged() { if (panel.drag_mode !== 0) panel.commit_transform(false) }
    }
    // A committed edit that the program refuses brings no new project, so the
    // override would stay on screen for good; the refusal's message releases it.
    ChangeWatcher {
        value: Session.error_message
        onFired: {
            if (Session.error_message !== "" && PreviewState.transform_commit_pending)
                panel.release_override()
        }
    }
    // Leaving the editor page in the middle of a drag must not leave the
    // uncommitted transform on the preview.
    Component.onDestruction: {
        if (drag_changed) release_override()
    }
    // A smaller viewport pulls a zoomed canvas back within its limits.
    ChangeWatcher {
        value: panel.viewport_width + "x" + panel.viewport_height
        onFired: panel.clamp_viewport()
    }

    // --- element tree -------------------------------------------------------

    PanelHeader {
        id: header
        objectName: "preview_header"
        width: panel.width
        title: "Preview"
    }

    Item {
        id: body
        y: panel.header_height
        width: panel.width
        height: Math.max(0, panel.height - y)

        Item {
            id: viewport
            objectName: "preview_viewport"
            x: panel.padding
            width: Math.max(0, panel.width - 2 * panel.padding)
            height: Math.max(0, body.height - panel.bar_gap - panel.bar_height - panel.padding)
            clip: true

            FrameView {
                id: frame_image
                objectName: "preview_frame"
                source: PreviewState
                width: panel.fitted_width * PreviewState.zoom
                height: panel.fitted_height * PreviewState.zoom
                x: PreviewState.pan_x + (panel.viewport_width - width) * 0.5
                y: PreviewState.pan_y + (panel.viewport_height - height) * 0.5
            }

            MouseArea {
                id: canvas_area
                objectName: "preview_canvas_area"
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                preventStealing: true
                cursorShape: {
                    if (panel.panning) return Qt.ClosedHandCursor
                    if (panel.drag_mode === 0) {
                        const h = containsMouse ? panel.hit_handle(mouseX, mouseY) : 0
                        if (h === 1 || h === 3) return Qt.SizeFDiagCursor
                        if (h === 2 || h === 4) return Qt.SizeBDiagCursor
                        if (h === 5) return Qt.OpenHandCursor
                        if (h === 6) return Qt.CrossCursor
                        return Qt.ArrowCursor
                    }
                    if (panel.drag_handle === 1 || panel.drag_handle === 3) return Qt.SizeFDiagCursor
                    if (panel.drag_handle === 2 || panel.drag_handle === 4) return Qt.SizeBDiagCursor
                    return Qt.ClosedHandCursor
                }
                onPressed: (mouse) => {
                    if (mouse.button === Qt.LeftButton && !(mouse.modifiers & Qt.AltModifier)) {
                        // A drag starts from what the panes have sent: a
                        // value typed in a box goes out first.
                        AppState.commit_typed_values()
                        AppState.request_focus()
                        panel.gizmo_press(mouse.x, mouse.y)
                    } else {
                        panel.start_pan(mouse.x, mouse.y)
                    }
                }
                onPositionChanged: (mouse) => {
                    if (!pressed) return
                    if (panel.panning) panel.pan_to(mouse.x, mouse.y)
                    else if (panel.drag_mode !== 0) panel.gizmo_drag_update(mouse.x, mouse.y)
                }
                onReleased: (mouse) => {
                    if (panel.panning) panel.panning = false
                    else if (mouse.button === Qt.LeftButton) panel.commit_transform(true)
                }
                onCanceled: {
                    panel.panning = false
                    panel.commit_transform(false)
                }
                onWheel: (wheel) => {
                    panel.wheel_at(wheel.x, wheel.y, wheel.pixelDelta.x || wheel.angleDelta.x,
                                   wheel.pixelDelta.y || wheel.angleDelta.y, wheel.modifiers)
                    wheel.accepted = true
                }
            }

            PreviewGuides {
                id: guides
                panel: panel
            }

            PreviewGizmo {
                id: gizmo_overlay
                objectName: "preview_gizmo"
                anchors.fill: parent
                gizmo: panel.gizmo
                visible: panel.gizmo.valid === true
            }

            PreviewRotationReadout {
                objectName: "preview_rotation_readout"
                visible: panel.drag_mode === 3 && panel.drag_changed && panel.drag_result.valid === true
                rotation_degrees: Number(panel.drag_result.rotation)
                handle_x: panel.gizmo.handle_x
                handle_y: panel.gizmo.handle_y
            }

            // Said only when playback falls far behind: most pictures are
            // skipped to keep the rest with the sound.
            Label {
                objectName: "preview_playback_behind"
                visible: TimelineState.playing && PreviewState.playback_behind
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: Theme.palette.spacing_medium
                color: Theme.palette.text_secondary
                text: "Playback can't keep up here: pictures are skipped to stay with the sound"
            }

            PinchArea {
                id: pinch_area
                objectName: "preview_pinch"
                anchors.fill: parent
                enabled: true
                onPinchStarted: panel.pinch_started()
                onPinchUpdated: (pinch) => panel.pinch_updated(pinch.center.x, pinch.center.y,
                                                               pinch.scale)
            }
        }

        PreviewTransportBar {
            id: transport_bar
            objectName: "preview_transport_bar"
            x: panel.padding
            y: viewport.height + panel.bar_gap
            width: viewport.width
            height: panel.bar_height
            timeline: panel.timeline
            end: panel.timeline_end
        }
    }
}
