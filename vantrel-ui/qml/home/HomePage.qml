import QtQuick
import Vantrel

// The start screen: its own title bar with window buttons, a sidebar with the
// product mark, navigation and footer, the two start cards and the recent
// projects, or an empty state when there are none.
Rectangle {
    id: page
    objectName: "home_page"
    color: Theme.palette.surface

    readonly property real bar_height: Theme.palette.bar_height
    readonly property real body_height: Math.max(0, height - bar_height)
    readonly property real sidebar_width: 252
    readonly property real inset: Theme.palette.padding_dialog
    readonly property real sidebar_inner_width: sidebar_width - 2 * inset
    readonly property bool window_buttons_shown: !AppState.native_window_buttons
    readonly property int recent_count: Session.recent_projects ? Session.recent_projects.count : 0

    // Title bar ---------------------------------------------------------------
    Rectangle {
        id: title_bar
        objectName: "TitleBar"
        x: 0
        y: 0
        width: page.width
        height: page.bar_height
        color: Theme.palette.surface

        MouseArea {
            id: drag_area
            objectName: "TitleBarDragArea"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            property point down: Qt.point(0, 0)
            onPressed: (mouse) => { down = Qt.point(mouse.x, mouse.y) }
            onPositionChanged: (mouse) => {
                if (!pressed) return
                if (Math.abs(mouse.x - down.x) > 2 || Math.abs(mouse.y - down.y) > 2)
                    WindowChrome.drag_window()
            }
            onDoubleClicked: WindowChrome.toggle_maximize()
        }
        Row {
            objectName: "title_bar_buttons"
            anchors.right: parent.right
            height: parent.height
            visible: page.window_buttons_shown
            HomeWindowControlButton {
                objectName: "HomeMinimizeButton"
                height: page.bar_height
                glyph: "\u2500"
                onClicked: WindowChrome.minimize()
            }
            HomeWindowControlButton {
                objectName: "HomeMaximizeButton"
                height: page.bar_height
                glyph: WindowChrome.maximized ? "\u2750" : "\u25A1"
                onClicked: WindowChrome.toggle_maximize()
            }
            HomeWindowControlButton {
                objectName: "HomeCloseButton"
                height: page.bar_height
                glyph: "\u2715"
                is_close: true
                onClicked: WindowChrome.close()
            }
        }
    }

    Item {
        id: body
        objectName: "HomeBody"
        x: 0
        y: page.bar_height
        width: page.width
        height: page.body_height

        // Sidebar -------------------------------------------------------------
        Rectangle {
            id: sidebar
            objectName: "Sidebar"
            x: 0
            y: 0
            width: page.sidebar_width
            height: body.height
            color: Theme.palette.surface

            readonly property real brand_height: Math.max(28, brand_name.implicitHeight + brand_tagline.implicitHeight)
            readonly property real footer_row_height: Math.max(7, workspace_name.implicitHeight + 1 + workspace_note.implicitHeight)
            readonly property real footer_preferred: Theme.palette.border_width + Theme.palette.spacing_small + footer_row_height
            readonly property real top_pad: Theme.palette.spacing_small
            readonly property real gap: Theme.palette.spacing_large
            readonly property real nav_y: top_pad + brand_height + gap
            // Height left over is shared equally by the gap above the footer
            // and the footer itself.
            readonly property real spare: Math.max(0, height - top_pad - page.inset - brand_height - 106
                                                        - footer_preferred - 3 * gap)
            readonly property real footer_y: nav_y + 106 + gap + spare / 2 + gap
            readonly property real footer_height: footer_preferred + spare / 2

            Rectangle {
                objectName: "SidebarEdge"
                x: page.sidebar_width - Theme.palette.border_width
                y: 0
                width: Theme.palette.border_width
                height: sidebar.height
                color: "#12ffffff"
            }
            Item {
                id: brand_row
                objectName: "BrandRow"
                x: page.inset
                y: sidebar.top_pad
                width: page.sidebar_inner_width
                height: sidebar.brand_height
                Image {
                    objectName: "SidebarLogo"
                    x: 0
                    y: (brand_row.height - 28) / 2
                    width: 28
                    height: 28
                    sourceSize: Qt.size(56, 56)
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/qt/qml/Vantrel/icons/logo.svg"
                    Accessible.role: Accessible.Graphic
                    Accessible.name: "Vantrel"
                }
                Column {
                    x: 28 + Theme.palette.spacing_small
                    width: brand_row.width - x
                    anchors.verticalCenter: parent.verticalCenter
                    Label {
                        id: brand_name
                        objectName: "BrandName"
                        width: parent.width
                        text: "Vantrel"
                        text_style: Theme.palette.text_title
                    }
                    Label {
                        id: brand_tagline
                        objectName: "BrandTagline"
                        width: parent.width
                        text: "Prompt-to-edit video"
                        color: Theme.palette.text_muted
                        text_style: Theme.palette.text_small
                    }
                }
            }
            Column {
                objectName: "NavList"
                x: page.inset
                y: sidebar.nav_y
                width: page.sidebar_inner_width
                spacing: 2
                HomeNavItem { objectName: "NavHome"; width: parent.width; label: "Home"; active: true }
                HomeNavItem { objectName: "NavTemplates"; width: parent.width; label: "Templates"; badge: "Soon"; entry_enabled: false }
                HomeNavItem { objectName: "NavLearn"; width: parent.width; label: "Learn"; badge: "Soon"; entry_enabled: false }
            }
            Item {
                id: footer
                objectName: "SidebarFooter"
                x: page.inset
                y: sidebar.footer_y
                width: page.sidebar_inner_width
                height: sidebar.footer_height
                Rectangle {
                    objectName: "FooterDivider"
                    x: 0
                    y: 0
                    width: footer.width
                    height: Theme.palette.border_width
                    color: "#12ffffff"
                }
                Item {
                    id: footer_row
                    objectName: "FooterRow"
                    x: 0
                    y: Theme.palette.border_width + Theme.palette.spacing_small
                    width: footer.width
                    height: footer.height - y
                    Rectangle {
                        objectName: "StatusDot"
                        x: 0
                        y: (footer_row.height - 7) / 2
                        width: 7
                        height: 7
                        radius: 3.5
                        color: Theme.palette.highlight
                    }
                    Column {
                        x: 7 + Theme.palette.spacing_small
                        width: footer_row.width - x
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 1
                        Label {
                            id: workspace_name
                            objectName: "WorkspaceName"
                            width: parent.width
                            text: "Local workspace"
                            text_style: Theme.palette.text_label
                        }
                        Label {
                            id: workspace_note
                            objectName: "WorkspaceNote"
                            width: parent.width
                            text: "Runs on-device \u00B7 open source"
                            color: Theme.palette.text_muted
                            text_style: Theme.palette.text_small
                        }
                    }
                }
            }
        }

        // Main area -----------------------------------------------------------
        Rectangle {
            id: main_area
            objectName: "MainArea"
            x: page.sidebar_width
            y: 0
            width: Math.max(0, page.width - page.sidebar_width)
            height: body.height
            color: Theme.palette.surface

            readonly property real margin: Theme.palette.spacing_huge
            readonly property real content_width: Math.max(0, width - 2 * margin)
            readonly property real header_height: start_heading.implicitHeight + Theme.palette.spacing_tiny
                                                  + start_subheading.implicitHeight
            readonly property real cards_y: Theme.palette.spacing_large + header_height + page.inset
            readonly property real recent_y: cards_y + 156 + page.inset
            readonly property real new_card_width: Math.max(0, Math.min(700, content_width - 320 - Theme.palette.spacing_medium))

            Column {
                objectName: "StartHeader"
                x: main_area.margin
                y: Theme.palette.spacing_large
                width: main_area.content_width
                spacing: Theme.palette.spacing_tiny
                Label {
                    id: start_heading
                    objectName: "StartHeading"
                    width: parent.width
                    text: "Start a project"
                    text_style: ({ size: 22, weight: 600, italic: false })
                }
                Label {
                    id: start_subheading
                    objectName: "StartSubheading"
                    width: parent.width
                    text: "Create a new edit, or reopen something recent."
                    color: Theme.palette.text_secondary
                    text_style: Theme.palette.text_body
                }
            }
            Item {
                objectName: "ActionCardRow"
                x: main_area.margin
                y: main_area.cards_y
                width: main_area.content_width
                height: 156
                HomeActionCard {
                    objectName: "NewProjectCard"
                    x: 0
                    width: main_area.new_card_width
                    height: 156
                    title: "New project"
                    description: "Start with a blank timeline."
                    primary: true
                    onClicked: Session.new_project()
                }
                HomeActionCard {
                    objectName: "OpenProjectCard"
                    x: main_area.new_card_width + Theme.palette.spacing_medium
                    width: 320
                    height: 156
                    title: "Open project"
                    description: "Browse for a .vantrel file."
                    onClicked: Session.open_project()
                }
            }
            Item {
                id: recent_section
                objectName: "RecentSection"
                x: main_area.margin
                y: main_area.recent_y
                width: main_area.content_width
                height: Math.max(0, main_area.height - main_area.recent_y - page.inset)

                Row {
                    id: recent_header
                    objectName: "RecentHeader"
                    width: recent_section.width
                    height: Math.max(recent_heading.implicitHeight, badge_loader.item ? badge_loader.item.implicitHeight : 0)
                    spacing: Theme.palette.spacing_small
                    Label {
                        id: recent_heading
                        objectName: "RecentHeading"
                        height: recent_header.height
                        text: "Recent projects"
                        text_style: Theme.palette.text_strong
                        verticalAlignment: Text.AlignVCenter
                    }
                    Loader {
                        id: badge_loader
                        objectName: "HomePageBadge"
                        active: page.recent_count > 0
                        visible: active
                        // The loader sizes its pill to this height: the pill
                        // binds no height of its own, so the height has one
                        // writer (a second, bound to the same row, left its
                        // binding unreleased when the window was freed).
                        height: recent_header.height
                        sourceComponent: Rectangle {
                            objectName: "RecentCountPill"
                            width: Math.ceil(count_label.implicitWidth) + 2 * Theme.palette.spacing_small
                            implicitHeight: count_label.implicitHeight
                            color: "#0fffffff"
                            radius: Theme.palette.radius_small
                            Label {
                                id: count_label
                                objectName: "RecentCountLabel"
                                anchors.centerIn: parent
                                text: String(page.recent_count)
                                color: Theme.palette.text_secondary
                                text_style: Theme.palette.text_small
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                    }
                }
                Loader {
                    id: empty_loader
                    objectName: "RecentProjectsEmpty"
                    active: page.recent_count === 0
                    visible: active
                    x: 0
                    y: recent_header.height + Theme.palette.spacing_small
                    width: recent_section.width
                    height: Math.max(0, recent_section.height - y)
                    sourceComponent: Rectangle {
                        objectName: "RecentEmptyFrame"
                        color: "transparent"
                        border.width: Theme.palette.border_width
                        border.color: "#12ffffff"
                        radius: Theme.palette.radius_large
                        Column {
                            width: parent.width
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: Theme.palette.spacing_tiny
                            Label {
                                objectName: "RecentEmptyTitle"
                                width: parent.width
                                text: "No recent projects yet"
                                color: Theme.palette.text_secondary
                                text_style: Theme.palette.text_body
                                horizontalAlignment: Text.AlignHCenter
                            }
                            Label {
                                objectName: "RecentEmptyNote"
                                width: parent.width
                                text: "Projects you save will show up here for quick access."
                                color: Theme.palette.text_muted
                                text_style: Theme.palette.text_small
                                horizontalAlignment: Text.AlignHCenter
                            }
                        }
                    }
                }
                Loader {
                    id: list_loader
                    objectName: "HomePageTail"
                    active: page.recent_count > 0
                    visible: active
                    x: 0
                    y: recent_header.height + Theme.palette.spacing_small
                    width: recent_section.width
                    height: Math.max(0, recent_section.height - y)
                    // The list scrolls when it outgrows the section, so no
                    // row is ever out of reach on a small window.
                    sourceComponent: Item {
                        ListView {
                            id: recent_list
                            objectName: "RecentList"
                            anchors.fill: parent
                            clip: true
                            spacing: 2
                            boundsBehavior: Flickable.StopAtBounds
                            model: Session.recent_projects
                            delegate: RecentProjectRow {
                                required property var model
                                name: model.name !== undefined ? model.name : ""
                                path: model.path !== undefined ? model.path : ""
                                width: recent_list.width
                                // Opened by the stored path, never by its shown text.
                                onClicked: Session.open_recent(path)
                            }
                        }
                        FadingScrollBar { flickable: recent_list }
                    }
                }
            }
        }
    }
}
