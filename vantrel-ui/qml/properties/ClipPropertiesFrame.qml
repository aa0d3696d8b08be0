import QtQuick
import Vantrel

// The frame every clip inspector shares: a sideways-scrolling strip of tabs on
// top (with the shared bar along its bottom while the tabs are wider than the
// panel), the inspector's own content below it. The first tab is the one with
// content; the rest stay dimmed. A click anywhere on the strip switches
// nothing: it hands the keyboard back to the window, so the shortcuts work
// again after typing in a value box.
Item {
    id: frame
    property var tab_labels: []
    property int current_tab: 0
    default property alias content: body.data

    // Its top corners follow the panel's, which clips to a rectangle.
    TopRoundedRect {
        id: strip
        objectName: "inspector_tab_strip"
        width: frame.width
        height: 50
        color: Theme.palette.border

        Flickable {
            id: tabs_view
            anchors.fill: parent
            clip: true
            contentWidth: tab_row.implicitWidth
            contentHeight: 50
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds

            // Under the tabs, across the whole strip at any scroll offset:
            // the dimmed tabs let their clicks through to it.
            MouseArea {
                objectName: "tab_strip_area"
                width: Math.max(frame.width, tab_row.implicitWidth)
                height: 50
                onClicked: AppState.request_focus()
            }
            Row {
                id: tab_row
                leftPadding: Theme.palette.spacing_large
                rightPadding: Theme.palette.spacing_large
                spacing: Theme.palette.spacing_small
                Repeater {
                    model: frame.tab_labels
                    PropertiesTabButton {
                        required property var modelData
                        required property int index
                        label: String(modelData)
                        active: index === frame.current_tab
                        selected: index === frame.current_tab
                    }
                }
            }
        }
        FadingScrollBar {
            objectName: "tab_strip_scroll"
            flickable: tabs_view
            horizontal: true
        }
    }

    Item {
        id: body
        y: strip.height
        width: frame.width
        height: Math.max(0, frame.height - strip.height)
        clip: true
    }
}
