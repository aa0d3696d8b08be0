import QtQuick
import Vantrel

// The preview panel: its header, the viewport with the latest frame, and the
// transport bar (current and total time, play/pause, the zoom label that
// resets the view, and the button that opens the full-window player).
PanelFrame {
    id: panel
    readonly property var timeline: Session.project.timeline
    readonly property real end_tick: {
        // Re-asked on every snapshot of the project the program holds.
        Session.project
        const r = TimelineMath.timeline_end_tick()
        return Number(r.end_tick) > 0 ? Number(r.end_tick) : 0
    }
    readonly property real transport_height: 44

    PanelHeader {
        id: header
        objectName: "preview_header"
        width: panel.width
        title: "Preview"
    }

    Item {
        id: viewport
        objectName: "preview_viewport"
        y: header.height
        width: panel.width
        height: Math.max(0, panel.height - header.height - panel.transport_height)
        clip: true

        // The canvas fitted into the viewport, scaled by the preview zoom and
        // shifted by the pan.
        readonly property real canvas_w: Math.max(1, Number(panel.timeline.canvas_width))
        readonly property real canvas_h: Math.max(1, Number(panel.timeline.canvas_height))
        readonly property real fit: Math.min(width / canvas_w, height / canvas_h)

        Image {
            objectName: "preview_frame"
            width: viewport.canvas_w * viewport.fit * PreviewState.zoom
            height: viewport.canvas_h * viewport.fit * PreviewState.zoom
            x: (viewport.width - width) / 2 + PreviewState.pan_x
            y: (viewport.height - height) / 2 + PreviewState.pan_y
            source: PreviewState.frame_url
            fillMode: Image.PreserveAspectFit
            cache: false
        }

        MouseArea {
            id: canvas_touch
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: (wheel) => {
                AppState.request_focus()
                const t = panel.timeline
                if (wheel.modifiers & (Qt.ControlModifier | Qt.MetaModifier)) {
                    const next = PreviewState.zoom * Math.pow(1.0015, wheel.angleDelta.y)
                    const v = TransformGizmo.zoom_at_point(t.canvas_width, t.canvas_height,
                                                           viewport.width, viewport.height,
                                                           PreviewState.zoom, PreviewState.pan_x,
                                                           PreviewState.pan_y, wheel.x, wheel.y, next)
                    panel.apply_viewport(v)
                } else {
                    const v = TransformGizmo.pan_by(t.canvas_width, t.canvas_height,
                                                    viewport.width, viewport.height,
                                                    PreviewState.zoom, PreviewState.pan_x,
                                                    PreviewState.pan_y, wheel.angleDelta.x,
                                                    wheel.angleDelta.y)
                    panel.apply_viewport(v)
                }
            }
        }
    }

    function apply_viewport(v) {
        // Without the program's helpers the viewport stays as it is.
        if (!(v.zoom > 0)) return
        PreviewState.zoom = v.zoom
        PreviewState.pan_x = v.pan_x
        PreviewState.pan_y = v.pan_y
    }

    Item {
        id: transport
        objectName: "preview_transport_bar"
        y: viewport.y + viewport.height
        width: panel.width
        height: panel.transport_height

        Row {
            id: timecode_group
            anchors.left: parent.left
            anchors.leftMargin: Theme.palette.spacing_medium
            anchors.verticalCenter: parent.verticalCenter
            height: 30
            spacing: Theme.palette.spacing_tiny
            Text {
                objectName: "timecode_current"
                height: 30
                verticalAlignment: Text.AlignVCenter
                text: TimelineMath.format_timecode(TimelineState.playhead, panel.timeline.rate_num,
                                                   panel.timeline.rate_den, panel.timeline.drop_frame)
                color: Theme.palette.text_primary
                font.family: Theme.palette.mono_font_family
                font.pixelSize: Theme.palette.text_label.size
            }
            Text {
                height: 30
                verticalAlignment: Text.AlignVCenter
                text: "/"
                color: "#484848"
                font.pixelSize: 16
                font.weight: 700
            }
            Text {
                objectName: "timecode_total"
                height: 30
                verticalAlignment: Text.AlignVCenter
                text: TimelineMath.format_timecode(panel.end_tick, panel.timeline.rate_num,
                                                   panel.timeline.rate_den, panel.timeline.drop_frame)
                color: Theme.palette.text_secondary
                font.family: Theme.palette.mono_font_family
                font.pixelSize: Theme.palette.text_label.size
            }
        }

        Image {
            id: play_pause_button
            objectName: "play_pause_button"
            // Centred, but never over the groups on either side.
            x: Math.max(timecode_group.x + timecode_group.width + Theme.palette.spacing_small,
                        Math.min((transport.width - width) / 2,
                                 view_group.x - width - Theme.palette.spacing_small))
            anchors.verticalCenter: parent.verticalCenter
            height: 30
            width: 30
            sourceSize: Qt.size(30, 30)
            fillMode: Image.PreserveAspectFit
            source: TimelineState.playing ? "icons/pause.svg" : "icons/play.svg"
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    EditorActions.toggle_play()
                    AppState.request_focus()
                }
            }
        }

        Row {
            id: view_group
            anchors.right: parent.right
            anchors.rightMargin: Theme.palette.spacing_medium
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.palette.spacing_small

            Rectangle {
                objectName: "zoom_badge"
                anchors.verticalCenter: parent.verticalCenter
                width: 52
                height: 24
                radius: 4
                border.width: 1
                border.color: "#24FFFFFF"
                color: Theme.palette.control
                Text {
                    objectName: "zoom_label"
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: Math.round(PreviewState.zoom * 100) + "%"
                    color: "#dcdcdc"
                    font.pixelSize: 11
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        PreviewState.zoom = 1.0
                        PreviewState.pan_x = 0
                        PreviewState.pan_y = 0
                        AppState.request_focus()
                    }
                }
            }
            Image {
                objectName: "expand_button"
                anchors.verticalCenter: parent.verticalCenter
                height: 30
                width: 30
                sourceSize: Qt.size(20, 20)
                fillMode: Image.Pad
                source: "icons/expand.svg"
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: AppState.preview_expanded = true
                }
            }
        }
    }
}
