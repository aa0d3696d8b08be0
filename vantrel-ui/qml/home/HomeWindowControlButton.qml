import QtQuick
import Vantrel

// One window button of a drawn title bar: a glyph that lights up under the
// pointer, red for close. What a click does is the host's business.
Rectangle {
    id: button
    property string glyph: ""
    property bool is_close: false
    signal clicked()

    readonly property bool hovered: hit_area.containsMouse
    width: 44
    implicitWidth: 44
    implicitHeight: glyph_label.implicitHeight
    color: !hovered ? "#00000000" : (is_close ? "#ffe81123" : "#14ffffff")
    border.width: 0
    radius: 0

    Label {
        id: glyph_label
        objectName: "glyph_label"
        x: 0
        y: 0
        width: 44
        height: button.height
        text: button.glyph
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.hovered ? Theme.palette.text_primary : Theme.palette.text_secondary
        text_style: Theme.palette.text_label
    }
    MouseArea {
        id: hit_area
        objectName: "hit_area"
        x: 0
        y: 0
        width: 44
        height: button.height
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: button.clicked()
    }
}
