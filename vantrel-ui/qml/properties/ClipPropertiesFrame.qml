import QtQuick
import Vantrel

// The frame every clip inspector shares: a sideways-scrolling strip of tabs on
// top, the inspector's own content below it. The first tab is the one with
// content; the rest stay dimmed.
Item {
    id: frame
    property var tab_labels: []
    property int current_tab: 0
    default property alias content: body.data

    Rectangle {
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
    }

    Item {
        id: body
        y: strip.height
        width: frame.width
        height: Math.max(0, frame.height - strip.height)
        clip: true
    }
}
