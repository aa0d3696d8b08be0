import QtQuick
import Vantrel

// The dragged library item under the pointer, kept at the offset where it was
// grabbed. It takes no input: events pass to what lies below.
Rectangle {
    objectName: "library_drag_ghost"
    color: "#c83a3a"
    radius: Theme.palette.clip_radius
    x: AppState.library_drag_x - AppState.library_drag_grab_x
    y: AppState.library_drag_y - AppState.library_drag_grab_y
    width: AppState.library_drag_width
    height: AppState.library_drag_height
}
