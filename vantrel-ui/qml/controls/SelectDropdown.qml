import QtQuick
import Vantrel

// A compact drop-down select: shows the current choice (or the placeholder)
// and opens a list of string options under itself. A pick is reported through
// `selected`; the dropdown never writes `value`, the host's binding does.
Rectangle {
    id: dropdown
    property string value
    property var options: []
    property string placeholder: "Select"
    property bool searchable: false
    property string search_text
    // The popup this dropdown opened last, or null.
    property var popup: null
    readonly property bool popup_open: popup !== null && popup.visible

    signal selected(string option)

    height: 28
    implicitHeight: 28
    implicitWidth: Theme.palette.spacing_small + value_text.implicitWidth + Theme.palette.spacing_tiny + 12
                   + Theme.palette.spacing_small
    radius: Theme.palette.radius_small
    border.width: 0
    color: touch.containsMouse ? "#ff232323" : "#ff1a1a1a"

    function open_popup() {
        search_text = ""
        const p = popup_component.createObject(dropdown, { x: 0, y: 32 })
        if (popup) {
            const old = popup
            popup = null
            old.close()
        }
        p.open()
        popup = p
    }
    // A row's pick: report it, then close the popup it came from.
    function pick(option) {
        dropdown.selected(option)
        if (popup) {
            const p = popup
            popup = null
            p.close()
        }
        AppState.request_focus()
    }

    Component {
        id: popup_component
        SelectPopup { owner: dropdown }
    }

    Label {
        id: value_text
        objectName: "select_value"
        x: Theme.palette.spacing_small
        width: Math.max(0, dropdown.width - 2 * Theme.palette.spacing_small - Theme.palette.spacing_tiny - 12)
        height: 28
        text: dropdown.value !== "" ? dropdown.value : dropdown.placeholder
        color: dropdown.value !== "" ? Theme.palette.text_primary : Theme.palette.text_muted
        text_style: Theme.palette.text_body
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
    Label {
        objectName: "select_caret"
        x: dropdown.width - Theme.palette.spacing_small - 12
        width: 12
        height: 28
        text: "v"
        color: Theme.palette.text_muted
        text_style: Theme.palette.text_small
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    MouseArea {
        id: touch
        objectName: "select_touch"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: dropdown.open_popup()
    }
}
