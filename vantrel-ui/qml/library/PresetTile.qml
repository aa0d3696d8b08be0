import QtQuick
import Vantrel

// A generated item (text or shape) as a square tile: a swatch above its name.
// A left press starts a drag towards the timeline with the preset's generator
// key and default length.
Rectangle {
    id: tile
    property string key
    property string label
    property bool round: false
    property real default_seconds: 3
    property color swatch_color: "#3a6fc8"
    // The kind of track the generated clip goes on (Kinds.TrackKind).
    property int track_kind: Kinds.Sticker

    width: 100
    height: 100
    radius: 4
    color: Theme.palette.background
    clip: true

    Rectangle {
        objectName: "swatch"
        x: (tile.width - 44) / 2
        y: (tile.height - 22 - 44) / 2
        width: 44
        height: 44
        radius: tile.round ? 22 : 4
        color: tile.swatch_color
    }
    // The caption strip follows the tile's rounded bottom corners: its shape
    // reaches above the strip by one radius, cut off there, so only the
    // bottom corners are rounded.
    Item {
        objectName: "caption_strip"
        y: tile.height - 22
        width: tile.width
        height: 22
        clip: true
        Rectangle {
            y: -tile.radius
            width: parent.width
            height: parent.height + tile.radius
            radius: tile.radius
            color: "#a0000000"
        }
        Label {
            objectName: "preset_caption"
            x: 4
            y: (22 - height) / 2
            width: tile.width - 8
            text: tile.label
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            text_style: Theme.palette.text_label
        }
    }
    // A tile that goes away while it is dragged (its row removed, its tab
    // closed) ends the drag, so nothing is left waiting for a release.
    Component.onDestruction: {
        if (touch.pressed && AppState.library_drag_active) AppState.library_drag_active = false
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        preventStealing: true
        onPressed: (mouse) => {
            const timeline = Session.project && Session.project.timeline ? Session.project.timeline : ({})
            AppState.library_drag_media_id = ""
            AppState.library_drag_generator_key = tile.key
            AppState.library_drag_track_kind = tile.track_kind
            AppState.library_drag_duration_ticks = LibraryLayout.seconds_to_ticks(
                tile.default_seconds, timeline.rate_num || 0, timeline.rate_den || 0)
            AppState.library_drag_width = tile.width
            AppState.library_drag_height = tile.height
            AppState.library_drag_grab_x = mouse.x
            AppState.library_drag_grab_y = mouse.y
            const p = touch.mapToItem(null, mouse.x, mouse.y)
            AppState.library_drag_x = p.x
            AppState.library_drag_y = p.y
            AppState.library_drag_active = true
        }
        onPositionChanged: (mouse) => {
            if (!pressed || !AppState.library_drag_active) return
            const p = touch.mapToItem(null, mouse.x, mouse.y)
            AppState.library_drag_x = p.x
            AppState.library_drag_y = p.y
        }
        onReleased: AppState.library_drag_active = false
        onCanceled: AppState.library_drag_active = false
    }
}
