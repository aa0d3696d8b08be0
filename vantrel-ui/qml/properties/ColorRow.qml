import QtQuick
import Vantrel

// A "Color" row of the text inspector: caption, and a field with a swatch of
// the colour the clip stores and a chevron. A click on the field opens the
// preset colours under it; a pick is handed on through `picked` and closes
// the popup. The popup belongs to the row, so it closes when the row goes
// (its section switched off) or the row is told to close it (another clip).
Item {
    id: row
    property color colour: "transparent"
    property var popup: null
    // The clip the colour belongs to: a popup opened for one clip closes when
    // another is shown, so its pick can never land on the wrong clip.
    property string owner_id
    onOwner_idChanged: close_popup()
    readonly property bool popup_open: popup !== null && popup.visible
    readonly property alias field: field_box
    signal picked(color colour)

    height: 28
    implicitHeight: 28

    function open_popup() {
        close_popup()
        const p = popup_component.createObject(field_box, { x: 0, y: 32 })
        p.open()
        popup = p
    }
    function close_popup() {
        if (popup) {
            const p = popup
            popup = null
            p.close()
        }
    }
    function pick(c) {
        row.picked(c)
        close_popup()
        AppState.request_focus()
    }
    Component.onDestruction: close_popup()

    Component {
        id: popup_component
        ColorPopup { owner: row }
    }

    ChipButton { text: "Color" }
    Rectangle {
        id: field_box
        objectName: "colour_field"
        x: 96 + Theme.palette.spacing_medium
        width: 104
        height: 28
        radius: Theme.palette.radius_small
        color: "#10ffffff"
        Rectangle {
            objectName: "colour_swatch"
            x: 3
            y: 3
            width: 76
            height: 22
            radius: Theme.palette.radius_small
            color: row.colour
            border.width: 1
            border.color: "#1fffffff"
        }
        Label {
            x: 82
            width: 18
            height: 28
            text: "v"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.palette.text_muted
            text_style: Theme.palette.text_small
        }
        MouseArea {
            anchors.fill: parent
            Accessible.role: Accessible.Button
            Accessible.name: "Color"
            onClicked: row.open_popup()
        }
    }
}
