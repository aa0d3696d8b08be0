import QtQuick
import Vantrel

// The clip's constant rate (a preset or "Custom"), its direction and, while it
// is retimed, whether it keeps its pitch. Shows what the record says, or
// what the section last sent until the clip's next version comes in.
Item {
    id: section
    property var clip: ({})
    readonly property string clip_id: clip && clip.id !== undefined ? String(clip.id) : ""
    readonly property var rate_presets: ["0.25x", "0.5x", "0.75x", "1x", "1.5x", "2x", "3x", "4x"]
    readonly property var preset_fractions: [[1, 4], [1, 2], [3, 4], [1, 1], [3, 2], [2, 1], [3, 1], [4, 1]]
    readonly property var sent: last_sent.of(clip_id)
    readonly property bool reversed: sent !== null && sent.reversed !== undefined ? sent.reversed : !!clip.reversed
    readonly property real speed: sent !== null && sent.num !== undefined ? sent.num / sent.den : Number(clip.speed)
    readonly property bool preserve_pitch: sent !== null && sent.preserve_pitch !== undefined
                                           ? sent.preserve_pitch : !!clip.preserve_pitch
    readonly property bool has_pitch_row: clip && clip.speed_text !== undefined && String(clip.speed_text) !== ""

    implicitHeight: 24 + 2 * (Theme.palette.spacing_large + 28) + (has_pitch_row ? Theme.palette.spacing_large + 28 : 0)

    LastSent { id: last_sent; clip: section.clip; kind: "speed" }

    function rate_label(speed) {
        const s = Number(speed)
        const values = [0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4]
        for (let i = 0; i < values.length; ++i)
            if (Math.abs(s - values[i]) < 0.001) return rate_presets[i]
        return ""
    }
    function fraction_of(label) {
        const i = rate_presets.indexOf(label)
        return i >= 0 ? preset_fractions[i] : [1, 1]
    }
    function keep(values) { last_sent.record(clip_id, Object.assign({}, sent || ({}), values)) }
    function commit_speed(num, den, rev) {
        ClipInspector.set_speed(clip_id, num, den, rev)
        keep({ num: num, den: den, reversed: rev })
    }
    function on_rate_chosen(label) {
        const f = fraction_of(label)
        commit_speed(f[0], f[1], reversed)
    }
    // The direction flips and the rate stays exactly what it is: a preset by
    // its fraction, any other rate by the clip's own numerator and denominator.
    function toggle_reverse() {
        const label = rate_label(speed)
        let f
        if (label !== "") {
            f = fraction_of(label)
        } else if (sent !== null && sent.num !== undefined) {
            f = [sent.num, sent.den]
        } else if (Number(clip.speed_num) > 0 && Number(clip.speed_den) > 0) {
            f = [Number(clip.speed_num), Number(clip.speed_den)]
        } else {
            const n = Math.round(Math.abs(speed * 100)) * Math.sign(speed || 0)
            f = [isNaN(n) ? 0 : Math.max(-2147483648, Math.min(2147483647, n)), 100]
        }
        commit_speed(f[0], f[1], !reversed)
        AppState.request_focus()
    }
    function on_pitch_changed() {
        ClipInspector.set_pitch(clip_id, !preserve_pitch)
        keep({ preserve_pitch: !preserve_pitch })
        AppState.request_focus()
    }

    Column {
        width: section.width
        spacing: Theme.palette.spacing_large
        SectionHeader { width: section.width; title: "Speed ^" }
        Item {
            width: section.width
            height: 28
            ChipButton { text: "Rate" }
            SelectDropdown {
                objectName: "rate_dropdown"
                x: 96 + Theme.palette.spacing_medium
                width: Math.max(0, section.width - x)
                value: section.rate_label(section.speed)
                options: section.rate_presets
                placeholder: "Custom"
                onSelected: (option) => section.on_rate_chosen(option)
            }
        }
        Item {
            width: section.width
            height: 28
            ChipButton { text: "Reverse" }
            Rectangle {
                objectName: "reverse_box"
                x: 96 + Theme.palette.spacing_medium
                y: 7
                width: 14
                height: 14
                radius: 3
                border.width: 1
                color: section.reversed ? Theme.palette.highlight : "#14ffffff"
                border.color: section.reversed ? Theme.palette.highlight : "#2fffffff"
                MouseArea {
                    objectName: "reverse_touch"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: section.toggle_reverse()
                }
            }
        }
        Loader {
            objectName: "keep_pitch_row"
            active: section.has_pitch_row
            visible: active
            width: section.width
            height: active ? 28 : 0
            sourceComponent: KeepPitchRow {
                width: section.width
                checked: section.preserve_pitch
                onToggled: section.on_pitch_changed()
            }
        }
    }
}
