import QtQuick
import Vantrel

// A filled band whose top corners follow the panel's rounded corners.
Item {
    property color color
    property real radius: Theme.palette.radius_panel
    Rectangle {
        width: parent.width
        height: parent.height
        radius: parent.radius
        color: parent.color
    }
    Rectangle {
        y: Math.min(parent.radius, parent.height)
        width: parent.width
        height: Math.max(0, parent.height - y)
        color: parent.color
    }
}
