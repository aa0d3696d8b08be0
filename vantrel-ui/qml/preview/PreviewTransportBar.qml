import QtQuick
import Vantrel

// The row under the preview: playhead and total timecodes, the play/pause
// toggle, the zoom badge (a click resets the view) and the expand button.
// Three groups of a third of the width each: left, centred, right.
Item {
    id: bar
    property var timeline: ({})
    property var end: ({})
    readonly property real group_width: width * 0.33
    readonly property bool zoomed: Math.abs(PreviewState.zoom - 1.0) > 0.001
    readonly property string zoom_text: {
        const p = PreviewState.zoom * 100
        return (p < 0 ? -Math.round(-p) : Math.round(p)) + "%"
    }

    Item {
        id: timecode_box
        width: bar.group_width
        height: 30
        clip: true
        Row {
            spacing: Theme.palette.spacing_small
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
        x: (bar.width - width) * 0.5
        width: bar.group_width
        height: 30
        Image {
            id: play_pause_icon
            objectName: "play_pause_icon"
            x: (parent.width - width) * 0.5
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
        x: bar.width - width
        width: bar.group_width
        height: 30
        Row {
            anchors.right: parent.right
            spacing: Theme.palette.spacing_small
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
