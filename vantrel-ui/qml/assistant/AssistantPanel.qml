import QtQuick
import Vantrel

// The assistant panel as the editor page hosts it: header, conversation area,
// composer and the "Preview before applying" toggle. The composer's text lives
// in AssistantState.prompt_text, so hiding the panel loses nothing typed.
Rectangle {
    id: panel
    objectName: "assistant_panel_frame"
    color: Theme.palette.surface_alt
    radius: Theme.palette.radius_panel

    readonly property real composer_max_height: 120
    readonly property real composer_padding: Theme.palette.spacing_medium

    function submit(text) {
        if (text === "" || AssistantState.busy) return
        AssistantState.send_prompt(text)
        AssistantState.prompt_text = ""
    }

    PanelHeader {
        id: header
        width: panel.width
        height: 50
        title: "Assistant"
    }

    Item {
        id: conversation_area
        objectName: "assistant_conversation"
        y: header.height
        width: panel.width
        height: Math.max(0, composer_area.y - y)
        clip: true

        Flickable {
            id: conversation_view
            anchors.fill: parent
            contentWidth: width
            contentHeight: message_column.height
            boundsBehavior: Flickable.StopAtBounds
            // New and growing messages stay in view.
            onContentHeightChanged: contentY = Math.max(0, contentHeight - height)
            Column {
                id: message_column
                objectName: "assistant_message_column"
                width: conversation_view.width
            }
        }
        FadingScrollBar { flickable: conversation_view }
    }

    Item {
        id: composer_area
        objectName: "assistant_composer_area"
        x: Theme.palette.spacing_medium
        width: panel.width - 2 * Theme.palette.spacing_medium
        height: composer_box.height + toggle_row.height + Theme.palette.spacing_small
                + Theme.palette.spacing_medium
        y: panel.height - height

        Rectangle {
            id: composer_box
            objectName: "assistant_composer"
            width: composer_area.width
            height: composer_view.height + 2 * panel.composer_padding
            radius: Theme.palette.radius_medium
            color: composer_input.activeFocus ? Theme.palette.control_hover : Theme.palette.control
            Behavior on color {
                ColorAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.IBeamCursor
                onClicked: composer_input.forceActiveFocus()
            }
            Text {
                objectName: "assistant_composer_placeholder"
                visible: composer_input.text === ""
                x: panel.composer_padding
                y: panel.composer_padding
                text: "Describe an edit..."
                color: Theme.palette.text_muted
                font.pixelSize: Theme.palette.text_body.size
            }
            Flickable {
                id: composer_view
                x: panel.composer_padding
                y: panel.composer_padding
                width: composer_box.width - 2 * panel.composer_padding
                readonly property bool overflows: composer_input.contentHeight > panel.composer_max_height
                height: overflows ? panel.composer_max_height : Math.max(composer_input.contentHeight, 18)
                contentWidth: width
                contentHeight: composer_input.contentHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                TextEdit {
                    id: composer_input
                    objectName: "assistant_composer_input"
                    width: composer_view.width
                    text: AssistantState.prompt_text
                    onTextChanged: if (text !== AssistantState.prompt_text) AssistantState.prompt_text = text
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: Theme.palette.text_primary
                    selectionColor: Theme.palette.highlight_tint
                    selectedTextColor: Theme.palette.text_primary
                    font.pixelSize: Theme.palette.text_body.size
                    cursorDelegate: Rectangle { width: 1; color: Theme.palette.text_primary }

                    // Keeps the caret at least 8 px below the top and 24 px
                    // above the bottom of the visible part.
                    onCursorRectangleChanged: {
                        if (!composer_view.overflows) return
                        const y = cursorRectangle.y
                        const visible_h = composer_view.height
                        const lowest = Math.max(0, contentHeight - visible_h)
                        let top = composer_view.contentY
                        if (y - top < 8) top = Math.max(0, Math.min(lowest, y - 8))
                        else if (y - top > visible_h - 24) top = Math.max(0, Math.min(lowest, y + 24 - visible_h))
                        composer_view.contentY = top
                    }

                    Keys.onPressed: (event) => {
                        const command = event.modifiers & (Qt.ControlModifier | Qt.MetaModifier)
                        const shift = event.modifiers & Qt.ShiftModifier
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !shift) {
                            panel.submit(composer_input.text)
                            event.accepted = true
                        } else if (command && event.key === Qt.Key_Z) {
                            if (shift) EditorActions.redo()
                            else EditorActions.undo()
                            event.accepted = true
                        } else if (command && event.key === Qt.Key_Y) {
                            EditorActions.redo()
                            event.accepted = true
                        }
                    }
                }
            }
        }

        Item {
            id: toggle_row
            objectName: "assistant_preview_toggle"
            y: composer_box.height + Theme.palette.spacing_small
            width: check_box.width + Theme.palette.spacing_small + toggle_label.implicitWidth
            height: Math.max(20, toggle_label.implicitHeight)

            Rectangle {
                id: check_box
                y: (toggle_row.height - 12) / 2
                width: 12
                height: 12
                radius: Theme.palette.radius_small
                border.width: 1
                border.color: AssistantState.preview_before_applying ? Theme.palette.highlight
                                                                     : Theme.palette.overlay_strong
                color: AssistantState.preview_before_applying ? Theme.palette.highlight : "transparent"
                Text {
                    visible: AssistantState.preview_before_applying
                    anchors.centerIn: parent
                    text: "✓"
                    color: Theme.palette.on_accent
                    font.pixelSize: 10
                }
            }
            Text {
                id: toggle_label
                x: check_box.width + Theme.palette.spacing_small
                height: toggle_row.height
                verticalAlignment: Text.AlignVCenter
                text: "Preview before applying"
                color: Theme.palette.text_secondary
                font.pixelSize: Theme.palette.text_small.size
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    AssistantState.preview_before_applying = !AssistantState.preview_before_applying
                    AppState.request_focus()
                }
            }
        }
    }
}
