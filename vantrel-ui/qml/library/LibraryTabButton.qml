import QtQuick
import Vantrel

// One section tab of the library: an outline icon above its label. Selected
// while the library's active tab is its key; a click selects it.
Item {
    id: tab
    property string label
    property string key
    property url icon
    readonly property bool selected: LibraryState.active_tab === key

    implicitWidth: Math.max(38, caption.implicitWidth + 2 * Theme.palette.spacing_small)
    width: implicitWidth
    height: 52

    Rectangle {
        anchors.fill: parent
        color: tab.selected ? Theme.palette.overlay_light
                            : (touch.containsMouse ? Theme.palette.overlay_faint : "transparent")
    }
    Image {
        id: glyph
        anchors.horizontalCenter: parent.horizontalCenter
        y: 6
        width: 24
        height: 24
        sourceSize: Qt.size(24, 24)
        source: tab.icon
        opacity: tab.selected ? 1.0 : 0.6
    }
    Text {
        id: caption
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: glyph.bottom
        anchors.topMargin: 3
        text: tab.label
        color: tab.selected ? Theme.palette.text_primary : Theme.palette.text_secondary
        font.pixelSize: Theme.palette.text_small.size
        font.weight: Theme.palette.text_small.weight
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: Theme.palette.border_width_thick
        color: Theme.palette.highlight
        visible: tab.selected
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            LibraryState.active_tab = tab.key
            AppState.request_focus()
        }
    }
}
