import QtQuick
import Vantrel

// The pending plan: how many edits, one bullet per edit, "Apply" and
// "Discard".
Rectangle {
    id: card
    readonly property int count: AssistantState.plan_actions ? AssistantState.plan_actions.length : 0
    readonly property string count_text: count === 1 ? "1 planned edit" : count + " planned edits"
    readonly property real pad: Theme.palette.spacing_medium
    implicitHeight: column.implicitHeight + 2 * pad
    color: Theme.palette.surface_raised
    border.width: 1
    border.color: Theme.palette.accent_tint
    radius: Theme.palette.radius_medium

    Column {
        id: column
        x: card.pad
        y: card.pad
        width: card.width - 2 * card.pad
        spacing: Theme.palette.spacing_small
        Label {
            objectName: "plan_count"
            text: card.count_text
            text_style: Theme.palette.text_label
        }
        Repeater {
            model: AssistantState.plan_actions
            Label {
                required property var modelData
                objectName: "plan_entry"
                width: column.width
                text: "\u2022 " + modelData
                wrapMode: Text.Wrap
                color: Theme.palette.text_secondary
                text_style: Theme.palette.text_small
            }
        }
        Row {
            spacing: Theme.palette.spacing_small
            height: 26
            Rectangle {
                id: apply_button
                objectName: "plan_apply"
                width: Math.ceil(apply_label.implicitWidth) + 2 * Theme.palette.spacing_large
                height: 26
                radius: Theme.palette.radius_small
                color: apply_touch.containsMouse ? Theme.palette.accent_alt : Theme.palette.highlight
                Label {
                    id: apply_label
                    anchors.centerIn: parent
                    text: "Apply"
                    color: Theme.palette.on_accent
                    text_style: Theme.palette.text_label
                }
                MouseArea {
                    id: apply_touch
                    objectName: "plan_apply_touch"
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: AssistantState.apply_plan()
                }
            }
            Rectangle {
                objectName: "plan_discard"
                width: Math.ceil(discard_label.implicitWidth) + 2 * Theme.palette.spacing_large
                height: 26
                radius: Theme.palette.radius_small
                color: discard_touch.containsMouse ? "#14ffffff" : "#00000000"
                border.width: 1
                border.color: "#22ffffff"
                Label {
                    id: discard_label
                    anchors.centerIn: parent
                    text: "Discard"
                    text_style: Theme.palette.text_label
                }
                MouseArea {
                    id: discard_touch
                    objectName: "plan_discard_touch"
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: AssistantState.discard_plan()
                }
            }
        }
    }
}
