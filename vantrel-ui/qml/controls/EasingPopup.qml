import QtQuick
import QtQuick.Controls as T
import Vantrel

// The easing menu of a keyframe strip: the four easings, the current one
// marked. Built by each opening and destroyed when it closes.
T.Popup {
    id: popup
    property var names: []
    property int current_easing: 0
    signal picked(int index)

    width: 120
    height: names.length * 26 + 4 * Theme.palette.spacing_small
    padding: 0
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
    contentItem: Item {
        Column {
            x: Theme.palette.spacing_small
            y: Theme.palette.spacing_small
            width: popup.width - 2 * Theme.palette.spacing_small
            Repeater {
                model: popup.names
                EasingPopupRow {
                    required property var modelData
                    required index
                    objectName: "easing_row_" + index
                    width: parent.width
                    name: String(modelData)
                    // `index` of the row is its easing.
                    current: index === popup.current_easing
                    onPicked: (i) => popup.picked(i)
                }
            }
        }
    }
}
