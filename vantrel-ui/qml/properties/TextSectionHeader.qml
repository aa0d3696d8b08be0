import QtQuick
import Vantrel

// A section header of the text inspector: toggle square, title and a "reset"
// link at the right end that shows only while the section is on. Inert
// sections (Transform, Blend, Glow) take no input: their touch areas swallow
// clicks and do nothing, so nothing beneath reacts either.
Item {
    id: header
    property string title
    property bool on: false
    property bool interactive: true
    property bool show_square: true
    property bool show_reset: on
    property real faded: 1.0
    // Secondary while a section that can be switched is off.
    property color title_color: interactive && !on ? Theme.palette.text_secondary : Theme.palette.text_primary
    signal toggled()
    signal reset()

    height: 24
    opacity: faded

    SectionToggleBox {
        id: square
        objectName: "section_square"
        visible: header.show_square
        y: 5
        on: header.on
        interactive: header.interactive
        onToggled: header.toggled()
    }
    MouseArea {
        id: title_area
        objectName: "section_title_area"
        x: header.show_square ? square.width + Theme.palette.spacing_small : 0
        width: reset_area.x - x - Theme.palette.spacing_small
        height: header.height
        readonly property bool live: header.interactive
        onClicked: {
            if (!live) return
            header.toggled()
            AppState.request_focus()
        }
        Label {
            objectName: "section_title"
            height: 24
            verticalAlignment: Text.AlignVCenter
            text: header.title
            text_style: Theme.palette.text_strong
            color: header.title_color
        }
    }
    MouseArea {
        id: reset_area
        objectName: "section_reset_area"
        width: reset_label.implicitWidth + Theme.palette.spacing_small
        x: header.width - width
        height: header.height
        readonly property bool live: header.interactive && header.show_reset
        cursorShape: live ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: {
            if (!live) return
            header.reset()
            AppState.request_focus()
        }
        Label {
            id: reset_label
            objectName: "section_reset"
            x: 0
            width: parent.width
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: header.show_reset ? "reset" : ""
            color: Theme.palette.text_muted
            text_style: Theme.palette.text_small
        }
    }
}
