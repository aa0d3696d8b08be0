import QtQuick
import Vantrel

// Crop (four edge amounts in percent) and the two mirror flags of the clip.
// Every change goes out as one crop with both flags; the section shows what
// the clip record says, or what it last sent until the clip's next version
// comes in (a second change made meanwhile keeps the first). A change is
// built once the values typed in the inspector have gone out, so an edge
// typed and not sent yet stays in it.
Item {
    id: section
    property var clip: ({})
    readonly property string clip_id: clip && clip.id !== undefined ? String(clip.id) : ""
    readonly property bool crop_valid: Number(clip.crop_w) > 0 && Number(clip.crop_h) > 0
    readonly property var sent: last_sent.of(clip_id)
    // The edges the clip's crop was set with, read back without the rounding
    // of its stored numbers: a change of one edge sends the others exactly
    // as they were set, so the region does not drift from edit to edit.
    readonly property var stored_edges: crop_valid
        ? ClipInspector.crop_edges(Number(clip.crop_x) || 0, Number(clip.crop_y) || 0, Number(clip.crop_w),
                                   Number(clip.crop_h))
        : [0, 0, 0, 0]
    readonly property real crop_left: sent !== null ? sent.left : stored_edges[0]
    readonly property real crop_top: sent !== null ? sent.top : stored_edges[1]
    readonly property real crop_right: sent !== null ? sent.right : stored_edges[2]
    readonly property real crop_bottom: sent !== null ? sent.bottom : stored_edges[3]
    readonly property bool flip_h: sent !== null ? sent.flip_h : !!clip.flip_h
    readonly property bool flip_v: sent !== null ? sent.flip_v : !!clip.flip_v
    property string edit_clip_id

    implicitHeight: 24 + 4 * 28 + 26 + 5 * Theme.palette.spacing_large

    LastSent { id: last_sent; clip: section.clip; kind: "crop" }

    // An edge as its slider may set it: 0 to 0.49 (not a number counts as the
    // most). Only the edge the user moves is brought into that range: the
    // others go back as the clip stores them, whatever the model accepted.
    function edge(v) {
        if (isNaN(v)) return 0.49
        return Math.max(0, Math.min(0.49, v))
    }
    function commit_crop(left, top, right, bottom, fh, fv) {
        const target = edit_clip_id !== "" ? edit_clip_id : clip_id
        edit_clip_id = ""
        if (target !== clip_id) return
        const same = (a, b) => Math.abs(a - b) < 1e-6
        if (same(left, crop_left) && same(top, crop_top) && same(right, crop_right) && same(bottom, crop_bottom)
                && fh === flip_h && fv === flip_v)
            return
        ClipInspector.set_crop(clip_id, left, top, right, bottom, fh, fv)
        last_sent.record(clip_id, { left: left, top: top, right: right, bottom: bottom, flip_h: fh, flip_v: fv })
    }
    function commit_edge(which, percent) {
        last_sent.after_typed(() => {
            const v = edge((isNaN(percent) ? 49 : percent) / 100)
            commit_crop(which === "left" ? v : crop_left, which === "top" ? v : crop_top,
                        which === "right" ? v : crop_right, which === "bottom" ? v : crop_bottom, flip_h, flip_v)
        })
    }
    // One flag inverted, the crop as it stands.
    function flip(horizontal) {
        last_sent.after_typed(() => commit_crop(crop_left, crop_top, crop_right, crop_bottom,
                                                horizontal ? !flip_h : flip_h, horizontal ? flip_v : !flip_v))
    }

    Column {
        width: section.width
        spacing: Theme.palette.spacing_large

        SectionHeader { width: section.width; title: "Crop ^" }

        Repeater {
            model: [
                { key: "left", label: "Left" }, { key: "top", label: "Top" },
                { key: "right", label: "Right" }, { key: "bottom", label: "Bottom" },
            ]
            ValueSlider {
                required property var modelData
                objectName: "crop_" + modelData.key
                width: section.width
                label: modelData.label
                unit: "%"
                minimum: 0
                maximum: 49
                value: section["crop_" + modelData.key] * 100
                onEdit_began: section.edit_clip_id = section.clip_id
                onCommitted: (number) => section.commit_edge(modelData.key, number)
            }
        }

        Row {
            height: 26
            spacing: Theme.palette.spacing_medium
            FlipToggle {
                objectName: "flip_h"
                text: "Flip H"
                checked: section.flip_h
                onClicked: section.flip(true)
            }
            FlipToggle {
                objectName: "flip_v"
                text: "Flip V"
                checked: section.flip_v
                onClicked: section.flip(false)
            }
        }
    }
}
