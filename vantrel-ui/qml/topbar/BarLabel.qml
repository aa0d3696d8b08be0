import QtQuick
import Vantrel

// The top bar's text: the program's one themed label (its colour, style and
// font), on one line at its natural size.
Label {
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideNone
    wrapMode: Text.NoWrap
}
