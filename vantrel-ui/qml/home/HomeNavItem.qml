import QtQuick
import QtQuick.Layouts
import Vantrel

// One entry of the home screen's navigation column: label, optional badge,
// a highlight while active or hovered, and a click callback.
Rectangle {
    id: nav_entry
    property string label: ""
    property string badge: ""
    property bool active: false
    // Named apart from Item.enabled so a disabled entry still draws its
    // badge and label; only the touch area follows it.
    property bool entry_enabled: true
    signal clicked()

    readonly property bool has_badge: badge !== ""
    readonly property bool hovered: nav_touch.containsMouse
    readonly property real nav_row_height: Math.min(34, Math.max(nav_row.implicitHeight, 0))
    readonly property real nav_row_top: (34 - nav_row_height) / 2

    height: 34
    implicitHeight: 34
    implicitWidth: nav_row.implicitWidth
    radius: Theme.palette.radius_medium
    border.width: 0
    color: active ? "#12ffffff" : (entry_enabled && hovered ? "#0affffff" : "#00000000")

    RowLayout {
        id: nav_row
        objectName: "nav_row"
        x: 0
        y: nav_entry.nav_row_top
        width: nav_entry.width
        height: nav_entry.nav_row_height
        spacing: Theme.palette.spacing_small
        Label {
            id: nav_label
            objectName: "nav_label"
            Layout.leftMargin: Theme.palette.spacing_medium
            Layout.fillHeight: true
            text: nav_entry.label
            text_style: Theme.palette.text_label
            color: nav_entry.active ? Theme.palette.highlight
                               : (nav_entry.entry_enabled ? Theme.palette.text_primary : Theme.palette.text_muted)
            verticalAlignment: Text.AlignVCenter
        }
        Item {
            objectName: "nav_spacer"
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
        Loader {
            id: badge_host
            objectName: "badge_host"
            active: nav_entry.has_badge
            visible: active
            Layout.rightMargin: Theme.palette.spacing_medium
            Layout.preferredWidth: item ? item.badge_width : 0
            Layout.minimumWidth: Layout.preferredWidth
            Layout.maximumWidth: Layout.preferredWidth
            Layout.fillHeight: true
            sourceComponent: HomeNavBadge { text: nav_entry.badge; height: badge_host.height }
        }
    }
    MouseArea {
        id: nav_touch
        objectName: "nav_touch"
        anchors.fill: parent
        enabled: nav_entry.entry_enabled
        hoverEnabled: nav_entry.entry_enabled
        cursorShape: nav_entry.entry_enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: nav_entry.clicked()
    }
}
