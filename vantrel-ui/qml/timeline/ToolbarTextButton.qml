import QtQuick
import Vantrel

// A text button of the timeline toolbar: as wide as its caption plus 8 px on
// each side and 24 px high in the 40-px bar. A button that cannot act stays in
// place at 35 % opacity and takes neither hover nor clicks (`enabled` false).
// Toggles (`toggle`) are always enabled and show their mode by a highlight
// fill, border and caption while `active`.
Item {
    id: button
    property alias text: caption.text
    property bool toggle: false
    property bool active: false
    property real bar_height: Theme.palette.bar_height
    signal clicked()

    readonly property real padding: Theme.palette.spacing_small
    readonly property bool lit: toggle && active
    readonly property color highlight: Theme.palette.highlight

    width: Math.ceil(caption.implicitWidth) + 2 * padding
    height: bar_height - 2 * padding
    implicitWidth: width
    implicitHeight: height
    opacity: enabled ? 1.0 : 0.35

    Accessible.role: Accessible.Button
    Accessible.name: caption.text
    Accessible.checkable: toggle
    Accessible.checked: lit

    Rectangle {
        id: frame
        objectName: "frame"
        anchors.fill: parent
        radius: Theme.palette.radius_small
        border.color: button.highlight
        border.width: button.lit ? 1 : 0
        color: button.lit ? Qt.rgba(button.highlight.r, button.highlight.g, button.highlight.b, 0.2)
                          : area.containsMouse && button.enabled ? "#14FFFFFF" : "#00000000"
    }

    Label {
        id: caption
        objectName: "caption"
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text_style: Theme.palette.text_label
        color: button.lit ? Theme.palette.highlight : Theme.palette.text_primary
    }

    MouseArea {
        id: area
        objectName: "area"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
