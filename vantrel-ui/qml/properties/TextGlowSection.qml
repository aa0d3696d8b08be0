import QtQuick
import Vantrel

// The Glow section's content: two square sample tiles (the first ringed as
// the current choice) and fixed "Intensity" and "Range" values. Glow is not
// available yet, so everything is drawn faded and takes no input.
Item {
    id: glow
    objectName: "glow_section"
    height: rows.implicitHeight
    implicitHeight: rows.implicitHeight

    Column {
        id: rows
        width: glow.width
        spacing: Theme.palette.spacing_large

        Row {
            spacing: Theme.palette.spacing_medium
            Repeater {
                model: 2
                Rectangle {
                    required property int index
                    objectName: "glow_tile"
                    width: 78; height: 78
                    opacity: 0.45
                    radius: Theme.palette.radius_medium
                    color: "#0affffff"
                    border.width: index === 0 ? 2 : 0
                    border.color: Theme.palette.highlight
                    Label {
                        anchors.fill: parent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: "Aa"
                        color: Theme.palette.text_secondary
                        text_style: Theme.palette.text_title
                    }
                }
            }
        }
        Repeater {
            model: [{ label: "Intensity", value: "30" }, { label: "Range", value: "20" }]
            Row {
                required property var modelData
                spacing: Theme.palette.spacing_medium
                opacity: 0.55
                ChipButton { text: modelData.label }
                Rectangle {
                    objectName: "glow_value_box"
                    width: Math.max(0, glow.width - 96 - Theme.palette.spacing_medium)
                    height: 28
                    opacity: 0.45
                    radius: Theme.palette.radius_small
                    color: "#ff1a1a1a"
                    Label {
                        objectName: "glow_value"
                        x: Theme.palette.spacing_small
                        width: Math.max(0, parent.width - 2 * Theme.palette.spacing_small)
                        height: 28
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                        text: modelData.value
                        color: Theme.palette.text_secondary
                    }
                }
            }
        }
    }
    // Nothing here reacts, and nothing beneath either.
    InertArea {}
}
