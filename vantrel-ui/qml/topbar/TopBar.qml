import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Vantrel

// The editor's top bar, which is also the window's title bar: product mark and
// File button on the left, the project title centred over the whole bar, the
// assistant toggle, settings and Export buttons and the window controls on the
// right. Its background moves the window and maximises it on a double-click.
Rectangle {
    id: bar
    objectName: "top_bar"

    readonly property var palette_: Theme.palette
    readonly property bool own_window_buttons: !AppState.native_window_buttons
    readonly property alias file_menu: file_menu

    signal file_clicked()
    signal assistant_clicked()
    signal export_clicked()

    height: palette_.bar_height
    color: palette_.surface
    border.width: 0

    onFile_clicked: {
        // One File menu at a time: a request while it is open reopens it.
        if (file_menu.visible) file_menu.close()
        file_menu.popup(file_area, 0, 26)
    }
    onAssistant_clicked: AppState.assistant_visible = !AppState.assistant_visible
    onExport_clicked: AppState.show_export_dialog = true

    // Title texts, one rule each.
    readonly property string title_text: (Session.dirty ? "\u25CF " : "") + (Session.title !== ""
        ? Session.title
        : (Session.project.project_name !== "" ? Session.project.project_name : "Untitled project"))
    readonly property string export_text: {
        if (!ExportState.running) return "Export"
        const p = Math.max(Math.min(ExportState.progress, 1), 0)
        const n = p * 100
        // Halves away from zero (n is never negative here).
        return "Exporting " + Math.floor(n + 0.5) + "%"
    }

    // A fixed gap of the row.
    component Gap: Item {
        property real size: 0
        Layout.preferredWidth: size
        Layout.minimumWidth: size
        Layout.maximumWidth: size
        Layout.preferredHeight: bar.palette_.bar_height
    }

    // A window control of the row: exists only while the program draws its own.
    component WindowControlLoader: Loader {
        id: control
        property string glyph: ""
        property string name: ""
        property bool is_close: false
        property var action: null
        active: bar.own_window_buttons
        visible: active
        Layout.preferredWidth: 44
        Layout.minimumWidth: 44
        Layout.maximumWidth: 44
        Layout.preferredHeight: bar.palette_.bar_height
        sourceComponent: WindowControlButton {
            objectName: control.name
            height: bar.palette_.bar_height
            button_height: bar.palette_.bar_height
            glyph: control.glyph
            is_close: control.is_close
            onClicked: control.action()
        }
    }

    MouseArea {
        id: drag_area
        objectName: "top_bar_drag_area"
        x: 0
        y: 0
        width: bar.width
        height: bar.height
        property point press_point: Qt.point(0, 0)
        onPressed: (mouse) => press_point = Qt.point(mouse.x, mouse.y)
        onPositionChanged: (mouse) => {
            if (!pressed) return
            if (Math.abs(mouse.x - press_point.x) > 2 || Math.abs(mouse.y - press_point.y) > 2)
                WindowChrome.drag_window()
        }
        onDoubleClicked: WindowChrome.toggle_maximize()
    }

    // Centred over the whole bar while it fits between the File button and
    // the buttons on the right; a longer title is elided within that room.
    BarLabel {
        id: title
        objectName: "top_bar_title"
        readonly property real room_left: row.x + title_room.x
        readonly property real room_width: Math.max(0, title_room.width)
        x: Math.round(Math.max(room_left, Math.min((bar.width - width) / 2, room_left + room_width - width)))
        y: Math.round((bar.palette_.bar_height - height) / 2)
        width: Math.min(implicitWidth, room_width)
        height: implicitHeight
        elide: Text.ElideRight
        text: bar.title_text
        text_style: bar.palette_.text_small
        color: bar.palette_.text_secondary
    }

    RowLayout {
        id: row
        objectName: "top_bar_row"
        x: AppState.native_window_buttons ? 78 : bar.palette_.spacing_medium
        y: 0
        width: bar.width - x - (AppState.native_window_buttons ? bar.palette_.spacing_small
                                                                : bar.palette_.spacing_none)
        height: bar.palette_.bar_height
        spacing: bar.palette_.spacing_small

        Item {
            id: mark_cell
            objectName: "top_bar_mark"
            readonly property real cell_width: 18 + bar.palette_.spacing_small + Math.ceil(product_name.implicitWidth)
            Layout.preferredWidth: cell_width
            Layout.minimumWidth: cell_width
            Layout.maximumWidth: cell_width
            Layout.preferredHeight: bar.palette_.bar_height
            Row {
                id: mark_row
                spacing: bar.palette_.spacing_small
                y: Math.round((bar.palette_.bar_height - height) / 2)
                height: Math.max(18, product_name.implicitHeight)
                Item {
                    id: logo
                    objectName: "top_bar_logo"
                    width: 18
                    height: 18
                    readonly property real r: bar.palette_.radius_small
                    // A rounded square filled at 135 degrees, top-left to bottom-right.
                    Shape {
                        anchors.fill: parent
                        ShapePath {
                            strokeWidth: -1
                            fillGradient: LinearGradient {
                                x1: 0; y1: 0; x2: 18; y2: 18
                                GradientStop { position: 0; color: bar.palette_.highlight }
                                GradientStop { position: 1; color: bar.palette_.accent }
                            }
                            startX: logo.r; startY: 0
                            PathLine { x: 18 - logo.r; y: 0 }
                            PathArc { x: 18; y: logo.r; radiusX: logo.r; radiusY: logo.r }
                            PathLine { x: 18; y: 18 - logo.r }
                            PathArc { x: 18 - logo.r; y: 18; radiusX: logo.r; radiusY: logo.r }
                            PathLine { x: logo.r; y: 18 }
                            PathArc { x: 0; y: 18 - logo.r; radiusX: logo.r; radiusY: logo.r }
                            PathLine { x: 0; y: logo.r }
                            PathArc { x: logo.r; y: 0; radiusX: logo.r; radiusY: logo.r }
                        }
                    }
                    BarLabel {
                        objectName: "top_bar_logo_letter"
                        width: 18
                        height: 18
                        text: "Vantrel".charAt(0).toUpperCase()
                        color: "#ff0a0a0a"
                        text_style: bar.palette_.text_strong
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                BarLabel {
                    id: product_name
                    objectName: "top_bar_product_name"
                    width: Math.ceil(implicitWidth)
                    height: mark_row.height
                    text: "Vantrel"
                    text_style: bar.palette_.text_strong
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
        Gap { size: bar.palette_.spacing_small }

        Item {
            id: file_area
            objectName: "top_bar_file_area"
            Layout.preferredWidth: file_button.implicitWidth
            Layout.minimumWidth: file_button.implicitWidth
            Layout.maximumWidth: file_button.implicitWidth
            Layout.preferredHeight: bar.palette_.bar_height
            BarTextButton {
                id: file_button
                objectName: "top_bar_file_button"
                y: 7
                text: "File"
                onClicked: bar.file_clicked()
            }
            FileMenu {
                id: file_menu
            }
        }

        Item {
            id: title_room
            objectName: "top_bar_spacer"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredHeight: bar.palette_.bar_height
        }

        Item {
            Layout.preferredWidth: assistant_toggle.implicitWidth
            Layout.minimumWidth: assistant_toggle.implicitWidth
            Layout.maximumWidth: assistant_toggle.implicitWidth
            Layout.preferredHeight: bar.palette_.bar_height
            BarTextButton {
                id: assistant_toggle
                objectName: "top_bar_assistant_toggle"
                y: 7
                text: AppState.assistant_visible ? "Hide Assistant" : "Assistant"
                onClicked: bar.assistant_clicked()
            }
        }
        Gap { size: bar.palette_.spacing_small }

        Item {
            Layout.preferredWidth: 28
            Layout.minimumWidth: 28
            Layout.maximumWidth: 28
            Layout.preferredHeight: bar.palette_.bar_height
            Rectangle {
                id: settings_button
                objectName: "top_bar_settings_button"
                y: 7
                width: 28
                height: 26
                radius: bar.palette_.radius_small
                readonly property bool hovered: settings_touch.containsMouse
                color: hovered ? "#14ffffff" : "#00000000"
                BarLabel {
                    objectName: "glyph"
                    width: 28
                    height: 26
                    text: "\u2699"
                    text_style: bar.palette_.text_label
                    color: settings_button.hovered ? bar.palette_.text_primary : bar.palette_.text_secondary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                MouseArea {
                    id: settings_touch
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: AppState.show_settings_dialog = true
                }
            }
        }
        Gap { size: bar.palette_.spacing_small }

        Item {
            Layout.preferredWidth: export_button.implicitWidth
            Layout.minimumWidth: export_button.implicitWidth
            Layout.maximumWidth: export_button.implicitWidth
            Layout.preferredHeight: bar.palette_.bar_height
            BarTextButton {
                id: export_button
                objectName: "top_bar_export_button"
                y: 7
                text: bar.export_text
                text_color: bar.palette_.on_accent
                rest_fill: bar.palette_.highlight
                hover_fill: bar.palette_.accent_alt
                bordered: false
                onClicked: bar.export_clicked()
            }
        }
        Gap { size: bar.palette_.spacing_medium }

        WindowControlLoader {
            glyph: "\u2500"
            name: "top_bar_minimize"
            action: () => WindowChrome.minimize()
        }
        WindowControlLoader {
            glyph: WindowChrome.maximized ? "\u2750" : "\u25A1"
            name: "top_bar_maximize"
            action: () => WindowChrome.toggle_maximize()
        }
        WindowControlLoader {
            glyph: "\u2715"
            name: "top_bar_close"
            is_close: true
            action: () => WindowChrome.close()
        }
    }
}
