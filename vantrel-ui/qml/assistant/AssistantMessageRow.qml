import QtQuick
import Vantrel

// One entry of the conversation: the part for its kind, 4 px above and below,
// inset 10 px from the column's edges. An unknown kind shows nothing.
Item {
    id: row
    property string kind: ""
    property string text: ""
    property int row_index: 0
    property int row_count: 0
    // "Undo" shows on the newest entry only, while the program says the last
    // plan can still be undone: it goes once the plan was undone another way
    // or its project closed.
    readonly property bool show_undo: AssistantState.plan_applied && AssistantState.plan_undoable
                                      && row_index === row_count - 1
    signal undo_requested()

    readonly property real pad: Theme.palette.spacing_tiny
    implicitHeight: (part.item ? part.item.implicitHeight : 0) + 2 * pad

    Loader {
        id: part
        objectName: "message_part"
        y: row.pad
        width: row.width
        height: item ? item.implicitHeight : 0
        sourceComponent: {
            switch (row.kind) {
            case "user": return user_part
            case "assistant": return assistant_part
            case "action": return action_part
            case "status": return status_part
            case "applied": return applied_part
            case "error": return error_part
            }
            return null
        }
    }

    Component {
        id: user_part
        Item {
            objectName: "UserMessageBubble"
            readonly property real pad_x: Theme.palette.spacing_medium
            readonly property real pad_y: Theme.palette.spacing_small
            readonly property real bubble_width: Math.min(Math.ceil(measure.implicitWidth) + 2 * pad_x, width)
            implicitHeight: bubble.height
            Label { id: measure; visible: false; text: row.text; text_style: Theme.palette.text_body }
            Rectangle {
                id: bubble
                objectName: "bubble"
                x: parent.width - width
                width: parent.bubble_width
                height: bubble_label.implicitHeight + 2 * parent.pad_y
                color: Theme.palette.highlight_tint
                radius: Theme.palette.radius_medium
                Label {
                    id: bubble_label
                    objectName: "bubble_label"
                    x: parent.parent.pad_x
                    y: parent.parent.pad_y
                    width: bubble.width - 2 * parent.parent.pad_x
                    text: row.text
                    wrapMode: Text.Wrap
                    text_style: Theme.palette.text_body
                }
            }
        }
    }
    Component {
        id: action_part
        Item {
            objectName: "ActionMessageRow"
            implicitHeight: action_label.implicitHeight
            Rectangle {
                objectName: "marker"
                x: 0
                width: 2
                height: parent.height
                radius: 1
                color: Theme.palette.highlight
            }
            Label {
                id: action_label
                objectName: "action_label"
                x: 2 + Theme.palette.spacing_small
                width: parent.width - x
                text: row.text
                wrapMode: Text.Wrap
                color: Theme.palette.text_secondary
                text_style: Theme.palette.text_small
            }
        }
    }
    Component {
        id: assistant_part
        Label {
            objectName: "AssistantMessageBubble"
            text: row.text
            wrapMode: Text.Wrap
            color: Theme.palette.text_secondary
            text_style: Theme.palette.text_body
        }
    }
    Component {
        id: status_part
        Label {
            objectName: "StatusMessageRow"
            text: row.text
            wrapMode: Text.Wrap
            color: Theme.palette.text_muted
            text_style: Theme.palette.text_small
        }
    }
    Component {
        id: error_part
        Label {
            objectName: "ErrorMessageRow"
            text: row.text
            wrapMode: Text.Wrap
            color: Theme.palette.danger
            text_style: Theme.palette.text_small
        }
    }
    Component {
        id: applied_part
        Item {
            id: applied
            objectName: "AppliedMessageRow"
            readonly property real button_width: Math.ceil(undo_measure.implicitWidth) + 2 * Theme.palette.spacing_large
            readonly property real gap: Theme.palette.spacing_small
            readonly property real text_width: Math.min(Math.ceil(applied_measure.implicitWidth),
                                                        Math.max(0, width - (row.show_undo ? gap + button_width : 0)))
            implicitHeight: row.show_undo ? Math.max(26, applied_label.implicitHeight) : applied_label.implicitHeight
            Label { id: applied_measure; visible: false; text: row.text; text_style: Theme.palette.text_small }
            Label { id: undo_measure; visible: false; text: "Undo"; text_style: Theme.palette.text_label }
            Label {
                id: applied_label
                objectName: "applied_label"
                width: applied.text_width
                height: applied.height
                text: row.text
                wrapMode: Text.Wrap
                verticalAlignment: Text.AlignVCenter
                color: Theme.palette.highlight
                text_style: Theme.palette.text_small
            }
            Loader {
                objectName: "undo_host"
                active: row.show_undo
                x: applied.text_width + applied.gap
                width: applied.button_width
                height: 26
                sourceComponent: Rectangle {
                    objectName: "AppliedUndoButton"
                    color: undo_touch.containsMouse ? "#14ffffff" : "#00000000"
                    border.width: 1
                    border.color: "#22ffffff"
                    radius: Theme.palette.radius_small
                    Label {
                        anchors.fill: parent
                        text: "Undo"
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text_style: Theme.palette.text_label
                    }
                    MouseArea {
                        id: undo_touch
                        objectName: "undo_touch"
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: row.undo_requested()
                    }
                }
            }
        }
    }
}
