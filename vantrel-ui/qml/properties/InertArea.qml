import QtQuick

// Covers a control that is shown but not available: it takes the click so
// that nothing beneath reacts, and does nothing with it.
MouseArea {
    anchors.fill: parent
    acceptedButtons: Qt.AllButtons
}
