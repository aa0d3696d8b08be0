import QtQuick
import QtQuick.Controls
import Vantrel

// The project canvas: its aspect ratio and background colour. Every choice is
// applied at once through CanvasActions; there is nothing to confirm and
// closing reverts nothing. What it shows of the canvas comes from the
// project record the program publishes back.
Rectangle {
    id: dialog
    objectName: "CanvasDialog"
    color: "#a0000000"

    readonly property var timeline: Session.project.timeline || ({})
    readonly property int project_aspect: dialog.aspect_index(timeline.aspect)
    readonly property color project_background: timeline.background !== undefined ? timeline.background : "#000000"
    readonly property var ratio_labels: ["Auto (match footage)", "16:9 \u00B7 Wide", "9:16 \u00B7 Vertical",
                                         "1:1 \u00B7 Square", "4:5 \u00B7 Portrait", "21:9 \u00B7 Cinematic"]
    readonly property string size_text: "Canvas size \u00B7 " + whole(timeline.canvas_width) + " \u00D7 "
                                        + whole(timeline.canvas_height)
    // The palette popup (not an item of the tree, so named here).
    readonly property alias palette_popup: palette_popup
    readonly property real inset: Theme.palette.padding_dialog
    readonly property real row_width: 480 - 2 * inset

    // A ratio index as the program sends it; anything outside 0..5 is auto.
    function aspect_index(value) {
        const n = Number(value)
        return Number.isInteger(n) && n >= 0 && n <= 5 ? n : 0
    }
    // Halves away from zero; what is not a finite number reads 0.
    function whole(value) {
        const n = Number(value)
        if (!isFinite(n)) return "0"
        return String(Math.sign(n) * Math.floor(Math.abs(n) + 0.5))
    }
    function same_rgb(a, b) {
        return Math.round(a.r * 255) === Math.round(b.r * 255) && Math.round(a.g * 255) === Math.round(b.g * 255)
            && Math.round(a.b * 255) === Math.round(b.b * 255)
    }
    function pick_ratio(index) {
        CanvasActions.apply_canvas(index, dialog.project_background)
    }
    // A swatch keeps the aspect the project has now, not the entry the ratio
    // box happens to show.
    function background_picked(colour) {
        CanvasActions.apply_canvas(dialog.project_aspect, colour)
        palette_popup.close()
        AppState.request_focus()
    }
    function close() { AppState.show_canvas_dialog = false }

    MouseArea { anchors.fill: parent; objectName: "backdrop_touch" }

    CardShadow {
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        corner_radius: card.radius
    }

    Rectangle {
        id: card
        objectName: "canvas_card"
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
                height: 26
                Label {
                    objectName: "canvas_title"
                    width: parent.width - 26
                    height: parent.height
                    text: "Canvas"
                    text_style: Theme.palette.text_title
                    verticalAlignment: Text.AlignVCenter
                }
                DialogCloseButton {
                    objectName: "close_button"
                    x: parent.width - width
                    onClicked: dialog.close()
                }
            }
            Row {
                objectName: "ratio_row"
                width: parent.width
                height: 32
                spacing: Theme.palette.spacing_small
                FieldLabel { height: 32; text: "Ratio" }
                ChoiceBox {
                    id: ratio_choice
                    objectName: "ratio_choice"
                    width: Math.max(160, dialog.row_width - 96 - parent.spacing)
                    height: 32
                    model: dialog.ratio_labels
                    // Opens on the project's own ratio and follows it while
                    // open, so the box never claims a shape the canvas lacks.
                    // A pick sends the ratio and hands the box back to the
                    // project, which shows it once the program has applied it.
                    currentIndex: dialog.project_aspect
                    onActivated: (index) => {
                        dialog.pick_ratio(index)
                        currentIndex = Qt.binding(() => dialog.project_aspect)
                    }
                }
            }
            Row {
                objectName: "background_row"
                width: parent.width
                height: 28
                spacing: Theme.palette.spacing_small
                FieldLabel { height: 28; text: "Background" }
                Rectangle {
                    id: picker
                    objectName: "background_picker"
                    width: 104
                    height: 28
                    color: "#10ffffff"
                    radius: Theme.palette.radius_small
                    Rectangle {
                        objectName: "background_chip"
                        x: 3
                        y: 3
                        width: 76
                        height: 22
                        color: dialog.project_background
                        border.width: 1
                        border.color: "#1fffffff"
                        radius: Theme.palette.radius_small
                    }
                    Label {
                        x: 82
                        width: 18
                        height: 28
                        text: "v"
                        text_style: Theme.palette.text_small
                        color: Theme.palette.text_muted
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    MouseArea {
                        objectName: "picker_touch"
                        anchors.fill: parent
                        onClicked: {
                            palette_popup.close()
                            palette_popup.open()
                        }
                    }
                    Popup {
                        id: palette_popup
                        objectName: "palette_popup"
                        x: 0
                        y: 32
                        padding: 0
                        width: 268
                        height: 108
                        closePolicy: Popup.CloseOnPressOutside
                        background: Item {
                            CardShadow {
                                anchors.fill: parent
                                verticalOffset: 6
                                radius: 24
                                corner_radius: Theme.palette.radius_medium
                            }
                            Rectangle {
                                objectName: "palette_panel"
                                anchors.fill: parent
                                color: Theme.palette.surface_alt
                                border.width: 1
                                border.color: "#1fffffff"
                                radius: Theme.palette.radius_medium
                            }
                        }
                        contentItem: Column {
                            objectName: "palette_grid"
                            padding: 10
                            spacing: Theme.palette.spacing_small
                            Repeater {
                                model: ColorPresets.rows
                                Row {
                                    required property var modelData
                                    required property int index
                                    readonly property int row_index: index
                                    spacing: Theme.palette.spacing_small
                                    Repeater {
                                        model: parent.modelData
                                        Rectangle {
                                            required property var modelData
                                            required property int index
                                            readonly property bool selected: dialog.same_rgb(color, dialog.project_background)
                                            objectName: "swatch_" + parent.row_index + "_" + index
                                            width: 24
                                            height: 24
                                            color: modelData
                                            radius: Theme.palette.radius_small
                                            border.width: selected ? 2 : 1
                                            border.color: selected ? Theme.palette.highlight : "#24ffffff"
                                            MouseArea {
                                                anchors.fill: parent
                                                onClicked: dialog.background_picked(parent.color)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Label {
                objectName: "size_summary"
                width: parent.width
                text: dialog.size_text
                text_style: Theme.palette.text_small
                color: Theme.palette.text_muted
            }
            Item {
                objectName: "footer_row"
                width: parent.width
                height: 26
                DialogButton {
                    objectName: "canvas_done"
                    anchors.right: parent.right
                    text: "Done"
                    filled: true
                    onClicked: dialog.close()
                }
            }
        }
    }
}
