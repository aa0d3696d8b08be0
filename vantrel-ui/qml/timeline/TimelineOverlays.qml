import QtQuick
import Vantrel

// The drag feedback over the lanes content: landing boxes, insertion bars,
// snap lines, ghosts, badges and the rubber band, each shown while the panel's
// matching `*_shown` condition holds. Stand-in drawing only the rubber band,
// until the overlay components take its place.
Item {
    id: overlays
    property var panel

    Rectangle {
        objectName: "marquee"
        visible: overlays.panel.overlay13_shown
        x: Math.min(TimelineInteraction.marquee_start_x, TimelineInteraction.marquee_end_x)
        y: Math.min(TimelineInteraction.marquee_start_y, TimelineInteraction.marquee_end_y)
        width: Math.abs(TimelineInteraction.marquee_end_x - TimelineInteraction.marquee_start_x)
        height: Math.abs(TimelineInteraction.marquee_end_y - TimelineInteraction.marquee_start_y)
        color: Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.1)
        border.width: 1
        border.color: Theme.palette.highlight
    }
}
