import QtQuick
import QtQuick.Controls as T
import Vantrel

// The preset colours a colour row opens under its field: three rows of eight
// swatches. Built by each opening and destroyed when it closes; a press
// outside or Escape closes it, a pick is handed to the owner row, which
// commits it and closes the popup. It takes the keys while open, so the
// Escape that closes it never reaches the editor's shortcuts.
T.Popup {
    id: popup
    property Item owner: null
    readonly property var rows: TextStyleRules.preset_colours
    readonly property color current: owner ? owner.colour : "transparent"

    padding: Theme.palette.spacing_medium
    // Kept inside the window: moved, never cut.
    margins: 0
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    // Takes the pointer as a dialog does while open: a press behind only closes it.
    modal: true
    dim: false
    onClosed: destroy()

    background: Item {
        CardShadow {
            anchors.fill: parent
            verticalOffset: 6
            radius: 24
            corner_radius: Theme.palette.radius_medium
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.palette.radius_medium
            color: Theme.palette.surface_alt
            border.width: 1
            border.color: "#1fffffff"
        }
    }
    contentItem: Column {
        objectName: "colour_popup_rows"
        spacing: Theme.palette.spacing_small
        Repeater {
            model: popup.rows
            ColorSwatchRow {
                required property var modelData
                colours: modelData
                current: popup.current
                onPicked: (colour) => { if (popup.owner) popup.owner.pick(colour) }
            }
        }
    }
}
