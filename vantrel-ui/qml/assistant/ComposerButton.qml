import QtQuick
import Vantrel

// The round button at the end of the composer: send, lit while there is
// something to send, or stop while a request runs. A 28-px disc in the
// theme's colours with a 16-px icon drawn in one colour over it. Send has no
// hover look and takes no click while unlit; stop brightens under the
// pointer.
Item {
    id: button
    property bool stop: false
    property bool ready: false
    readonly property bool live: stop || ready
    readonly property bool hovered: touch.containsMouse
    signal clicked()

    width: 28
    height: 28
    opacity: live ? 1.0 : 0.55

    Rectangle {
        objectName: "composer_button_disc"
        anchors.fill: parent
        radius: 14
        color: button.stop ? (button.hovered ? Theme.palette.overlay_light : Theme.palette.overlay_faint)
             : button.ready ? Theme.palette.highlight : Theme.palette.border_strong

        TintedIcon {
            objectName: "composer_button_icon"
            x: 6
            y: 6
            width: 16
            height: 16
            source: button.stop ? "qrc:/qt/qml/Vantrel/icons/stop.svg" : "qrc:/qt/qml/Vantrel/icons/send.svg"
            color: button.stop ? Theme.palette.text_primary : Theme.palette.on_accent
            Accessible.role: Accessible.Graphic
        }
        MouseArea {
            id: touch
            objectName: "composer_button_touch"
            anchors.fill: parent
            enabled: button.live
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
        }
    }
}
