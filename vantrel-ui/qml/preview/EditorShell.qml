import QtQuick
import QtQuick.Controls
import Vantrel

// The full-window player: the latest frame letterboxed to the canvas over the
// whole content area, with a floating control bar that hides (with the
// pointer) after about 2.5 s without pointer activity.
Rectangle {
    id: shell
    objectName: "editor_shell"
    color: Theme.palette.surface_alt

    property bool controls_visible: true
    property int idle_ticks: 0
    readonly property bool bar_hovered: bar_touch.containsMouse
    readonly property var timeline: Session.project.timeline
    readonly property real aspect: {
        const w = Number(timeline.canvas_width), h = Number(timeline.canvas_height)
        return w > 0 && h > 0 ? w / h : 16 / 9
    }
    readonly property real frame_width: Math.min(width, height * aspect)
    readonly property real frame_height: frame_width / aspect
    readonly property real frame_x: (width - frame_width) / 2
    readonly property real frame_y: (height - frame_height) / 2
    // The program answers for the project it holds; reading the record here
    // re-asks on every snapshot.
    readonly property var timeline_end: { Session.project; return TimelineMath.timeline_end_tick() }
    readonly property real end_tick: Number(timeline_end.end_tick) > 0 ? Number(timeline_end.end_tick) : 0
    readonly property real playhead: TimelineState.playhead

    function wake() {
        controls_visible = true
        idle_ticks = 0
    }
    function sync_slider() {
        seek_slider.value = end_tick > 0 ? playhead * 100 / end_tick : 0
    }
    onPlayheadChanged: sync_slider()
    onBar_hoveredChanged: if (bar_touch.containsMouse) wake()
    Component.onCompleted: sync_slider()

    MouseArea {
        id: wake_area
        anchors.fill: parent
        enabled: shell.controls_visible
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onPositionChanged: shell.wake()
    }

    Rectangle {
        id: frame_box
        objectName: "player_frame"
        x: shell.frame_x
        y: shell.frame_y
        width: shell.frame_width
        height: shell.frame_height
        color: "#000000"
        FrameView {
            objectName: "player_frame_view"
            anchors.fill: parent
            source: PreviewState
        }
        MouseArea {
            anchors.fill: parent
            enabled: shell.controls_visible
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
            onPositionChanged: shell.wake()
        }
    }

    Rectangle {
        id: control_bar
        objectName: "player_control_bar"
        width: 580
        height: 45
        x: (shell.width - width) / 2
        y: shell.height - height - 65
        radius: 6
        color: Theme.palette.surface
        border.width: 1
        border.color: Theme.palette.panel_alt
        opacity: shell.controls_visible ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 250; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }

        MouseArea {
            id: bar_touch
            anchors.fill: parent
            enabled: shell.controls_visible
            hoverEnabled: true
            onPressed: shell.wake()
            onPositionChanged: shell.wake()
        }
        Image {
            objectName: "player_play_button"
            x: 20
            y: 12.5
            width: 20
            height: 20
            sourceSize: Qt.size(20, 20)
            source: TimelineState.playing ? "icons/pause.svg" : "icons/play.svg"
            MouseArea {
                anchors.fill: parent
                enabled: shell.controls_visible
                onClicked: {
                    shell.wake()
                    EditorActions.toggle_play()
                }
            }
        }
        Text {
            objectName: "player_current_time"
            x: 58
            width: 115
            height: 45
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: TimelineMath.format_timecode(TimelineState.playhead, shell.timeline.rate_num,
                                               shell.timeline.rate_den, shell.timeline.drop_frame)
            color: "#ffffff"
            font.pixelSize: 12
            font.weight: 600
        }
        Text {
            x: 160
            width: 16
            height: 45
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "/"
            color: "#484848"
            font.pixelSize: 16
            font.weight: 700
        }
        Text {
            objectName: "player_duration"
            x: 170
            width: 115
            height: 45
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: TimelineMath.format_timecode(shell.end_tick, shell.timeline_end.rate_num,
                                               shell.timeline_end.rate_den, shell.timeline.drop_frame)
            color: "#ffffff"
            font.pixelSize: 12
            font.weight: 600
        }
        Slider {
            id: seek_slider
            objectName: "player_seek_slider"
            x: 330
            y: 17.5
            width: 170
            height: 10
            from: 0
            to: 100
            stepSize: 1
            enabled: shell.controls_visible
            onMoved: {
                shell.wake()
                // The whole timeline, however long: a script number holds a
                // tick exactly up to 2^53.
                const t = Math.round(shell.end_tick * (value / 100))
                TimelineState.playhead = isFinite(t) ? EditorActions.clamp_tick(t) : 0
            }
        }
        Rectangle {
            x: 520
            y: 15
            width: 1
            height: 15
            color: "#787878"
        }
        Image {
            objectName: "player_exit_button"
            x: 545
            y: 12.5
            width: 20
            height: 20
            sourceSize: Qt.size(20, 20)
            source: "icons/expand.svg"
            MouseArea {
                anchors.fill: parent
                enabled: shell.controls_visible
                onClicked: AppState.preview_expanded = false
            }
        }
    }

    // While the bar is hidden the pointer is hidden too, and the first press or
    // move only brings the bar back.
    MouseArea {
        id: reveal_area
        objectName: "player_reveal_area"
        anchors.fill: parent
        enabled: !shell.controls_visible
        hoverEnabled: true
        cursorShape: Qt.BlankCursor
        onPressed: shell.wake()
        onPositionChanged: shell.wake()
    }

    Timer {
        id: idle_timer
        objectName: "player_idle_timer"
        interval: 200
        repeat: true
        running: true
        onTriggered: {
            if (shell.bar_hovered) {
                shell.idle_ticks = 0
                return
            }
            shell.idle_ticks = Math.min(2147483647, shell.idle_ticks + 1)
            if (shell.idle_ticks > 12) shell.controls_visible = false
        }
    }
}
