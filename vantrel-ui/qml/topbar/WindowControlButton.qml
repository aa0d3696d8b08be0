import QtQuick
import Vantrel

// One window control of the bar: a 44-px cell with a glyph that lights up under
// the pointer (red for close) and reports clicks.
Rectangle {
    id: button
    property string glyph: ""
    property bool is_close: false
    property real button_height: 0
    readonly property bool hovered: touch.containsMouse
    signal clicked()

    width: 44
    implicitWidth: 44
    color: hovered ? (is_close ? "#ffe81123" : "#14ffffff") : "#00000000"

    BarLabel {
        objectName: "glyph"
        x: 0
        y: 0
        width: 44
        height: button.button_height
        text: button.glyph
        text_style: Theme.palette.text_label
        color: button.hovered ? Theme.palette.text_primary : Theme.palette.text_secondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    MouseArea {
        id: touch
        x: 0
        y: 0
        width: 44
        height: button.button_height
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
