import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Vantrel

// The main window: the platform window around the editor's content.
ApplicationWindow {
    id: window
    objectName: "main_window"
    width: 1280
    height: 800
    minimumWidth: Math.ceil(content.minimum_width)
    minimumHeight: Math.ceil(content.minimum_height)
    // A minimum that rises past the window's size (the assistant shown in a
    // window made small without it) grows the window to it: this toolkit
    // leaves a shown window as it was, and the page would then cut or hide
    // its panels.
    onMinimumWidthChanged: if (visibility !== Window.FullScreen && width < minimumWidth) width = minimumWidth
    onMinimumHeightChanged: if (visibility !== Window.FullScreen && height < minimumHeight) height = minimumHeight
    visible: false
    title: "Vantrel"

    // The platform window has no frame of its own while the program draws the
    // title bar (set by the window chrome layer) or while the flag asks for it.
    property bool custom_chrome: false
    flags: Qt.Window | ((AppState.root_window_flag || custom_chrome) ? Qt.FramelessWindowHint : 0)
    color: AppState.preview_expanded ? Theme.palette.surface_alt : Theme.palette.surface
    font.pixelSize: Theme.palette.text_body.size
    font.weight: Theme.palette.text_body.weight

    readonly property alias content: content

    // Full screen follows the full-window player.
    readonly property bool player_shown: content.player_shown
    onPlayer_shownChanged: {
        if (!visible) return
        if (player_shown) showFullScreen()
        else if (WindowChrome.maximized) showMaximized()
        else showNormal()
    }

    MainContent {
        id: content
        anchors.fill: parent
        focus: true
    }
}
