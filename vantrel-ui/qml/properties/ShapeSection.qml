import QtQuick
import Vantrel

// The size of a shape clip: a header and a width and a height row. Dragging
// previews the size live; the end of the gesture commits it when it changed
// and only ends the preview otherwise. The side edited stays within 8 to
// 1920 px; the other side goes with it as the clip holds it, whatever its size
// (or as the section last sent it, until the clip's next version comes in).
Item {
    id: section
    property var clip: ({})
    readonly property string clip_id: clip && clip.id !== undefined ? String(clip.id) : ""
    readonly property var sent: last_sent.of(clip_id)
    readonly property real shape_width: sent !== null ? sent.width : Number(clip.shape_width) || 0
    readonly property real shape_height: sent !== null ? sent.height : Number(clip.shape_height) || 0
    readonly property real min_size: 8
    readonly property real max_size: 1920
    property string edit_clip_id
    // A row's gesture shows a preview that its commit has not ended yet.
    property bool previewing: false

    implicitHeight: 24 + 2 * (28 + Theme.palette.spacing_large)

    LastSent { id: last_sent; clip: section.clip; kind: "shape" }

    function size(v) { return Math.max(min_size, Math.min(max_size, isNaN(v) ? max_size : v)) }
    // The size with the edited side (`width_edited` or the height) set to v.
    function preview(width_edited, v) {
        if (edit_clip_id !== "" && edit_clip_id !== clip_id) return
        previewing = true
        const n = size(v)
        ClipInspector.preview_shape_size(clip_id, width_edited ? n : shape_width, width_edited ? shape_height : n,
                                         TimelineState.playhead)
    }
    // Built once the values typed in the inspector have gone out: a side
    // typed and not sent yet goes along as it was sent.
    function commit(width_edited, v) { last_sent.after_typed(() => commit_size(width_edited, v)) }
    function commit_size(width_edited, v) {
        const stale = edit_clip_id !== "" && edit_clip_id !== clip_id
        edit_clip_id = ""
        previewing = false
        const n = size(v)
        if (stale || Math.abs(n - (width_edited ? shape_width : shape_height)) < 1e-6) {
            ClipInspector.clear_shape_preview(TimelineState.playhead)
            return
        }
        const w = width_edited ? n : shape_width
        const h = width_edited ? shape_height : n
        ClipInspector.set_shape_size(clip_id, w, h)
        last_sent.record(clip_id, { width: w, height: h })
    }
    // A gesture that ends without its commit (its grab taken away, another
    // clip shown, the section gone) ends its preview.
    function abandon() {
        edit_clip_id = ""
        if (!previewing) return
        previewing = false
        ClipInspector.clear_shape_preview(TimelineState.playhead)
    }
    onClip_idChanged: {
        width_row.abandon()
        height_row.abandon()
    }
    Component.onDestruction: abandon()

    Column {
        width: section.width
        spacing: Theme.palette.spacing_large
        SectionHeader { width: section.width; title: "Shape ^" }
        ValueSlider {
            id: width_row
            objectName: "ShapeWidthRow"
            width: section.width
            label: "Width"
            unit: "px"
            minimum: section.min_size
            maximum: section.max_size
            default_value: 200
            value: section.shape_width
            onEdit_began: section.edit_clip_id = section.clip_id
            onCancelled: section.abandon()
            onChanged: (number) => section.preview(true, number)
            onCommitted: (number) => section.commit(true, number)
        }
        ValueSlider {
            id: height_row
            objectName: "ShapeHeightRow"
            width: section.width
            label: "Height"
            unit: "px"
            minimum: section.min_size
            maximum: section.max_size
            default_value: 200
            value: section.shape_height
            onEdit_began: section.edit_clip_id = section.clip_id
            onCancelled: section.abandon()
            onChanged: (number) => section.preview(false, number)
            onCommitted: (number) => section.commit(false, number)
        }
    }
}
