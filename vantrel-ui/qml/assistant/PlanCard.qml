import QtQuick
import Vantrel

// The pending plan: how many edits, one bullet per edit, "Apply" and
// "Discard". The count line and the buttons always show; the bullets scroll
// in whatever height is left of `max_height`, so a long plan never pushes the
// buttons (or the composer below the card) out of the panel.
Rectangle {
    id: card
    objectName: "plan_card"
    readonly property int count: AssistantState.plan_actions ? AssistantState.plan_actions.length : 0
    readonly property string count_text: count === 1 ? "1 planned edit" : count + " planned edits"
    readonly property real pad: Theme.palette.spacing_medium
    readonly property real gap: Theme.palette.spacing_small
    readonly property real button_height: 26

    // The most the host lets the card take; the card never goes below its
    // count line and buttons.
    property real max_height: Infinity
    // The card without its bullets, and with two lines of them (enough for
    // the list's scroll bar to travel): the host keeps room for the second
    // when it has it.
    readonly property real line_height: row_line.implicitHeight
    readonly property real bare_height: pad + count_label.height + gap + button_height + pad
    readonly property real least_height: count > 0
        ? bare_height + gap + Math.min(rows.implicitHeight, 2 * line_height + gap) : bare_height
    // Not even one line of bullets fits: the list gives up its place rather
    // than show a sliver.
    readonly property real rows_height: {
        const room = max_height - bare_height - gap
        return count > 0 && room >= Math.min(rows.implicitHeight, line_height)
            ? Math.min(rows.implicitHeight, room) : 0
    }
    implicitHeight: bare_height + (rows_height > 0 ? gap + rows_height : 0)

    color: Theme.palette.surface_raised
    border.width: 1
    border.color: Theme.palette.accent_tint
    radius: Theme.palette.radius_medium

    Label {
        id: count_label
        objectName: "plan_count"
        x: card.pad
        y: card.pad
        width: card.width - 2 * card.pad
        height: Math.ceil(implicitHeight)
        text: card.count_text
        text_style: Theme.palette.text_label
    }
    // One line of a bullet, measured in the bullets' own style.
    Label {
        id: row_line
        visible: false
        text: "\u2022"
        text_style: Theme.palette.text_small
    }

    // The bullets' viewport runs on to the card's border, so the scroll bar
    // lies in the card's right padding rather than over the text.
    Item {
        id: rows_area
        objectName: "plan_rows"
        visible: card.rows_height > 0
        x: card.pad
        y: count_label.y + count_label.height + card.gap
        width: Math.max(0, card.width - card.pad - card.border.width)
        height: card.rows_height
        clip: true

        Flickable {
            id: rows_view
            objectName: "plan_rows_view"
            anchors.fill: parent
            contentWidth: width
            contentHeight: rows.implicitHeight
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            Column {
                id: rows
                width: Math.max(0, card.width - 2 * card.pad)
                spacing: card.gap
                Repeater {
                    model: AssistantState.plan_actions
                    Label {
                        required property var modelData
                        objectName: "plan_entry"
                        width: rows.width
                        text: "\u2022 " + modelData
                        // A word wider than the card breaks inside itself.
                        wrapMode: Text.Wrap
                        color: Theme.palette.text_secondary
                        text_style: Theme.palette.text_small
                    }
                }
            }
        }
        FadingScrollBar {
            objectName: "plan_rows_scroll_bar"
            flickable: rows_view
        }
    }

    Row {
        objectName: "plan_buttons"
        x: card.pad
        y: (rows_area.visible ? rows_area.y + rows_area.height : count_label.y + count_label.height) + card.gap
        spacing: card.gap
        height: card.button_height
        Rectangle {
            id: apply_button
            objectName: "plan_apply"
            width: Math.ceil(apply_label.implicitWidth) + 2 * Theme.palette.spacing_large
            height: card.button_height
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
            height: card.button_height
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
