import QtQuick
import Vantrel

// One option box of the text style rows ("B", "TT", "|<", "On" ...): drawn
// selected from the clip as stored, so it changes when the program reports
// the edited clip, not at the click.
Rectangle {
    id: box
    property alias text: box_label.text
    property bool selected: false
    signal clicked()

    width: 32
    height: 28
    radius: Theme.palette.radius_small
    color: selected ? "#ff4a4a4a" : touch.containsMouse ? "#1cffffff" : "#10ffffff"
    Accessible.role: Accessible.CheckBox
    Accessible.name: box_label.text
    Accessible.checked: selected

    Label {
        id: box_label
        objectName: "option_label"
        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text_style: Theme.palette.text_label
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            box.clicked()
            AppState.request_focus()
        }
    }
}
