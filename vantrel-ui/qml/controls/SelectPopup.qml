import QtQuick
import QtQuick.Controls as T
import Vantrel

// The list a SelectDropdown opens under itself: as wide as the dropdown, 260
// high, an optional search field over the scrolling option rows. Built by each
// opening, destroyed when it closes; it filters nothing itself.
T.Popup {
    id: popup
    property Item owner: null
    readonly property var options: owner ? owner.options : []
    readonly property bool searchable: owner ? owner.searchable : false
    readonly property string current_value: owner ? owner.value : ""
    readonly property real list_width: Math.max(0, width - 2 * Theme.palette.spacing_small)
    readonly property real list_y: searchable ? Theme.palette.spacing_small + 26 + Theme.palette.spacing_small
                                              : Theme.palette.spacing_small
    readonly property real list_height: Math.max(0, height - list_y - Theme.palette.spacing_small)
    readonly property alias list_view: view

    width: owner ? owner.width : 0
    height: 260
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
            objectName: "select_panel"
            anchors.fill: parent
            radius: Theme.palette.radius_medium
            color: Theme.palette.surface_alt
            border.width: 1
            border.color: "#1fffffff"
        }
    }

    contentItem: Item {
        Loader {
            objectName: "select_search_loader"
            active: popup.searchable
            x: Theme.palette.spacing_small
            y: Theme.palette.spacing_small
            width: popup.list_width
            height: 26
            sourceComponent: SelectPopupSearch { owner: popup.owner; width: popup.list_width }
        }
        Item {
            x: Theme.palette.spacing_small
            y: popup.list_y
            width: popup.list_width
            height: popup.list_height
            clip: true
            Flickable {
                id: view
                objectName: "select_list"
                anchors.fill: parent
                contentWidth: width
                // Every row is 26 high.
                contentHeight: popup.options.length * 26
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: rows
                    width: view.width
                    Repeater {
                        model: popup.options
                        SelectOptionRow {
                            required property var modelData
                            required property int index
                            width: rows.width
                            option: String(modelData)
                            current: String(modelData) === popup.current_value
                            onPicked: (option) => { if (popup.owner) popup.owner.pick(option) }
                        }
                    }
                }
            }
            FadingScrollBar { flickable: view }
        }
    }
}
