import QtQuick
import Vantrel

// The strip at the top edge of a panel below: dragging it up makes that panel
// taller, down shorter, within the timeline height limits. The host binds
// `panel_height` to the panel's height and writes back what `resized` gives.
PanelSplitter {
    property real panel_height: 0
    kind: "timeline"
    height: Theme.palette.panel_gap
    position: panel_height
}
