import QtQuick
import Vantrel

// A panel of the editor page: a rounded frame whose content is clipped to it.
// Items that reach the top corners (headers, tab strips) round their own top
// corners with the frame's radius. Children go into `content`.
Rectangle {
    id: frame
    default property alias content: clip_region.data
    color: Theme.palette.surface_alt
    radius: Theme.palette.radius_panel

    Item {
        id: clip_region
        anchors.fill: parent
        clip: true
    }
}
