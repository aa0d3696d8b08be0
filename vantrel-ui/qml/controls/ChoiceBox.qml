import QtQuick
import QtQuick.Templates as T
import Vantrel

// The toolkit's combo box drawn in the theme's colours: a control-coloured
// box with the current entry and a caret, and a popup panel of 26-px rows in
// which the current entry is marked in the highlight colour. What it does
// (current index, keys, the activated signal) is the toolkit's own. Inert
// while disabled, and drawn dimmed then. `notes`, when given, holds a muted
// text for each entry, shown at the right of its row and of the box.
T.ComboBox {
    id: box
    property var notes: []
    function note_at(index) {
        return notes && index >= 0 && index < notes.length ? String(notes[index]) : ""
    }

    implicitWidth: 160
    implicitHeight: 32
    leftPadding: Theme.palette.spacing_small
    rightPadding: Theme.palette.spacing_small + 12 + Theme.palette.spacing_tiny
    opacity: enabled ? 1.0 : 0.35
    font.pixelSize: Theme.palette.text_body.size

    background: Rectangle {
        objectName: "choice_background"
        radius: Theme.palette.radius_small
        color: box.enabled && (box.hovered || box.pressed || box.popup.visible) ? Theme.palette.control_hover
                                                                               : Theme.palette.control
        border.width: 1
        border.color: box.visualFocus ? Theme.palette.highlight : "#14ffffff"
    }

    contentItem: Item {
        Label {
            objectName: "choice_text"
            width: parent.width - (current_note.text !== "" ? current_note.implicitWidth + Theme.palette.spacing_small
                                                            : 0)
            height: parent.height
            leftPadding: 0
            text: box.displayText
            text_style: Theme.palette.text_body
            color: Theme.palette.text_primary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
            accessible_role: Accessible.NoRole
        }
        Label {
            id: current_note
            objectName: "choice_note"
            anchors.right: parent.right
            height: parent.height
            text: box.note_at(box.currentIndex)
            text_style: Theme.palette.text_small
            color: Theme.palette.text_muted
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
            accessible_role: Accessible.NoRole
        }
    }

    indicator: Label {
        objectName: "choice_caret"
        x: box.width - Theme.palette.spacing_small - width
        y: (box.height - height) / 2
        width: 12
        height: box.height
        text: "v"
        text_style: Theme.palette.text_small
        color: Theme.palette.text_muted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        accessible_role: Accessible.NoRole
    }

    delegate: T.ItemDelegate {
        id: row
        required property var modelData
        required property int index
        readonly property bool current: index === box.currentIndex
        objectName: "choice_row_" + index
        width: ListView.view ? ListView.view.width : 0
        height: 26
        padding: 0
        highlighted: box.highlightedIndex === index
        hoverEnabled: true
        contentItem: Item {
            Label {
                width: parent.width - (row_note.text !== "" ? row_note.implicitWidth : 0)
                height: parent.height
                leftPadding: Theme.palette.spacing_small
                rightPadding: Theme.palette.spacing_small
                text: String(row.modelData)
                text_style: Theme.palette.text_body
                color: row.current ? Theme.palette.highlight : Theme.palette.text_primary
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
            }
            Label {
                id: row_note
                objectName: "choice_row_note"
                anchors.right: parent.right
                height: parent.height
                rightPadding: Theme.palette.spacing_small
                text: box.note_at(row.index)
                text_style: Theme.palette.text_small
                color: Theme.palette.text_muted
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
            }
        }
        background: Rectangle {
            objectName: "choice_row_fill"
            radius: Theme.palette.radius_small
            color: row.current ? Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g,
                                         Theme.palette.highlight.b, 0.12)
                 : row.highlighted || row.hovered ? "#10ffffff" : "transparent"
        }
    }

    popup: T.Popup {
        objectName: "choice_popup"
        // Takes the pointer as a dialog does while open: a press behind only closes it.
        modal: true
        dim: false
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        y: box.height + Theme.palette.spacing_tiny
        width: box.width
        implicitHeight: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, 260)
        padding: Theme.palette.spacing_tiny

        background: Item {
            CardShadow {
                anchors.fill: parent
                verticalOffset: 6
                radius: 24
                corner_radius: Theme.palette.radius_medium
            }
            Rectangle {
                objectName: "choice_panel"
                anchors.fill: parent
                radius: Theme.palette.radius_medium
                color: Theme.palette.surface_alt
                border.width: 1
                border.color: "#1fffffff"
            }
        }

        contentItem: Item {
            implicitHeight: list.contentHeight
            ListView {
                id: list
                objectName: "choice_list"
                anchors.fill: parent
                clip: true
                model: box.popup.visible ? box.delegateModel : null
                currentIndex: box.highlightedIndex
                boundsBehavior: Flickable.StopAtBounds
            }
            FadingScrollBar { flickable: list }
        }
    }
}
