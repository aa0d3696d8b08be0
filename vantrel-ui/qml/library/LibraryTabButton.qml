import QtQuick
import Vantrel

// One section tab of the library: an outline icon above its caption, both in
// one tone (highlight while selected, brighter while hovered). A click
// selects it.
Item {
    id: tab
    property string label
    property string key
    property url icon
    readonly property bool selected: LibraryState.active_tab === key
    readonly property color tone: selected ? Theme.palette.highlight
                                  : touch.containsMouse ? Theme.palette.text_primary
                                  : Theme.palette.text_secondary
    readonly property real label_width: caption.implicitWidth

    implicitWidth: Math.max(38, label_width + 10)
    width: implicitWidth
    height: 52

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: tab.width
        spacing: 5
        TintedIcon {
            objectName: "tab_icon"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 20
            height: 20
            source: tab.icon
            color: tab.tone
        }
        Label {
            id: caption
            objectName: "tab_caption"
            width: tab.width
            text: tab.label
            color: tab.tone
            horizontalAlignment: Text.AlignHCenter
            text_style: ({ size: 12, weight: 600 })
        }
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            LibraryState.active_tab = tab.key
            AppState.request_focus()
        }
    }
}
