import QtQuick
import Vantrel

// One track's header in the 100-px column: its name and its flag toggles.
// Stand-in with the name and the lock toggle, until the track header component
// takes its place.
Item {
    id: header
    required property var model
    required property int index
    property var panel

    x: 0
    y: (index + 1) * panel.row_pitch
    width: panel.header_width
    height: Theme.palette.track_height

    Label {
        x: Theme.palette.spacing_small
        y: Theme.palette.spacing_tiny
        width: header.width - 2 * Theme.palette.spacing_small
        text: header.model.name ? String(header.model.name) : ""
        elide: Text.ElideRight
        color: Theme.palette.text_secondary
        text_style: Theme.palette.text_small
    }
    TrackToggleButton {
        x: Theme.palette.spacing_small
        y: header.height - height - Theme.palette.spacing_tiny
        text: "L"
        active: !!header.model.locked
        onClicked: Session.set_track_flag(String(header.model.id), "locked", !header.model.locked)
    }
}
