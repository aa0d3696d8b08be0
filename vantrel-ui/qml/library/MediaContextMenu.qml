import QtQuick
import QtQuick.Controls
import Vantrel

// The context menu of a media tile: "Remove from project". An item no clip
// uses goes at once; one in use goes through the confirmation dialog.
Popup {
    id: menu
    objectName: "media_context_menu"
    property Item card
    width: 184
    height: 36
    padding: 0
    // While open it takes the pointer as a dialog does: no press, wheel or
    // hover reaches the window behind it (a press there only closes it).
    modal: true
    dim: false
    // Takes the keys while open: Escape closes the menu and goes no further.
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: Item {
        CardShadow {
            anchors.fill: parent
            verticalOffset: 6
            radius: 24
            corner_radius: Theme.palette.radius_medium
        }
        Rectangle {
            objectName: "menu_panel"
            anchors.fill: parent
            color: Theme.palette.surface_alt
            border.width: 1
            border.color: "#1fffffff"
            radius: Theme.palette.radius_medium
        }
    }
    contentItem: Item {
        Rectangle {
            id: entry
            objectName: "remove_entry"
            x: Theme.palette.spacing_tiny
            y: Theme.palette.spacing_tiny
            width: 184 - 2 * Theme.palette.spacing_tiny
            height: 28
            radius: Theme.palette.radius_small
            color: entry_touch.containsMouse ? "#10ffffff" : "transparent"
            Label {
                x: Theme.palette.spacing_small
                width: entry.width - 2 * Theme.palette.spacing_small
                height: 28
                text: "Remove from project"
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            MouseArea {
                id: entry_touch
                anchors.fill: parent
                hoverEnabled: true
                onClicked: menu.remove()
            }
        }
    }

    // The menu is for an item of the project it was opened in: once another
    // project shows, its entry would remove that project's item of the same id.
    Connections {
        target: Session
        function onSession_epochChanged() { menu.close() }
    }

    // The item as the project holds it now: the menu may have stayed open
    // across a snapshot that added clips of it, so its use is read afresh.
    function current_row() {
        const id = card && card.media_id !== undefined ? card.media_id : ""
        if (id === "") return null
        const rows = Session.project ? Session.project.media : null
        if (rows && rows.index_of) {
            const at = rows.index_of(id)
            return at >= 0 ? rows.get(at) : null
        }
        return card.media
    }

    function remove() {
        AppState.interaction_counter = Math.min(AppState.interaction_counter + 1, 2147483647)
        const row = current_row()
        // An item that has vanished (or a row without an id) is never sent
        // for removal.
        if (row && row.id !== undefined && String(row.id) !== "") {
            const uses = row.clip_count || 0
            if (uses > 0) {
                AppState.remove_media_id = String(row.id)
                AppState.remove_media_name = row.name || ""
                AppState.remove_media_clip_count = uses
                AppState.show_remove_media_dialog = true
            } else {
                Session.delete_media(String(row.id), false)
            }
        }
        close()
    }
}
