import QtQuick
import Vantrel

// The top bar's text: one line at its natural size, in the theme's primary
// colour and body style unless the user sets others.
Text {
    id: label
    property var text_style: Theme.palette.text_body
    property bool mono: false
    color: Theme.palette.text_primary
    font.family: mono ? Theme.palette.mono_font_family : Theme.palette.font_family
    font.pixelSize: text_style.size
    font.weight: text_style.weight
    font.italic: text_style.italic
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideNone
    wrapMode: Text.NoWrap
}
