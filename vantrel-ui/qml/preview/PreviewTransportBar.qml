import QtQuick
import Vantrel

// The row under the preview: playhead and total timecodes, the play/pause
// toggle, the zoom badge (a click resets the view) and the expand button.
// The timecodes are what a user reads most, so they always get their whole
// width at the left; the play button stands in the middle where there is room
// beside them, and the zoom badge and the expand button at the right. A bar
// too narrow for all of it in one row moves the buttons to a second row under
// the timecodes, and the panel gives the bar that row's height.
Item {
    id: bar
    property var timeline: ({})
    property var end: ({})
    readonly property real row_height: 30
    readonly property real spacing: Theme.palette.spacing_small
    readonly property real time_width: time_row.implicitWidth
    readonly property real controls_width: view_row.implicitWidth
    readonly property real play_width: play_pause_icon.width
    // The narrowest bar that still shows both timecodes whole.
    readonly property real minimum_width: time_width
    readonly property bool two_rows: time_width + play_width + controls_width + 2 * spacing > width
    implicitHeight: two_rows ? 2 * row_height : row_height
    readonly property real buttons_y: two_rows ? row_height : 0
    // The play button centred in the bar, moved aside when the timecodes or
    // the view buttons would reach under it.
    readonly property real play_x: {
        const centred = (width - play_width) * 0.5
        if (two_rows) return Math.max(0, Math.min(centred, width - controls_width - spacing - play_width))
        return Math.max(time_width + spacing, Math.min(centred, width - controls_width - spacing - play_width))
    }
    readonly property bool zoomed: Math.abs(PreviewState.zoom - 1.0) > 0.001
    readonly property string zoom_text: {
        const p = PreviewState.zoom * 100
        return (p < 0 ? -Math.round(-p) : Math.round(p)) + "%"
    }

    Item {
        id: timecode_box
        objectName: "timecode_box"
        width: bar.width
        height: bar.row_height
        clip: true
        Row {
            id: time_row
            spacing: bar.spacing
            Label {
                objectName: "playhead_time_text"
                height: 30
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
                text_style: null
                color: WidgetPalette.foreground
                text: TimelineMath.format_timecode(TimelineState.playhead,
                                                   Number(bar.timeline.rate_num),
                                                   Number(bar.timeline.rate_den),
                                                   !!bar.timeline.drop_frame)
            }
            Label {
                objectName: "time_separator_text"
                height: 30
                verticalAlignment: Text.AlignVCenter
                text_style: null
                font.pixelSize: 16
                font.weight: 700
                color: "#484848"
                text: "/"
            }
            Label {
                objectName: "duration_text"
                height: 30
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
                text_style: null
                color: WidgetPalette.foreground
                text: TimelineMath.format_timecode(Number(bar.end.end_tick) || 0,
                                                   Number(bar.end.rate_num),
                                                   Number(bar.end.rate_den),
                                                   !!bar.timeline.drop_frame)
            }
        }
    }

    Item {
        id: play_button_box
        objectName: "play_button_box"
        x: bar.play_x
        y: bar.buttons_y
        width: bar.play_width
        height: bar.row_height
        Image {
            id: play_pause_icon
            objectName: "play_pause_icon"
            width: 24
            height: 30
            sourceSize: Qt.size(24, 24)
            fillMode: Image.PreserveAspectFit
            source: TimelineState.playing ? "icons/pause.svg" : "icons/play.svg"
            MouseArea {
                objectName: "play_pause_area"
                anchors.fill: parent
                onClicked: {
                    AppState.request_focus()
                    EditorActions.toggle_play()
                }
            }
        }
    }

    Item {
        id: zoom_box
        objectName: "zoom_box"
        // At the bar's right end, whatever its width.
        x: bar.width - width
        y: bar.buttons_y
        width: bar.controls_width
        height: bar.row_height
        Row {
            id: view_row
            anchors.right: parent.right
            spacing: bar.spacing
            Rectangle {
                id: zoom_button
                objectName: "zoom_button"
                width: 52
                height: 24
                radius: 4
                border.width: 1
                border.color: "#24ffffff"
                color: bar.zoomed ? "#2a2a2a" : "#00000000"
                Label {
                    objectName: "zoom_button_text"
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text_style: null
                    font.pixelSize: 11
                    color: "#dcdcdc"
                    text: bar.zoom_text
                }
                MouseArea {
                    objectName: "zoom_button_area"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        AppState.request_focus()
                        PreviewState.zoom = 1.0
                        PreviewState.pan_x = 0
                        PreviewState.pan_y = 0
                    }
                }
            }
            Image {
                objectName: "expand_icon"
                width: 20
                height: 30
                sourceSize: Qt.size(20, 20)
                fillMode: Image.PreserveAspectFit
                source: "icons/expand.svg"
                MouseArea {
                    objectName: "expand_area"
                    anchors.fill: parent
                    onClicked: {
                        AppState.request_focus()
                        AppState.preview_expanded = true
                    }
                }
            }
        }
    }
}
