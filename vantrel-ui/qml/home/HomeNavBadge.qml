import QtQuick
import Vantrel

// The small pill at the right end of a navigation entry ("Soon").
Rectangle {
    id: badge
    property string text: ""
    readonly property real badge_text_width: Math.ceil(badge_label.implicitWidth)
    readonly property real badge_text_height: Math.ceil(badge_label.implicitHeight)
    readonly property real badge_width: badge_text_width + 2 * Theme.palette.spacing_small

    width: badge_width
    implicitWidth: badge_width
    implicitHeight: badge_text_height
    color: "#0fffffff"
    radius: Theme.palette.radius_small
    border.width: 0

    Label {
        id: badge_label
        objectName: "badge_label"
        x: (badge.badge_width - badge.badge_text_width) / 2
        y: (badge.height - badge.badge_text_height) / 2
        width: badge.badge_text_width
        height: badge.badge_text_height
        text: badge.text
        text_style: Theme.palette.text_small
        color: Theme.palette.text_muted
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
