import QtQuick
import Vantrel

// The 50-px title bar at the top of a panel, its title centred on both axes in
// the toolkit's default font and foreground colour. A title wider than the bar
// keeps its natural width and overhangs both ends equally. The band rounds its
// top corners with the panel's radius, since the panels clip to rectangles.
TopRoundedRect {
    id: header
    property string title
    height: 50
    color: Theme.palette.border

    Label {
        objectName: "panel_header_title"
        visible: header.title !== ""
        x: (header.width - width) * 0.5
        y: (header.height - height) * 0.5
        text: header.title
        text_style: null
        color: WidgetPalette.foreground
    }
}
