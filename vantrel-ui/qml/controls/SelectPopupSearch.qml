import QtQuick
import Vantrel

// The search field of a searchable select popup: what is typed goes straight
// into the dropdown's `search_text`, which the host uses to narrow its options.
Rectangle {
    id: search
    property Item owner: null
    readonly property alias input: input

    height: 26
    radius: Theme.palette.radius_small
    color: "#ff111111"
    border.color: Theme.palette.highlight
    border.width: input.activeFocus ? 1 : 0
    clip: true

    TextInput {
        id: input
        objectName: "select_search_input"
        x: Theme.palette.spacing_small
        width: Math.max(0, search.width - 2 * Theme.palette.spacing_small)
        height: 26
        text: search.owner ? search.owner.search_text : ""
        onTextEdited: if (search.owner) search.owner.search_text = text
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        selectByMouse: true
        color: Theme.palette.text_primary
        selectionColor: Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.33)
        selectedTextColor: Theme.palette.text_primary
        cursorDelegate: Rectangle { width: 1; color: Theme.palette.text_primary; visible: input.cursorVisible }
        font.family: Theme.palette.font_family !== "" ? Theme.palette.font_family : Qt.application.font.family
        font.pixelSize: Theme.palette.text_body.size
    }
    Label {
        objectName: "select_search_placeholder"
        x: Theme.palette.spacing_small
        width: input.width
        height: 26
        text: input.text === "" && input.preeditText === "" ? "Search" : ""
        color: Theme.palette.text_muted
        text_style: Theme.palette.text_body
        verticalAlignment: Text.AlignVCenter
        clip: true
        accessible_role: Accessible.NoRole
    }
}
