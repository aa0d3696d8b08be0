import QtQuick
import Vantrel

// The top bar's text: one line at its natural size, in the theme's primary
// colour and body style unless the user sets others.
Text {
    id: label
    property var text_style: Theme.palette.text_body
    property bool mono: false
    color: Theme.palette.text_primary
    // An empty palette family means the platform's user-interface font, as
    // for every label: set as it is, the font system would pick its default
    // (often a serif face) for the bar alone.
    font.family: mono ? Theme.palette.mono_font_family
                      : Theme.palette.font_family !== "" ? Theme.palette.font_family
                                                          : Qt.application.font.family
    font.pixelSize: text_style.size
    font.weight: text_style.weight
    font.italic: text_style.italic
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideNone
    wrapMode: Text.NoWrap
}
