import QtQuick
import QtQuick.Shapes
import Vantrel

// A 14-px band over the top of a clip wider than 40 px: the clip's name at the
// left and, right-aligned, small badges for its sound (muted, a changed
// volume, fades, volume keyframes), its speed (with "R" when reversed) and,
// from 90 px, its duration.
Rectangle {
    id: band
    objectName: "clip_badge_row"
    property var host

    readonly property var row: host.row
    readonly property bool room_for_badges: host.clip_width > 50
    readonly property string speed_text: row.speed_text ? String(row.speed_text) : ""
    readonly property real name_reserve: host.clip_width > 90 ? 44 : 8
    readonly property real name_width: {
        const room = host.clip_width - name_reserve
        return isNaN(room) ? name.implicitWidth : Math.max(0, Math.min(name.implicitWidth, room))
    }
    readonly property color highlight: Theme.palette.highlight
    readonly property color badge_fill: Qt.rgba(highlight.r, highlight.g, highlight.b, host.dimmed ? 0.2 : 0.33)
    readonly property real content_opacity: host.dimmed ? 0.35 : 1.0
    readonly property color text_ink: Theme.palette.text_primary
    // The duration reads quieter than the name: the text colour at alpha 191.
    readonly property color duration_ink: Qt.rgba(text_ink.r, text_ink.g, text_ink.b, 0.75)

    // The volume as a whole percentage: the stored single-precision gain
    // times 100, an exact half going to the even neighbour (0.125 is "12%",
    // 1.125 "112%"), as the painted lanes write it.
    function percent_text(volume) {
        const v = Math.fround(volume) * 100
        let r = Math.round(v)
        if (r - v === 0.5 && r % 2 !== 0) r -= 1
        return r + "%"
    }

    x: 0
    y: 0
    width: host.clip_width
    height: 14
    color: host.dimmed ? "#20000000" : "#59000000"

    Item {
        x: 4
        y: 0
        width: band.name_width
        height: 14
        opacity: band.content_opacity
        Text {
            id: name
            objectName: "clip_name"
            width: band.name_width
            height: 14
            text: band.row.name !== undefined ? String(band.row.name) : ""
            font.pixelSize: 9
            color: Theme.palette.text_primary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            wrapMode: Text.NoWrap
        }
    }

    Row {
        id: strip
        objectName: "badge_strip"
        x: band.width - width - 4
        y: 0
        height: 14
        spacing: 4

        // Most clips carry none of these badges: one loader for the five
        // keeps such a clip free of their loaders.
        Loader {
            objectName: "sound_and_speed_badges"
            active: band.room_for_badges
                    && (band.host.volume_muted || band.host.volume_adjusted || band.host.volume_faded
                        || band.host.volume_keyed || band.speed_text !== "")
            visible: active
            sourceComponent: Row {
                height: 14
                spacing: 4
                Loader {
                    objectName: "muted_badge"
                    active: band.host.volume_muted && band.room_for_badges
                    visible: active
                    sourceComponent: icon_badge
                    // A speaker with a cross, drawn with square-cut ends and
                    // sharp corners.
                    property string icon_path: "M0.8 3.4 L3 3.4 L5.8 1 L5.8 9 L3 6.6 L0.8 6.6 Z M7 3.6 L9.4 6.4 M9.4 3.6 L7 6.4"
                    property bool icon_sharp: true
                }
                Loader {
                    objectName: "volume_badge"
                    active: band.host.volume_adjusted && band.room_for_badges
                    visible: active
                    sourceComponent: text_badge
                    property string label: band.percent_text(band.host.volume)
                }
                Loader {
                    objectName: "fade_badge"
                    active: band.host.volume_faded && band.room_for_badges
                    visible: active
                    sourceComponent: icon_badge
                    // A filled ramp.
                    property string icon_path: "M1 9 L9 1 L9 9 Z"
                }
                Loader {
                    objectName: "volume_keys_badge"
                    active: band.host.volume_keyed && band.room_for_badges
                    visible: active
                    sourceComponent: icon_badge
                    // An envelope polyline.
                    property string icon_path: "M0.5 7.5 L3 3 L6 6 L9.5 2"
                }
                Loader {
                    objectName: "speed_badge"
                    active: band.speed_text !== "" && band.room_for_badges
                    visible: active
                    sourceComponent: text_badge
                    property string label: band.speed_text
                }
            }
        }
        Loader {
            objectName: "duration_badge"
            active: band.host.clip_width > 90
            visible: active
            sourceComponent: Item {
                width: duration_label.implicitWidth
                height: 14
                opacity: band.content_opacity
                Text {
                    id: duration_label
                    objectName: "duration_label"
                    height: 14
                    text: band.row.duration_text ? String(band.row.duration_text) : ""
                    font.pixelSize: 9
                    color: band.duration_ink
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    Component {
        id: text_badge
        Item {
            width: label.implicitWidth + 6
            height: 14
            Rectangle {
                y: 2
                width: parent.width
                height: 10
                radius: 2
                color: band.badge_fill
            }
            Text {
                id: label
                objectName: "badge_label"
                x: 3
                y: 2
                height: 10
                text: parent.parent ? parent.parent.label : ""
                font.pixelSize: 8
                color: Theme.palette.text_primary
                verticalAlignment: Text.AlignVCenter
                opacity: band.content_opacity
            }
        }
    }
    Component {
        id: icon_badge
        Item {
            id: badge
            readonly property string path: parent ? parent.icon_path : ""
            readonly property bool sharp: parent ? !!parent.icon_sharp : false
            width: 14
            height: 14
            Rectangle {
                y: 2
                width: 14
                height: 10
                radius: 2
                color: band.badge_fill
            }
            Shape {
                objectName: "badge_icon"
                x: 3
                y: 3
                width: 8
                height: 8
                opacity: band.content_opacity
                ShapePath {
                    strokeWidth: 1
                    strokeColor: Theme.palette.text_primary
                    // Sharp: flat ends, mitred corners (a mitre at most four
                    // stroke widths long: the limit counts half a mitre).
                    capStyle: badge.sharp ? ShapePath.FlatCap : ShapePath.SquareCap
                    joinStyle: badge.sharp ? ShapePath.MiterJoin : ShapePath.BevelJoin
                    miterLimit: 2
                    fillRule: ShapePath.WindingFill
                    fillColor: badge.path.indexOf("Z") >= 0 ? Theme.palette.text_primary : "transparent"
                    scale: Qt.size(0.8, 0.8)
                    PathSvg { path: badge.path }
                }
            }
        }
    }
}
