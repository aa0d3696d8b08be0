import QtQuick
import Vantrel

// The assistant panel as the editor page hosts it: header, conversation area,
// composer and the "Preview before applying" toggle. The composer's text lives
// in AssistantState.prompt_text, so hiding the panel loses nothing typed. The
// composer takes typing while a request runs too, for the next request: the
// send button comes back when the request ends, lit if text was typed
// meanwhile. No key typed there reaches the editor's shortcuts.
Rectangle {
    id: panel
    objectName: "assistant_panel_frame"
    color: Theme.palette.surface_alt
    radius: Theme.palette.radius_panel
    // A panel shorter than its sections cuts them at its foot.
    clip: true

    readonly property real composer_max_height: 120
    readonly property real composer_padding: Theme.palette.spacing_medium

    readonly property bool busy: AssistantState.busy
    // What the plan card may take of the room between the set-up card and
    // the composer: all but a third, at most 96 px, that the conversation
    // keeps so the request and the newest answers stay in reach; never less
    // than the card's count line, buttons and two lines of its list while
    // the room holds them. The composer below keeps its size and its place.
    readonly property real plan_card_room: {
        const room = Math.max(0, height - conversation_area.y - composer_area.height)
        const least = plan_card.item ? plan_card.item.least_height : 0
        return Math.min(room, Math.max(room - Math.min(room / 3, 96), least))
    }
    readonly property int message_count: AssistantState.messages ? AssistantState.messages.count : 0

    // Sends a non-blank request once; the composer empties only when it was
    // sent. With no provider set up the request is refused (the program says
    // why), so what was typed stays for when the settings name one.
    property string last_request: ""
    function send(text) {
        if (busy || String(text).trim() === "") return
        last_request = text
        AssistantState.send_prompt(text)
        if (AssistantState.provider_configured) AssistantState.prompt_text = ""
    }
    Connections {
        target: AssistantState
        // What the running request found in the settings: a provider named
        // since takes the text kept for it; one gone since gives the text
        // back to the composer.
        function onProvider_configuredChanged() {
            if (!panel.busy || panel.last_request === "") return
            if (AssistantState.provider_configured) {
                if (AssistantState.prompt_text === panel.last_request) AssistantState.prompt_text = ""
            } else if (AssistantState.prompt_text === "") {
                AssistantState.prompt_text = panel.last_request
            }
        }
    }
    function stop() { AssistantState.stop_prompt() }
    function submit(text) { send(text) }

    // The header, the provider's set-up card while it shows, and the
    // composer: the page gives the panel no less, so the composer stays
    // within reach.
    readonly property real minimum_height: header.height + setup_card.height + composer_chrome + composer_least
    // The composer's box is 44 high with a short request and grows with the
    // text up to 110, but never past what the panel leaves under the set-up
    // card: a long request then scrolls inside the box, and the minimum above
    // stays where it is while the user types.
    readonly property real composer_least: 2 * Theme.palette.spacing_small + 28
    readonly property real composer_chrome: 2 * Theme.palette.spacing_medium + Theme.palette.spacing_small
                                            + toggle_row.height
    readonly property real composer_room: height - setup_card.y - setup_card.height - composer_chrome

    PanelHeader {
        id: header
        width: panel.width
        height: 50
        title: "Assistant"
    }

    Loader {
        id: setup_card
        objectName: "ProviderSetupCard"
        active: !AssistantState.provider_configured
        y: header.height
        width: panel.width
        height: item ? item.implicitHeight : 0
        sourceComponent: ProviderSetupCard {}
    }

    Item {
        id: conversation_area
        objectName: "assistant_conversation"
        y: setup_card.y + setup_card.height
        width: panel.width
        // All the height the other sections leave, none when they leave none:
        // the sections below then stack on from here and the panel cuts them.
        height: Math.max(0, panel.height - y - plan_card.height - composer_area.height)
        clip: true

        Flickable {
            id: conversation_view
            objectName: "assistant_conversation_view"
            anchors.fill: parent
            contentWidth: width
            contentHeight: message_column.height
            boundsBehavior: Flickable.StopAtBounds
            // New and growing messages stay in view, and so does the newest
            // one when the view shrinks (a plan card arriving below it) or
            // grows, unless the user has scrolled back.
            // The end is worked out at each change, never read from a
            // binding that may not have caught up with the change yet.
            property bool showing_end: true
            function end_y() { return Math.max(0, contentHeight - height) }
            onContentHeightChanged: {
                contentY = end_y()
                showing_end = true
            }
            onContentYChanged: showing_end = contentY >= end_y() - 1
            onHeightChanged: contentY = showing_end ? end_y() : Math.min(contentY, end_y())
            Column {
                id: message_column
                objectName: "assistant_message_column"
                width: conversation_view.width
                topPadding: Theme.palette.spacing_medium
                bottomPadding: Theme.palette.spacing_medium
                Loader {
                    objectName: "AssistantEmptyHint"
                    active: panel.message_count === 0 && AssistantState.provider_configured
                    visible: active
                    x: Theme.palette.spacing_medium
                    width: message_column.width - 2 * Theme.palette.spacing_medium
                    // Exactly as high as its wrapped text, in whole pixels.
                    sourceComponent: Label {
                        height: Math.ceil(implicitHeight)
                        text: "Ask for an edit — \"trim the selected clip to 4 seconds\", \"add a title INTRO at the start\" — and it lands on the timeline as one undoable step."
                        wrapMode: Text.Wrap
                        color: Theme.palette.text_muted
                        text_style: Theme.palette.text_small
                    }
                }
                // The conversation is a list model updated in place, so a
                // streamed answer grows its one row instead of rebuilding.
                Repeater {
                    id: message_rows
                    model: AssistantState.messages
                    delegate: AssistantMessageRow {
                        required property var model
                        required property int index
                        x: Theme.palette.spacing_medium
                        width: message_column.width - 2 * Theme.palette.spacing_medium
                        height: implicitHeight
                        kind: model.kind !== undefined ? model.kind : ""
                        text: model.text !== undefined ? model.text : ""
                        row_index: index
                        row_count: panel.message_count
                        // The plan's own undo step, never whatever edit is newest:
                        // the program refuses it, in the conversation, once later
                        // edits exist. A value being typed is not one of them: it
                        // stays in its box rather than going in first and
                        // standing in the way.
                        onUndo_requested: {
                            AssistantState.plan_applied = false
                            AppState.run_ungated(() => AssistantState.undo_plan())
                        }
                    }
                }
                Loader {
                    objectName: "AssistantThinking"
                    active: panel.busy
                    visible: active
                    x: Theme.palette.spacing_medium
                    width: message_column.width - 2 * Theme.palette.spacing_medium
                    // One line, never wrapped: a narrow panel cuts it off.
                    sourceComponent: Label {
                        height: Math.ceil(implicitHeight)
                        text: "Thinking\u2026"
                        color: Theme.palette.text_muted
                        text_style: Theme.palette.text_small
                        clip: true
                    }
                }
            }
        }
        FadingScrollBar { flickable: conversation_view }
    }

    Loader {
        id: plan_card
        objectName: "PlanCard"
        active: AssistantState.plan_pending
        // Edge to edge: the card's own padding insets what it shows.
        width: panel.width
        height: item ? item.implicitHeight : 0
        y: conversation_area.y + conversation_area.height
        sourceComponent: PlanCard { max_height: panel.plan_card_room }
    }

    Item {
        id: composer_area
        objectName: "assistant_composer_area"
        x: Theme.palette.spacing_medium
        width: panel.width - 2 * Theme.palette.spacing_medium
        // The composer stands 10 below what is above it, the toggle 8 below
        // the composer and 10 above the panel's foot.
        height: Theme.palette.spacing_medium + composer_box.height + Theme.palette.spacing_small
                + toggle_row.height + Theme.palette.spacing_medium
        y: plan_card.y + plan_card.height

        Rectangle {
            id: composer_box
            objectName: "assistant_composer"
            y: Theme.palette.spacing_medium
            width: composer_area.width
            // 44 high while the request is short (the 28 px button with 8
            // above and below), growing with the text up to 110.
            readonly property real prompt_height: composer_input.contentHeight
            height: Math.max(panel.composer_least,
                             Math.min(110, panel.composer_room, prompt_height + 2 * Theme.palette.spacing_small))
            readonly property real inner_height: Math.max(0, height - 2 * Theme.palette.spacing_small)
            readonly property bool overflows: prompt_height > inner_height
            radius: Theme.palette.radius_medium
            // A sunken well; dimmed, with its button, while a request runs.
            color: Theme.palette.surface
            opacity: panel.busy ? 0.55 : 1.0
            Behavior on color {
                ColorAnimation { duration: 120; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.IBeamCursor
                onClicked: composer_input.forceActiveFocus()
            }
            Label {
                objectName: "assistant_composer_placeholder"
                visible: composer_input.text === "" && !composer_input.activeFocus
                x: Theme.palette.spacing_medium
                width: composer_view.width
                height: composer_box.height
                verticalAlignment: Text.AlignVCenter
                text: "Describe an edit..."
                elide: Text.ElideRight
                color: Theme.palette.text_muted
                text_style: Theme.palette.text_body
            }
            // The text area: the flickable and, over its right edge, the
            // scroll bar that shows while a long request scrolls.
            Item {
                id: composer_text_area
                objectName: "assistant_composer_text_area"
                x: Theme.palette.spacing_medium
                width: Math.max(0, composer_box.width - 2 * Theme.palette.spacing_medium
                                   - (Theme.palette.spacing_small + 28))
                height: composer_box.overflows ? composer_box.inner_height : composer_box.prompt_height
                y: composer_box.overflows ? Theme.palette.spacing_small
                                          : (composer_box.inner_height - composer_box.prompt_height) / 2
                                            + Theme.palette.spacing_small

                Flickable {
                    id: composer_view
                    objectName: "assistant_composer_view"
                    anchors.fill: parent
                    readonly property bool overflows: composer_box.overflows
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
                        selectionColor: Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g,
                                                Theme.palette.highlight.b, 0.33)
                        selectedTextColor: Theme.palette.text_primary
                        font.pixelSize: Theme.palette.text_body.size
                        // The caret shows only while the input has the focus: a composer
                        // left shows the placeholder alone.
                        cursorDelegate: Rectangle {
                            objectName: "assistant_composer_caret"
                            width: 1
                            color: Theme.palette.text_primary
                            visible: composer_input.cursorVisible
                        }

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
                                // Return is taken even when nothing is sent (an
                                // empty composer, a request running), so the
                                // composer never gets a stray line break.
                                panel.send(composer_input.text)
                                event.accepted = true
                            } else if (event.key === Qt.Key_Escape && !command) {
                                // Escape hands the keys back to the editor and
                                // clears nothing; what is typed stays.
                                AppState.request_focus()
                                event.accepted = true
                            } else if (command && (event.key === Qt.Key_Z || event.key === Qt.Key_Y)) {
                                // The composer's own undo and redo of its
                                // text come first; the project's after.
                                event.accepted = EditorActions.box_history_key(event, composer_input.canUndo,
                                                                               composer_input)
                            }
                        }
                    }
                }
                FadingScrollBar {
                    objectName: "assistant_composer_scroll_bar"
                    flickable: composer_view
                }
            }

            ComposerButton {
                objectName: panel.busy ? "ComposerStopButton" : "ComposerSendButton"
                x: composer_box.width - Theme.palette.spacing_medium - 28
                y: composer_box.overflows ? composer_box.height - Theme.palette.spacing_small - 28
                                          : (composer_box.height - 28) / 2
                stop: panel.busy
                // Blank text cannot be sent, so it does not light the button.
                ready: composer_input.text.trim() !== ""
                onClicked: panel.busy ? panel.stop() : panel.send(composer_input.text)
            }
        }

        Item {
            id: toggle_row
            objectName: "assistant_preview_toggle"
            y: composer_box.y + composer_box.height + Theme.palette.spacing_small
            width: check_box.width + Theme.palette.spacing_tiny + toggle_label.implicitWidth
            // As high as its label, never lower than the check box.
            height: Math.max(12, toggle_label.implicitHeight)

            Rectangle {
                id: check_box
                objectName: "assistant_preview_box"
                y: (toggle_row.height - 12) / 2
                width: 12
                height: 12
                radius: Theme.palette.radius_small
                border.width: 1
                border.color: AssistantState.preview_before_applying ? Theme.palette.highlight
                                                                     : Theme.palette.overlay_strong
                color: AssistantState.preview_before_applying ? Theme.palette.highlight : "transparent"
                Loader {
                    active: AssistantState.preview_before_applying
                    sourceComponent: Label {
                        objectName: "assistant_preview_check"
                        width: 12
                        height: 12
                        text: "\u2713"
                        text_style: Theme.palette.text_small
                        // Dark on every theme's bright highlight fill.
                        color: "#ff0a0a0a"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
            Label {
                id: toggle_label
                objectName: "assistant_preview_label"
                x: check_box.width + Theme.palette.spacing_tiny
                height: toggle_row.height
                verticalAlignment: Text.AlignVCenter
                text: "Preview before applying"
                text_style: Theme.palette.text_small
                color: toggle_touch.containsMouse ? Theme.palette.text_primary : Theme.palette.text_secondary
            }
            MouseArea {
                id: toggle_touch
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    AssistantState.preview_before_applying = !AssistantState.preview_before_applying
                    AppState.request_focus()
                }
            }
        }
    }
}
