import QtQuick
import Vantrel

// A one-line monospace input, 28 high, with a hint while it is empty and
// unfocused. `password` masks the text: it is never drawn, copied or cut in
// the clear.
Rectangle {
    id: field
    property alias text: input.text
    property string placeholder: ""
    property bool password: false
    property string accessible_name: ""
    // The user changed the text (not a binding or the program).
    signal edited(string text)

    height: 28
    // The same dark well in every theme.
    color: "#ff111111"
    radius: Theme.palette.radius_small
    border.width: 1
    border.color: input.activeFocus ? Theme.palette.highlight : "#14ffffff"
    clip: true

    TextInput {
        id: input
        objectName: "field_input"
        x: Theme.palette.spacing_small
        width: field.width - 2 * Theme.palette.spacing_small
        height: 28
        verticalAlignment: TextInput.AlignVCenter
        font.family: Theme.palette.mono_font_family
        font.pixelSize: Theme.palette.text_body.size
        color: Theme.palette.text_primary
        selectedTextColor: Theme.palette.text_primary
        selectionColor: Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.33)
        selectByMouse: true
        clip: true
        echoMode: field.password ? TextInput.Password : TextInput.Normal
        onTextEdited: field.edited(text)
        Accessible.role: Accessible.EditableText
        Accessible.name: field.accessible_name
        Accessible.passwordEdit: field.password
    }
    Label {
        objectName: "field_placeholder"
        x: Theme.palette.spacing_small
        width: field.width - 2 * Theme.palette.spacing_small
        height: 28
        visible: input.text === "" && !input.activeFocus
        text: field.placeholder
        text_style: Theme.palette.text_body
        color: Theme.palette.text_muted
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
