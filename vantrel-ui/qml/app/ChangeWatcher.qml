import QtQuick

// Watches a value and reacts to its changes: primed with the value it finds
// at creation, it fires once the current event has been handled, and only when
// the value then differs from the one it last saw. A reaction never runs nested
// inside the code that changed the value, and a change that is undone before
// the watcher looks causes none.
QtObject {
    id: watcher
    property var value
    property var seen
    property bool primed: false
    signal fired()

    function check() {
        if (!primed || value === seen) return
        seen = value
        fired()
    }
    onValueChanged: Qt.callLater(watcher.check)
    Component.onCompleted: {
        seen = value
        primed = true
    }
}
