import QtQuick
import Vantrel

// The clip's speed ramp: a preset picker, the curve drawn as columns with one
// draggable handle per keyframe, and its mean factor; a hint while there is
// no ramp. A handle let go stays where it was let go until a version of the
// project that holds it comes in, as every pane keeps what it sent
// (`LastSent`, the factors by the index of their keyframe).
Item {
    id: section
    property var clip: ({})
    readonly property string clip_id: clip && clip.id !== undefined ? String(clip.id) : ""
    readonly property bool has_ramp: !!clip.has_speed_ramp
    readonly property var preset_labels: ["Normal", "Ramp up", "Ramp down", "Montage", "Hero", "Bullet"]
    readonly property var preset_ids: ["", "ramp_up", "ramp_down", "montage", "hero", "bullet"]
    readonly property var samples: clip && clip.speed_samples ? clip.speed_samples : []
    readonly property var points: clip && clip.speed_points ? clip.speed_points : []
    readonly property string effective_text:
        "Effective speed " + ClipInspector.format_number(Number(clip.speed_curve_mean) || 0, 2) + "\u00d7."

    implicitHeight: 24 + 28 + 104 + 2 * Theme.palette.spacing_medium
                    + (has_ramp ? Theme.palette.spacing_medium + effective.implicitHeight : 0)

    LastSent { id: last_sent; clip: section.clip; kind: "ramp" }
    // The factor last sent for keyframe `index`, or NaN.
    function sent_factor(index) {
        const kept = last_sent.of(clip_id)
        return kept && kept[index] !== undefined ? Number(kept[index]) : NaN
    }

    function apply_preset(label) {
        const i = preset_labels.indexOf(label)
        ClipInspector.apply_speed_preset(clip_id, i >= 0 ? preset_ids[i] : "")
        // The preset's keyframes replace every one sent before.
        AppState.drop_sent("ramp", clip_id)
        AppState.request_focus()
    }
    function set_point(index, value) {
        const kept = last_sent.of(clip_id)
        ClipInspector.set_speed_point(clip_id, index, value)
        last_sent.record(clip_id, Object.assign({}, kept || ({}), { [index]: value }))
        AppState.request_focus()
    }

    Column {
        width: section.width
        spacing: Theme.palette.spacing_medium
        SectionHeader { width: section.width; title: "Speed ramp ^" }
        Item {
            width: section.width
            height: 28
            ChipButton { text: "Preset" }
            SelectDropdown {
                objectName: "ramp_dropdown"
                x: 96 + Theme.palette.spacing_medium
                width: Math.max(0, section.width - x)
                value: section.has_ramp ? "" : "Normal"
                options: section.preset_labels
                placeholder: "Custom"
                onSelected: (option) => section.apply_preset(option)
            }
        }
        Rectangle {
            objectName: "curve_area"
            width: section.width
            height: 104
            color: "#0affffff"
            border.width: 1
            border.color: "#14ffffff"
            radius: Theme.palette.radius_small
            clip: true
            Rectangle { y: 78; width: parent.width; height: 1; color: "#24ffffff" }
            Repeater {
                model: section.samples
                Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "speed_bar"
                    readonly property real s: Math.min(Number(modelData) || 0, 4)
                    x: section.width * index / 48
                    y: 104 - s * 104 * 0.25
                    width: section.width / 48 + 1
                    height: s * 104 * 0.25
                    color: Qt.rgba(Theme.palette.highlight.r, Theme.palette.highlight.g, Theme.palette.highlight.b, 0.22)
                }
            }
            Repeater {
                model: section.points
                SpeedPointHandle {
                    required property var modelData
                    required index
                    objectName: "speed_point"
                    point: modelData
                    sent_value: section.sent_factor(index)
                    area_width: section.width
                    onReleased_at: (i, value) => section.set_point(i, value)
                }
            }
            Label {
                objectName: "speed_ramp_hint"
                visible: !section.has_ramp
                x: Theme.palette.spacing_small
                y: Theme.palette.spacing_small
                text: "Pick a preset to add a speed ramp."
                color: Theme.palette.text_muted
                text_style: Theme.palette.text_small
            }
        }
        Label {
            id: effective
            objectName: "effective_speed"
            visible: section.has_ramp
            width: section.width
            text: section.effective_text
            color: Theme.palette.text_muted
            text_style: Theme.palette.text_small
        }
    }
}
