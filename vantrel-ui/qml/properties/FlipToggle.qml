import QtQuick
import Vantrel

// A two-state chip that shows the state its host gives it and reports clicks;
// it never changes its own state.
Rectangle {
    id: toggle
    property string text
    property bool checked: false
    signal clicked()

    width: caption.implicitWidth + 2 * Theme.palette.spacing_large
    height: 26
    radius: Theme.palette.radius_small
    border.width: 1
    border.color: checked ? Theme.palette.highlight : "#22ffffff"
    color: checked ? Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.12)
                   : touch.containsMouse ? "#14ffffff" : "#00000000"

    Label {
        id: caption
        anchors.fill: parent
        text: toggle.text
        color: toggle.checked ? Theme.palette.highlight : Theme.palette.text_primary
        text_style: Theme.palette.text_label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    MouseArea {
        id: touch
        objectName: "flip_touch"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: toggle.clicked()
    }
}
