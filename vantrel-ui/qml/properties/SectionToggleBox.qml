import QtQuick
import Vantrel

// The square at the left end of a section header: filled with the highlight
// while the section is on in the clip as stored, a faint outline while it is
// off. A click switches the section exactly as a click on the title does. An
// inert square ignores the pointer and shows its fixed state: on for Blend,
// which cannot be switched off, off for Glow, which is not available.
Rectangle {
    id: square
    property bool on: false
    property bool interactive: true
    signal toggled()

    width: 14
    height: 14
    radius: 3
    border.width: 1
    color: on ? Theme.palette.highlight : "#14ffffff"
    border.color: on ? Theme.palette.highlight : "#2fffffff"

    // An inert square still takes the click, so nothing beneath reacts.
    MouseArea {
        anchors.fill: parent
        onClicked: {
            if (!square.interactive) return
            square.toggled()
            AppState.request_focus()
        }
    }
}
