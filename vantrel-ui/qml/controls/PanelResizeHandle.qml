import QtQuick
import Vantrel

// The strip at the left edge of a panel on the right: dragging it left widens
// that panel, right narrows it, within the side-panel width limits. The host
// binds `panel_width` to the panel's width and writes back what `resized` gives.
PanelSplitter {
    property real panel_width: 0
    kind: "right"
    width: Theme.palette.panel_gap
    position: panel_width
}
