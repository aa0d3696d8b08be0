import QtQuick
import Vantrel

// The preset style tiles, in a strip that scrolls sideways; its bar lies over
// the tiles' bottom edge. Presets cannot be applied yet: the tiles are drawn
// dimmed and take no input.
PanelScrollView {
    id: strip
    objectName: "preset_strip"
    readonly property var tiles: [
        { inner: "#ff303030", text: "/", ink: "" },
        { inner: "#ff111111", text: "Aa", ink: "#ffffffff" },
        { inner: "#ff3f3f3f", text: "Aa", ink: "#ffffffff" },
        { inner: "#ff8b6d4b", text: "Aa", ink: "#fff2f2f2" },
        { inner: "#ff1d1d1d", text: "Aa", ink: "#fffff157" },
        { inner: "#fff5f5f5", text: "Aa", ink: "#ffff3b3b" },
        { inner: "#ffe7f5ff", text: "Aa", ink: "#ff2bbcff" },
        { inner: "#ff151515", text: "Aa", ink: "#ff00ef66" },
    ]
    height: 50
    content_width: tile_row.implicitWidth
    content_height: 50

    Row {
        id: tile_row
        spacing: Theme.palette.spacing_medium
        Repeater {
            model: strip.tiles
            Rectangle {
                required property var modelData
                required property int index
                objectName: "preset_tile_frame"
                width: 50; height: 50
                opacity: 0.65
                radius: Theme.palette.radius_medium
                color: index === 0 ? "#12ffffff" : "#0dffffff"
                border.width: index === 0 ? 2 : 0
                border.color: Theme.palette.highlight
                Rectangle {
                    objectName: "preset_tile_inner"
                    x: 7
                    y: 7
                    width: 36
                    height: 36
                    radius: Theme.palette.radius_medium
                    color: modelData.inner
                }
                InertArea { objectName: "preset_tile" }
                Text {
                    objectName: "preset_tile_text"
                    anchors.fill: parent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: modelData.text
                    font.pixelSize: 24
                    font.weight: 800
                    color: modelData.ink !== "" ? modelData.ink : Theme.palette.text_muted
                }
            }
        }
    }
}
