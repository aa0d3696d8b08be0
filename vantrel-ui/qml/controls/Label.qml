import QtQuick
import Vantrel

// The one themed text element: colour, size, weight and family follow the
// palette unless the host binds them itself. Every text in the program is
// drawn through it, so nothing falls back to the toolkit's default colour.
Text {
    property var text_style: Theme.palette.text_body
    property bool mono: false
    // Hosts that use a label only as decoration of a composite control set
    // this to Accessible.NoRole.
    property int accessible_role: Accessible.StaticText

    color: Theme.palette.text_primary
    // An empty family means the platform's default user-interface font; an
    // empty family set on the text would pick the font system's default
    // (often a serif face) instead.
    font.family: mono ? Theme.palette.mono_font_family
                      : Theme.palette.font_family !== "" ? Theme.palette.font_family
                                                          : Qt.application.font.family
    font.pixelSize: text_style ? text_style.size : 13
    font.weight: text_style ? text_style.weight : Font.Normal
    font.italic: text_style ? !!text_style.italic : false
    font.letterSpacing: 0
    style: Text.Normal
    textFormat: Text.PlainText

    Accessible.role: accessible_role
    Accessible.name: text
}
