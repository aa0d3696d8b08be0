import QtQuick
import Vantrel

// The chip column at the left of a library tab: one chip per row of `items`
// ({id, label}), the one whose id is `selected_id` drawn as chosen.
Item {
    id: column
    property var items: []
    property string selected_id
    signal chip_clicked(string id)

    Column {
        x: Theme.palette.spacing_tiny
        y: Theme.palette.spacing_small
        width: column.width - 2 * Theme.palette.spacing_tiny
        spacing: Theme.palette.spacing_tiny
        Repeater {
            model: column.items
            LibraryFilterChip {
                required property var modelData
                objectName: "chip_" + modelData.id
                width: parent.width
                label: modelData.label
                selected: modelData.id === column.selected_id
                onClicked: column.chip_clicked(modelData.id)
            }
        }
    }
}
