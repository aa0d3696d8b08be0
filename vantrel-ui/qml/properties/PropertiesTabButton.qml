import QtQuick
import Vantrel

// One tab of the clip inspector's strip. Only the current tab is live; the
// others are dimmed and let the pointer through, since this inspector has
// nothing to show under them. A click on the live tab switches nothing: it
// hands the keyboard back to the window.
Item {
    id: tab
    property string label
    property bool active: false
    property bool selected: false

    width: text_item.implicitWidth + 28
    height: 50
    opacity: active || selected ? 1.0 : 0.78

    Label {
        id: text_item
        anchors.fill: parent
        text: tab.label
        text_style: Theme.palette.text_title
        color: tab.selected ? Theme.palette.highlight : Theme.palette.text_primary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        clip: true
    }
    MouseArea {
        objectName: "tab_area"
        anchors.fill: parent
        enabled: tab.active
        onClicked: AppState.request_focus()
    }
}
