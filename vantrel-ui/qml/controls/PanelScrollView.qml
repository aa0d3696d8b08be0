import QtQuick
import Vantrel

// The program's scroll container: a clipped flickable with overlay bars on its
// right and bottom edges and a corner square where both meet. A bar exists
// while its content overflows or the bar is engaged; bars show while the view
// scrolls and fade out shortly after. Children go into the scrolled content.
Item {
    id: view
    property real content_width: 0
    property real content_height: 0
    property alias flickable: flick
    property alias viewport_x: flick.contentX
    property alias viewport_y: flick.contentY
    readonly property alias vertical_bar: vbar
    readonly property alias horizontal_bar: hbar
    default property alias content: holder.data
    clip: true

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: view.content_width
        contentHeight: view.content_height
        boundsBehavior: Flickable.StopAtBounds
        Item {
            id: holder
            width: view.content_width
            height: view.content_height
        }
    }
    FadingScrollBar {
        id: vbar
        objectName: "vertical_bar"
        flickable: flick
        height: flick.height - (hbar.visible ? hbar.thickness : 0)
    }
    FadingScrollBar {
        id: hbar
        objectName: "horizontal_bar"
        flickable: flick
        horizontal: true
        width: flick.width - (vbar.visible ? vbar.thickness : 0)
    }
    Rectangle {
        objectName: "scroll_corner"
        visible: vbar.visible && hbar.visible
        x: flick.width - vbar.thickness
        y: flick.height - hbar.thickness
        width: vbar.thickness
        height: hbar.thickness
        color: Theme.palette.scrollbar_track
        opacity: Math.max(vbar.opacity, hbar.opacity)
        MouseArea { anchors.fill: parent }
    }
}
