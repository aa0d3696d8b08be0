import QtQuick
import Vantrel

// The Glow section's content: two sample tiles and fixed "Intensity" and
// "Range" values. Glow is not available yet, so it is drawn faded and takes
// no input.
Item {
    id: glow
    objectName: "glow_section"
    height: rows.implicitHeight
    implicitHeight: rows.implicitHeight
    opacity: 0.55

    Column {
        id: rows
        width: glow.width
        spacing: Theme.palette.spacing_large

        Row {
            spacing: Theme.palette.spacing_small
            opacity: 0.45
            Repeater {
                model: 2
                Rectangle {
                    width: 78; height: 50
                    radius: Theme.palette.radius_medium
                    color: "#10ffffff"
                    Label {
                        anchors.centerIn: parent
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
                spacing: Theme.palette.spacing_small
                ChipButton { text: modelData.label }
                Rectangle {
                    width: Math.max(0, glow.width - 96 - Theme.palette.spacing_small)
                    height: 28
                    radius: Theme.palette.radius_small
                    color: "#ff1a1a1a"
                    Label {
                        anchors.fill: parent
                        anchors.rightMargin: Theme.palette.spacing_small
                        horizontalAlignment: Text.AlignRight
                        verticalAlignment: Text.AlignVCenter
                        text: modelData.value
                        color: Theme.palette.text_muted
                    }
                }
            }
        }
    }
    // Nothing here reacts, and nothing beneath either.
    InertArea {}
}
