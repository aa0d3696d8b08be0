import QtQuick
import QtQuick.Controls
import Vantrel

// One imported media item as a square tile: thumbnail over a plain (or, for
// sound, blue) background, the duration or "IMG" top right, the file name
// along the bottom and the "Missing" badge top left while its file is gone.
// A left press starts a drag towards the timeline; a right press opens the
// item's context menu at the pointer.
Rectangle {
    id: card
    // The media row (a model object or a plain record).
    property var media: ({})
    property real menu_x: 0
    property real menu_y: 0
    property var open_menu: null
    readonly property string media_id: media && media.id !== undefined ? String(media.id) : ""
    readonly property bool audio_only: !!(media && media.audio_only)
    readonly property bool is_image: !!(media && media.is_image)
    readonly property string duration_text: media && media.duration_text ? media.duration_text : ""

    width: 100
    height: 100
    radius: 4
    color: audio_only ? "#2a46c8" : Theme.palette.background

    Item {
        id: clipper
        anchors.fill: parent
        clip: true

        Loader {
            objectName: "media_thumbnail"
            anchors.fill: parent
            active: LibraryLayout.image_width(card.media ? card.media.thumbnail : undefined) > 0
            sourceComponent: MediaThumbnail {
                image: card.media ? card.media.thumbnail : undefined
                radius: card.radius
            }
        }
        MouseArea {
            id: touch
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            preventStealing: true
            onPressed: (mouse) => {
                if (mouse.button === Qt.RightButton) card.show_menu(mouse.x, mouse.y)
                else card.start_drag(mouse.x, mouse.y)
            }
            onPositionChanged: (mouse) => {
                if (!(pressedButtons & Qt.LeftButton) || !AppState.library_drag_active) return
                const p = touch.mapToItem(null, mouse.x, mouse.y)
                AppState.library_drag_x = p.x
                AppState.library_drag_y = p.y
            }
            onReleased: AppState.library_drag_active = false
            onCanceled: AppState.library_drag_active = false
        }
        Rectangle {
            id: duration_badge
            objectName: "duration_badge"
            visible: card.is_image || card.duration_text !== ""
            x: card.width - width - 4
            y: 4
            width: duration_label.implicitWidth + 8
            height: duration_label.implicitHeight + 4
            radius: 3
            color: "#a0000000"
            Label {
                id: duration_label
                x: 4
                y: 2
                text: card.is_image ? "IMG" : card.duration_text
                text_style: Theme.palette.text_label
            }
        }
        // The caption strip follows the tile's rounded bottom corners: its
        // shape reaches above the strip by one radius, cut off there, so only
        // the bottom corners are rounded.
        Item {
            objectName: "caption_strip"
            y: card.height - 22
            width: card.width
            height: 22
            clip: true
            Rectangle {
                objectName: "caption_fill"
                y: -card.radius
                width: parent.width
                height: parent.height + card.radius
                radius: card.radius
                color: "#a0000000"
            }
            Label {
                objectName: "media_caption"
                x: 4
                y: (22 - height) / 2
                width: card.width - 8
                text: card.media && card.media.name !== undefined ? card.media.name : ""
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                text_style: Theme.palette.text_label
            }
        }
        // A file of more sound tracks than it plays says which one plays.
        Rectangle {
            id: sound_badge
            objectName: "sound_badge"
            visible: !!(card.media && card.media.sound_badge)
            x: 4
            y: card.height - 22 - height - 3
            width: sound_label.implicitWidth + 8
            height: sound_label.implicitHeight + 4
            radius: 3
            color: "#a0000000"
            Label {
                id: sound_label
                objectName: "sound_badge_text"
                x: 4
                y: 2
                text: card.media && card.media.sound_badge ? card.media.sound_badge : ""
                text_style: Theme.palette.text_label
            }
        }
        Loader {
            objectName: "missing_badge_slot"
            x: 4
            y: 4
            active: !!(card.media && card.media.missing)
            sourceComponent: MissingMediaBadge { media_id: card.media_id }
        }
    }
    // A tile that goes away while it is dragged (its row removed, its tab
    // closed) ends the drag, so nothing is left waiting for a release.
    Component.onDestruction: {
        if (touch.pressed && AppState.library_drag_active) AppState.library_drag_active = false
    }

    function start_drag(px, py) {
        // A tile whose row has lost its id (a vanished item) starts nothing:
        // a drop without a media id has nothing to place.
        if (media_id === "") return
        const project = Session.project
        const timeline = project && project.timeline ? project.timeline : ({})
        AppState.library_drag_media_id = media_id
        AppState.library_drag_generator_key = ""
        AppState.library_drag_track_kind = audio_only ? Kinds.Audio : Kinds.Video
        AppState.library_drag_duration_ticks = LibraryLayout.media_drag_ticks(
            media.duration_ticks || 0, is_image, timeline.rate_num || 0, timeline.rate_den || 0)
        AppState.library_drag_width = width
        AppState.library_drag_height = height
        AppState.library_drag_grab_x = px
        AppState.library_drag_grab_y = py
        const p = touch.mapToItem(null, px, py)
        AppState.library_drag_x = p.x
        AppState.library_drag_y = p.y
        AppState.library_drag_active = true
    }

    function show_menu(px, py) {
        menu_x = px
        menu_y = py
        // One menu per tile: a new right press replaces the open one.
        if (open_menu) open_menu.close()
        open_menu = menu_component.createObject(card, { x: px, y: py, card: card })
        open_menu.open()
    }

    Component {
        id: menu_component
        MediaContextMenu {
            id: popup
            onClosed: {
                if (card.open_menu === popup) card.open_menu = null
                popup.destroy()
            }
        }
    }
}
