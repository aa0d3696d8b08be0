import QtQuick
import Vantrel

// Where the export goes and how it is encoded, its progress and its result.
// It reaches the program only through ExportState.
Rectangle {
    id: dialog
    objectName: "ExportDialog"
    color: "#a0000000"

    readonly property bool idle: !ExportState.running && !ExportState.finished && !ExportState.failed
    readonly property var resolution_labels: ["Original (canvas)", "2160p (4K)", "1440p", "1080p", "720p", "480p"]
    readonly property var frame_rate_labels: ["Timeline (project)", "24 fps", "25 fps", "30 fps", "50 fps", "60 fps"]
    readonly property var quality_labels: ["High (CRF 18)", "Medium (CRF 23)", "Low (CRF 28)"]
    readonly property var resolution_values: [0, 2160, 1440, 1080, 720, 480]
    // Beside each resolution, the size the export writes from this canvas.
    readonly property var resolution_sizes: {
        const t = Session.project.timeline || {}
        return resolution_values.map(v => ExportState.output_size(Number(t.aspect) || 0, Number(t.canvas_width) || 0,
                                                                  Number(t.canvas_height) || 0, v))
    }
    readonly property var frame_rate_values: [0, 24, 25, 30, 50, 60]
    readonly property var quality_values: [18, 23, 28]
    readonly property string destination_text: ExportState.destination !== "" ? ExportState.destination
                                                                               : "Choose a destination\u2026"
    readonly property string progress_text: {
        const c = Math.max(Math.min(ExportState.progress, 1), 0)
        // Halves round away from zero: 0.125 reads 13 %.
        const percent = Math.floor(c * 100 + 0.5)
        return percent + "%  \u00B7  " + ExportState.frames_done + " / " + ExportState.frames_total + " frames"
    }
    // The destination holds a file already: the next "Export" is a
    // "Replace" the user has been warned about. A new destination asks again.
    property bool confirm_replace: false
    // A start has been sent and the program has not answered yet: a second
    // click must not ask for a second export.
    property bool start_sent: false
    readonly property string destination_name: {
        const parts = ExportState.destination.split("/")
        return parts[parts.length - 1]
    }
    readonly property real inset: Theme.palette.padding_dialog
    readonly property real row_width: 480 - 2 * inset

    function value_at(list, index) {
        if (!list || index < 0 || index >= list.length) return 0
        return list[index]
    }
    function start() {
        if (ExportState.destination === "") return
        if (!confirm_replace && ExportState.destination_exists(ExportState.destination)) {
            confirm_replace = true
            return
        }
        confirm_replace = false
        if (start_sent) return
        start_sent = true
        ExportState.start(ExportState.destination,
                          value_at(resolution_values, resolution_box.currentIndex),
                          value_at(frame_rate_values, frame_rate_box.currentIndex),
                          value_at(quality_values, quality_box.currentIndex))
    }
    function close() {
        ExportState.reset_job()
        AppState.show_export_dialog = false
    }

    Connections {
        target: ExportState
        function onDestinationChanged() { dialog.confirm_replace = false }
        function onRunningChanged() { dialog.start_sent = false }
        function onFailedChanged() { dialog.start_sent = false }
        function onFinishedChanged() { dialog.start_sent = false }
    }

    // A press outside the panel is taken here and does nothing.
    MouseArea { anchors.fill: parent; objectName: "backdrop_touch" }

    CardShadow {
        x: panel.x
        y: panel.y
        width: panel.width
        height: panel.height
        corner_radius: panel.radius
    }

    Rectangle {
        id: panel
        objectName: "export_panel"
        width: 480
        height: column.implicitHeight + 2 * dialog.inset
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        color: Theme.palette.surface_alt
        border.width: 1
        border.color: "#14ffffff"
        radius: Theme.palette.radius_large

        MouseArea { anchors.fill: parent }

        Column {
            id: column
            x: dialog.inset
            y: dialog.inset
            width: dialog.row_width
            spacing: Theme.palette.spacing_large

            Item {
                objectName: "header_row"
                width: parent.width
                height: Math.max(26, title.implicitHeight)
                Label {
                    id: title
                    objectName: "export_title"
                    width: parent.width - 26
                    height: parent.height
                    text: "Export"
                    text_style: Theme.palette.text_title
                    verticalAlignment: Text.AlignVCenter
                }
                Rectangle {
                    objectName: "close_button"
                    x: parent.width - 26
                    width: 26
                    height: 26
                    radius: Theme.palette.radius_small
                    opacity: dialog.idle ? 1.0 : 0.3
                    color: close_touch.containsMouse && dialog.idle ? "#14ffffff" : "#00000000"
                    Label {
                        anchors.fill: parent
                        text: "\u2715"
                        text_style: Theme.palette.text_label
                        color: Theme.palette.text_secondary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    MouseArea {
                        id: close_touch
                        anchors.fill: parent
                        enabled: dialog.idle
                        hoverEnabled: true
                        onClicked: dialog.close()
                    }
                }
            }
            Row {
                objectName: "destination_row"
                width: parent.width
                height: 26
                spacing: Theme.palette.spacing_small
                FieldLabel { height: 26; text: "Save to" }
                Rectangle {
                    objectName: "destination_field"
                    width: parent.width - 96 - browse.width - 2 * parent.spacing
                    height: 26
                    color: "#40000000"
                    border.width: 1
                    border.color: "#14ffffff"
                    radius: Theme.palette.radius_small
                    Label {
                        objectName: "destination_text"
                        x: Theme.palette.spacing_small
                        width: parent.width - 2 * Theme.palette.spacing_small
                        height: 26
                        text: dialog.destination_text
                        text_style: Theme.palette.text_small
                        color: ExportState.destination !== "" ? Theme.palette.text_primary : Theme.palette.text_muted
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                }
                DialogButton {
                    id: browse
                    objectName: "browse_button"
                    text: "Browse\u2026"
                    active: dialog.idle
                    onClicked: ExportState.browse()
                }
            }
            Row {
                spacing: Theme.palette.spacing_small
                height: 32
                FieldLabel { height: 32; text: "Resolution" }
                ChoiceBox {
                    id: resolution_box
                    objectName: "resolution_box"
                    width: dialog.row_width - 96 - parent.spacing
                    height: 32
                    model: dialog.resolution_labels
                    notes: dialog.resolution_sizes
                    enabled: dialog.idle
                }
            }
            Row {
                spacing: Theme.palette.spacing_small
                height: 32
                FieldLabel { height: 32; text: "Frame rate" }
                ChoiceBox {
                    id: frame_rate_box
                    objectName: "frame_rate_box"
                    width: dialog.row_width - 96 - parent.spacing
                    height: 32
                    model: dialog.frame_rate_labels
                    enabled: dialog.idle
                }
            }
            Row {
                spacing: Theme.palette.spacing_small
                height: 32
                FieldLabel { height: 32; text: "Quality" }
                ChoiceBox {
                    id: quality_box
                    objectName: "quality_box"
                    width: dialog.row_width - 96 - parent.spacing
                    height: 32
                    model: dialog.quality_labels
                    enabled: dialog.idle
                }
            }
            Label {
                objectName: "replace_prompt"
                visible: dialog.confirm_replace && dialog.idle
                width: parent.width
                text: "\u201C" + dialog.destination_name + "\u201D already exists. Exporting will replace it."
                wrapMode: Text.Wrap
                text_style: Theme.palette.text_small
                color: Theme.palette.danger
            }
            Loader {
                objectName: "ExportProgress"
                active: ExportState.running
                visible: active
                width: parent.width
                sourceComponent: Column {
                    spacing: Theme.palette.spacing_small
                    Rectangle {
                        objectName: "progress_track"
                        width: dialog.row_width
                        height: 6
                        radius: 3
                        color: "#60000000"
                        Rectangle {
                            objectName: "progress_fill"
                            height: 6
                            radius: 3
                            width: parent.width * Math.max(Math.min(ExportState.progress, 1), 0)
                            color: Theme.palette.highlight
                        }
                    }
                    Label {
                        objectName: "progress_text"
                        width: dialog.row_width
                        text: dialog.progress_text
                        text_style: Theme.palette.text_small
                        color: Theme.palette.text_secondary
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }
            Loader {
                objectName: "ExportResultText"
                active: ExportState.finished || ExportState.failed
                visible: active
                width: parent.width
                sourceComponent: Label {
                    objectName: "result_text"
                    width: dialog.row_width
                    text: ExportState.status_message
                    wrapMode: Text.Wrap
                    text_style: Theme.palette.text_small
                    color: ExportState.finished ? Theme.palette.highlight : "#ffff6b6b"
                }
            }
            Row {
                objectName: "button_row"
                anchors.right: parent.right
                layoutDirection: Qt.LeftToRight
                spacing: Theme.palette.spacing_small
                height: 26
                DialogButton {
                    objectName: "ExportCancelButton"
                    visible: dialog.idle
                    text: "Cancel"
                    onClicked: dialog.close()
                }
                DialogButton {
                    objectName: "ExportStartButton"
                    visible: dialog.idle
                    text: dialog.confirm_replace ? "Replace" : "Export"
                    filled: true
                    danger: dialog.confirm_replace
                    active: ExportState.destination !== "" && !dialog.start_sent
                    onClicked: dialog.start()
                }
                DialogButton {
                    objectName: "ExportAbortButton"
                    visible: ExportState.running
                    text: "Cancel export"
                    onClicked: ExportState.cancel()
                }
                DialogButton {
                    objectName: "ExportOpenButton"
                    visible: ExportState.finished
                    text: "Open"
                    onClicked: ExportState.reveal()
                }
                DialogButton {
                    objectName: "ExportCloseButton"
                    visible: ExportState.finished || ExportState.failed
                    text: ExportState.finished ? "Done" : "Close"
                    filled: true
                    onClicked: dialog.close()
                }
            }
        }
    }
}
