import QtQuick
import QtQuick.Controls
import Vantrel

// The editor's project commands, opened from the top bar's File button. The
// entries' enabled states follow the session; choosing one invokes a session
// callback or opens the canvas dialog.
Menu {
    id: menu
    objectName: "file_menu"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // While open it takes the pointer as a dialog does: no press, wheel or
    // hover reaches the window behind it (a press there only closes it).
    modal: true
    dim: false

    MenuItem {
        objectName: "file_new_project"
        text: "New Project"
        onTriggered: Session.new_project()
    }
    MenuItem {
        objectName: "file_open"
        text: "Open\u2026"
        onTriggered: Session.open_project()
    }
    Menu {
        id: recent_menu
        objectName: "file_open_recent"
        title: "Open Recent"
        enabled: Session.recent_projects.count > 0

        Instantiator {
            model: Session.recent_projects
            delegate: MenuItem {
                objectName: "open_recent_item"
                required property string name
                required property string path
                text: name
                onTriggered: Session.open_recent(path)
            }
            onObjectAdded: (index, object) => recent_menu.insertItem(index, object)
            onObjectRemoved: (index, object) => recent_menu.removeItem(object)
        }
    }
    MenuSeparator {}
    MenuItem {
        objectName: "file_save"
        text: "Save"
        enabled: Session.dirty || !Session.has_path
        onTriggered: Session.save_project(false)
    }
    MenuItem {
        objectName: "file_save_as"
        text: "Save As\u2026"
        onTriggered: Session.save_project(true)
    }
    MenuSeparator {}
    MenuItem {
        objectName: "file_canvas_settings"
        text: "Canvas Settings\u2026"
        onTriggered: AppState.show_canvas_dialog = true
    }
}
