import QtQuick
import Vantrel

// The text clip inspector: the clip's text and its style (font, size,
// pattern, case, colour, spacing, alignment, wrap), the preset strip, and the
// Transform, Blend, Stroke, Background, Glow and Shadow sections, in one
// scrolling column.
//
// Every style edit starts again from the style the clip stores, changes one
// field and commits text and style together through
// `ClipInspector.set_generator`, only when they differ from the clip. Until
// the clip's next version comes in, "what the clip stores" is what the pane
// last sent for it (the version shown does not hold that yet): a second click
// builds on the first, and the controls show what was sent.
//
// Values typed in the pane (the text, the size box, the spacing fields, the
// section rows' boxes) and not sent yet go out together, in one edit: with a
// style click, with Enter or the focus leaving one of them, when typed values
// are due (`AppState.typed_values_due`, before a project command or a change
// of selection), and, for the clip shown before, when another clip is shown.
// A new version of the same clip leaves them alone: the text box shows the
// clip's text unless the user has typed since it last showed it. Escape in one
// of them drops what it holds. A gesture (drag, key steps) captures the clip
// it began on and commits there. Nothing goes to a clip that is no longer in
// the project.
Item {
    id: pane
    objectName: "TextClipProperties"

    // ---- Inputs.
    property var clip: ({})
    readonly property string clip_id: clip && clip.id !== undefined && clip.id !== null ? String(clip.id) : ""
    readonly property var sent_generator: generator_sent.of(clip_id)
    readonly property var stored: sent_generator !== null ? sent_generator.style
                                  : clip && clip.text_style ? clip.text_style : ({})
    readonly property string stored_text: sent_generator !== null ? sent_generator.text
        : clip && clip.text !== undefined && clip.text !== null ? String(clip.text) : ""

    // ---- Edit state.
    // The text in the box: set from the clip when it is shown (never bound,
    // so a new version of the clip cannot swap the text under the typing).
    property string content
    // The user has typed since the box last showed the clip's text.
    property bool content_edited: false
    property var edited_generator: ({})
    // What a gesture (drag, key steps) began on: the clip's id, its stored
    // text and style, and the text in the box. Null between gestures.
    property var gesture: null
    // The clip whose text a font size drag is previewing, "" for none.
    property string preview_clip_id: ""
    // The clip the pane showed last, as its record held it, so text typed for
    // it can still reach it after the selection has moved on (built on what
    // the pane last sent for it: `as_it_stands`).
    property var last_shown: ({ id: "", text: "", style: ({}) })

    readonly property alias font_size: font_slider.value
    readonly property string wrap_label: stored.wrap ? "On" : "Off"
    readonly property var text_color_palette: TextStyleRules.preset_colours
    readonly property real content_width: Math.max(width - Theme.palette.scrollbar_width, 0)
    readonly property real row_x: Theme.palette.spacing_large
    readonly property real row_width: Math.max(content_width - 2 * Theme.palette.spacing_large, 0)
    readonly property alias scroll_view: scroll
    // The section rows whose boxes take typed values.
    readonly property var section_rows: [stroke_width_row, background_opacity_row, background_radius_row,
                                         shadow_opacity_row, shadow_blur_row, shadow_distance_row]

    // ---- Transform values: the sample at the playhead, or the live override
    // while a preview of this very clip is shown.
    readonly property var transform_sample: {
        Session.project
        const t = ClipInspector.transform_at(clip, TimelineState.playhead)
        const sent = transform_sent.of(clip_id)
        return sent !== null && sent.tick === TimelineState.playhead ? Object.assign({}, t, sent.values) : t
    }
    readonly property bool live_transform_applies: PreviewState.transform_override_active
        && PreviewState.transform_override_clip === clip_id && clip_id !== ""
        && !!PreviewState.transform_override.valid
    readonly property var transform_source: live_transform_applies ? PreviewState.transform_override : transform_sample
    readonly property real position_x: Number(transform_source.position_x) || 0
    readonly property real position_y: Number(transform_source.position_y) || 0
    readonly property real anchor_x: Number(transform_source.anchor_x) || 0
    readonly property real anchor_y: Number(transform_source.anchor_y) || 0
    readonly property real scale: Number(transform_source.scale) || 0
    readonly property real rotation: Number(transform_source.rotation) || 0
    readonly property real opacity_value: Number(transform_source.opacity) || 0
    readonly property bool playhead_in_clip: {
        const start = Number(clip.start) || 0
        const duration = Number(clip.duration) || 0
        return TimelineState.playhead >= start && TimelineState.playhead < start + duration
    }
    readonly property real canvas_width: {
        const t = Session.project.timeline || {}
        return Number(t.canvas_width) || 0
    }
    readonly property real canvas_height: {
        const t = Session.project.timeline || {}
        return Number(t.canvas_height) || 0
    }

    // ---- The edit protocol.
    // Sends text and style to the clip unless both equal what it stores.
    function send(id, base_text, base_style, text, style) {
        if (id === "") return false
        if (text === base_text && TextStyleRules.same_style(style, base_style)) return false
        ClipInspector.set_generator(id, text, style)
        generator_sent.record(id, { text: text, style: style })
        return true
    }
    // Clip `shown` (its id, text and style as a record held them) as it will
    // stand: with what the pane last sent for it, which no version shown may
    // hold yet.
    function as_it_stands(shown) {
        const kept = generator_sent.of(shown.id)
        return kept !== null ? { id: shown.id, text: kept.text, style: kept.style } : shown
    }
    function clip_exists(id) { return id !== "" && ClipInspector.clip_rows("", id).found === true }

    // Every value typed in the pane and not sent yet, taken out of its field
    // (which goes back to showing the clip): `text` when the user typed in the
    // box since it showed the clip's text, and the style fields typed. A typed
    // value that does not read is dropped.
    function take_typed() {
        const typed = { text: undefined, style: ({}), any: false }
        const put = (field, v) => {
            if (v === undefined) return
            typed.style[field] = v
            typed.any = true
        }
        if (content_edited) {
            typed.text = content
            typed.any = true
            content_edited = false
        }
        const size = size_box.take()
        if (size !== undefined) put("size", TextStyleRules.typed_font_size(size))
        let v = letter_field.take_typed()
        if (v !== undefined) put("letter_spacing", TextStyleRules.letter_spacing_from_field(v))
        v = line_field.take_typed()
        if (v !== undefined) put("line_spacing", TextStyleRules.line_spacing_from_field(v))
        for (const row of section_rows) {
            v = row.take_typed()
            if (v !== undefined) put(row.field, TextStyleRules.stored_section_value(row.field, v))
        }
        return typed
    }
    // What was typed, sent to clip `id` as its text and style stand in
    // `base_text` and `base_style`, with `field` set to `value` when a control
    // names one: one edit, or none when nothing differs.
    function send_typed(typed, id, base_text, base_style, field, value) {
        const style = Object.assign({}, base_style, typed.style)
        if (field !== undefined) style[field] = value
        edited_generator = style
        return send(id, base_text, base_style, typed.text !== undefined ? typed.text : base_text, style)
    }
    // An edit of the shown clip: what was typed in the pane, and the one field
    // a control changes, starting from the stored style.
    function edit(field, value) {
        gesture = null
        return send_typed(take_typed(), clip_id, stored_text, stored, field, value)
    }
    // Typed values are due: they go to the shown clip now, unless it has left
    // the project.
    function commit_typed() {
        const typed = take_typed()
        if (typed.any && clip_exists(clip_id)) send_typed(typed, clip_id, stored_text, stored)
    }
    // A drag or key steps begin: capture the clip they belong to.
    function begin_gesture() {
        gesture = { id: clip_id, base_text: stored_text, style: Object.assign({}, stored), text: content }
    }
    // The end of a gesture edits the clip it began on, even when the
    // selection has moved since; on the shown clip it is an edit like a click.
    function settle(field, value) {
        const g = gesture
        gesture = null
        if (g === null || g.id === clip_id) return edit(field, value)
        if (g.id === "") return false
        const style = Object.assign({}, g.style)
        style[field] = value
        edited_generator = style
        return send(g.id, g.base_text, g.style, g.text, style)
    }

    // ---- Commands of the style rows.
    function toggle_bold() { edit("bold", !stored.bold) }
    function toggle_underline() { edit("underline", !stored.underline) }
    function toggle_italic() { edit("italic", !stored.italic) }
    function toggle_case(option) { edit("case", TextStyleRules.toggled_case(Number(stored["case"]) || 0, option)) }
    function toggle_upper_case() { toggle_case(1) }
    function toggle_lower_case() { toggle_case(2) }
    function toggle_title_case() { toggle_case(3) }
    function align_left() { edit("align_h", 0) }
    function align_center() { edit("align_h", 1) }
    function align_right() { edit("align_h", 2) }
    function align_top() { edit("align_v", 0) }
    function align_middle() { edit("align_v", 1) }
    function align_bottom() { edit("align_v", 2) }
    function toggle_wrap() { edit("wrap", !stored.wrap) }
    function pick_text_color(colour) { edit("fill", colour) }
    function select_font(name) { edit("font", String(name)) }
    function set_letter_spacing(v) {
        const s = TextStyleRules.letter_spacing_from_field(v)
        if (s !== undefined) edit("letter_spacing", s)
    }
    function set_line_spacing(percent) {
        const s = TextStyleRules.line_spacing_from_field(percent)
        if (s !== undefined) edit("line_spacing", s)
    }

    // Stroke, Background and Shadow: a toggle flips the flag the clip stores,
    // a reset clears it, a slider row stores its settled value.
    function toggle_stroke() { edit("stroke_on", !stored.stroke_on) }
    function reset_stroke() { edit("stroke_on", false) }
    function toggle_background() { edit("background_on", !stored.background_on) }
    function reset_background() { edit("background_on", false) }
    function toggle_shadow() { edit("shadow_on", !stored.shadow_on) }
    function reset_shadow() { edit("shadow_on", false) }
    function set_section_value(field, shown) {
        const v = TextStyleRules.stored_section_value(field, shown)
        if (v === undefined) { gesture = null; return }
        settle(field, v)
    }
    function pick_section_colour(field, colour) { edit(field, colour) }

    // ---- Text content.
    function edit_content(text) {
        content = text
        content_edited = true
    }
    // Leaving the box commits what was typed since it showed the clip's text;
    // text already sent (by a style click) is not sent again over a clip that
    // has not caught up yet, which would undo that click.
    function commit_content(text) {
        if (!content_edited) return
        content = text
        edit()
    }

    // ---- Font size: live preview while the slider moves, one commit when it
    // settles; a typed size commits at once.
    function font_size_live(size) {
        if (gesture === null) begin_gesture()
        size_box.show_size(size)
        const style = Object.assign({}, gesture.style)
        style.size = size
        edited_generator = style
        if (gesture.id === "") return
        preview_clip_id = gesture.id
        ClipInspector.preview_generator(gesture.id, gesture.text, style, TimelineState.playhead)
    }
    function font_size_drag_ended(size) {
        const target = gesture !== null ? gesture.id : clip_id
        if (target === "") { gesture = null; return }
        if (!settle("size", size)) ClipInspector.clear_text_preview(TimelineState.playhead)
        preview_clip_id = ""
        // A drag that ended on another clip than it began on hands the slider
        // and the box back to the shown clip.
        if (target !== clip_id) {
            follow_stored_size()
            size_box.follow_clip()
        }
    }
    function font_size_cancelled() {
        gesture = null
        if (preview_clip_id !== "") {
            ClipInspector.clear_text_preview(TimelineState.playhead)
            preview_clip_id = ""
        }
        follow_stored_size()
        size_box.follow_clip()
    }
    function font_size_accepted(text) {
        const size = TextStyleRules.typed_font_size(text)
        if (size !== undefined) edit("size", size)
        size_box.follow_clip()
    }

    // ---- Transform. A drag belongs to the clip it began on: when another
    // clip is shown by the time it ends, its preview is dropped and nothing
    // is committed.
    property string transform_clip_id
    function begin_transform() { transform_clip_id = clip_id }
    function apply_transform(px, py, ax, ay, s, r, o, commit) {
        const id = transform_clip_id !== "" ? transform_clip_id : clip_id
        if (commit) transform_clip_id = ""
        if (id === "") return
        if (id !== clip_id) {
            if (commit && PreviewState.transform_override_active && PreviewState.transform_override_clip === id) {
                Session.clear_transform_preview(TimelineState.playhead)
                PreviewState.transform_override_active = false
                PreviewState.transform_commit_pending = false
            }
            return
        }
        if (!commit) {
            PreviewState.transform_override_clip = id
            PreviewState.transform_override = { position_x: px, position_y: py, anchor_x: ax, anchor_y: ay,
                                                scale: s, rotation: r, opacity: o, guide_x: 0, guide_y: 0,
                                                changed: true, snapped_x: false, snapped_y: false, valid: true }
            PreviewState.transform_commit_pending = false
            PreviewState.transform_override_active = true
            Session.preview_transform(id, px, py, ax, ay, s, r, o, TimelineState.playhead)
            return
        }
        const t = transform_sample
        const same = (a, b) => Math.abs(a - (Number(b) || 0)) < 1e-6
        if (same(px, t.position_x) && same(py, t.position_y) && same(ax, t.anchor_x) && same(ay, t.anchor_y)
                && same(s, t.scale) && same(r, t.rotation) && same(o, t.opacity)) {
            if (PreviewState.transform_override_active && PreviewState.transform_override_clip === id)
                Session.clear_transform_preview(TimelineState.playhead)
            PreviewState.transform_override_active = false
            PreviewState.transform_commit_pending = false
            return
        }
        Session.set_transform(id, px, py, ax, ay, s, r, o, TimelineState.playhead)
        keep_transform({ position_x: px, position_y: py, anchor_x: ax, anchor_y: ay, scale: s, rotation: r, opacity: o })
        PreviewState.transform_commit_pending = true
    }
    // Transform values sent for the shown clip at the playhead.
    function keep_transform(values) {
        const kept = transform_sent.of(clip_id)
        const base = kept !== null && kept.tick === TimelineState.playhead ? kept.values : ({})
        transform_sent.record(clip_id, { tick: TimelineState.playhead, values: Object.assign({}, base, values) })
    }
    // A row's commit: the transform as the pane shows it with `field` set to
    // `value`, built once the values typed in the inspector have gone out, so
    // that a value typed in another row stays in it.
    function commit_transform_value(field, value) {
        transform_sent.after_typed(() => {
            const t = { position_x: position_x, position_y: position_y, anchor_x: anchor_x, anchor_y: anchor_y,
                        scale: scale, rotation: rotation, opacity: opacity_value }
            t[field] = value
            if (field === "anchor_x" || field === "anchor_y") apply_position(t.anchor_x, t.anchor_y)
            else apply_transform(t.position_x, t.position_y, t.anchor_x, t.anchor_y, t.scale, t.rotation, t.opacity,
                                 true)
        })
    }
    // A new anchor keeps the clip where it is on the canvas.
    function apply_position(ax, ay) {
        const place = ClipInspector.clip_placement(clip, TimelineState.playhead, ax, ay, scale, rotation)
        apply_transform(Number(place.x) || 0, Number(place.y) || 0, ax, ay, scale, rotation, opacity_value, true)
    }
    // The keyframe values of `param` as the pane shows them, with a value
    // typed in its row taken out of the box: a keyframe set there carries the
    // typed value in its one edit (as the audio section's volume does).
    function keyframe_values(param) {
        let typed
        switch (param) {
        case "scale":
            typed = scale_slider.take_typed()
            return [typed !== undefined ? scale_from_slider(typed) : scale, 0]
        case "rotation":
            typed = plane_rotation_slider.take_typed()
            return [typed !== undefined ? typed : rotation, 0]
        case "opacity":
            typed = opacity_slider.take_typed()
            return [typed !== undefined ? opacity_from_slider(typed) : opacity_value, 0]
        case "position":
            typed = position_row.take_typed()
            return [typed[0] !== undefined && canvas_width > 0 ? typed[0] / canvas_width : position_x,
                    typed[1] !== undefined && canvas_height > 0 ? typed[1] / canvas_height : position_y]
        default:
            typed = anchor_row.take_typed()
            return [typed[0] !== undefined ? typed[0] / 100 : anchor_x, typed[1] !== undefined ? typed[1] / 100 : anchor_y]
        }
    }
    function set_param_keyframe(param, easing) {
        if (clip_id === "") return
        const v = keyframe_values(param)
        ClipInspector.set_param_keyframe(clip_id, param, TimelineState.playhead, v[0], v[1], easing)
        if (param === "position") keep_transform({ position_x: v[0], position_y: v[1] })
        else if (param === "anchor") keep_transform({ anchor_x: v[0], anchor_y: v[1] })
        else keep_transform({ [param]: v[0] })
    }
    function toggle_param_keyframe(param, at_playhead) {
        if (clip_id === "") return
        if (at_playhead) ClipInspector.remove_param_keyframe(clip_id, param, TimelineState.playhead)
        else set_param_keyframe(param, 0)
    }
    function scale_from_slider(v) { return isFinite(v) ? Math.max(v, 1) / 100 : 0.01 }
    function opacity_from_slider(v) { return isFinite(v) ? Math.max(Math.min(v, 100), 0) / 100 : 1.0 }

    // ---- Selection changes. Read from `clip` itself: the handler may run
    // before the bindings derived from it are brought up to date.
    function id_of(c) { return c && c.id !== undefined && c.id !== null ? String(c.id) : "" }
    function text_of(c) { return c && c.text !== undefined && c.text !== null ? String(c.text) : "" }
    function style_of(c) { return c && c.text_style ? c.text_style : ({}) }
    function follow_stored_size() {
        font_slider.value = Qt.binding(() => TextStyleRules.clamp_font_size(Number(pane.stored.size)))
    }
    // A size drag or key steps are running: the size shown is theirs.
    readonly property bool size_gesture_running: font_slider.dragging || preview_clip_id !== ""
    // A transform drag or key steps in flight.
    readonly property bool transform_gesture_running: [scale_slider, plane_rotation_slider, opacity_slider]
        .some((s) => s.dragging || s.stepping)
    // A transform gesture that ends without its commit (its grab taken away,
    // another clip shown, the pane gone) ends its preview in the view and in
    // the program; a commit sent already ends it when the project comes back.
    function abandon_transform() {
        const id = transform_clip_id !== "" ? transform_clip_id : clip_id
        transform_clip_id = ""
        if (!PreviewState.transform_override_active || PreviewState.transform_commit_pending
                || PreviewState.transform_override_clip !== id)
            return
        Session.clear_transform_preview(TimelineState.playhead)
        PreviewState.transform_override_active = false
    }
    function show_text(t) {
        if (text_editor.text !== t) text_editor.show_text(t)
        content = t
        content_edited = false
    }
    function show_clip(c) {
        show_text(text_of(c))
        // A drag in flight keeps its own size until it ends.
        if (!font_slider.dragging) follow_stored_size()
        size_box.follow_clip()
    }
    onClipChanged: {
        const previous = as_it_stands(last_shown)
        const id = id_of(clip)
        if (id !== previous.id) {
            // What was typed for the clip shown so far goes to that clip, as
            // it last stood, if it is still in the project.
            const typed = take_typed()
            if (typed.any && clip_exists(previous.id))
                send_typed(typed, previous.id, previous.text, previous.style)
            if (preview_clip_id !== "") {
                ClipInspector.clear_text_preview(TimelineState.playhead)
                preview_clip_id = ""
            }
            // A transform gesture belongs to the clip it began on.
            for (const s of [scale_slider, plane_rotation_slider, opacity_slider]) s.abandon()
            show_clip(clip)
        } else {
            // A new version of the shown clip (an applied edit, an undo, an
            // applied plan): the size shows it unless a size gesture runs or
            // the user is typing a size, and the box shows its text unless the
            // user has typed there since the box last showed the clip's text,
            // focus or not; so a later style edit carries the clip's text,
            // not what the box held before.
            if (!size_gesture_running) {
                follow_stored_size()
                if (!size_box.edited) size_box.follow_clip()
            }
            if (!content_edited) show_text(text_of(clip))
        }
        last_shown = { id: id, text: text_of(clip), style: style_of(clip) }
    }
    LastSent { id: generator_sent; clip: pane.clip; kind: "generator" }
    LastSent { id: transform_sent; clip: pane.clip; kind: "transform" }
    // Typed values go out before a project command reads the project and
    // before the selection moves; typed for a project being replaced, they
    // are dropped.
    Connections {
        target: AppState
        function onTyped_values_due() { pane.commit_typed() }
        function onTyped_values_dropped() { pane.take_typed() }
    }
    // The pane goes when the selection leaves text clips: the text typed
    // still reaches its own clip, unless that clip has left the project (an
    // undo removed it), and a size preview in flight ends.
    Component.onDestruction: {
        // Taken out first: the edit's own gate must not find it again.
        const edited = content_edited
        content_edited = false
        const shown = as_it_stands(last_shown)
        if (edited && content !== shown.text && clip_exists(shown.id))
            send(shown.id, shown.text, shown.style, content, shown.style)
        if (preview_clip_id !== "") {
            ClipInspector.clear_text_preview(TimelineState.playhead)
            preview_clip_id = ""
        }
        if (transform_gesture_running) abandon_transform()
    }
    Component.onCompleted: {
        show_clip(clip)
        last_shown = { id: id_of(clip), text: text_of(clip), style: style_of(clip) }
    }

    PanelScrollView {
        id: scroll
        objectName: "text_inspector_scroll"
        anchors.fill: parent
        content_width: pane.width
        content_height: column.implicitHeight

        MouseArea {
            // A click on empty space, below a short column as well, hands the
            // keyboard back to the window.
            objectName: "text_inspector_background"
            width: pane.width
            height: Math.max(column.implicitHeight, scroll.height)
            onClicked: AppState.request_focus()
        }

        Column {
            id: column
            objectName: "text_inspector_column"
            x: (pane.width - pane.content_width) / 2
            width: pane.content_width
            topPadding: Theme.palette.spacing_large
            bottomPadding: Theme.palette.spacing_large
            spacing: Theme.palette.spacing_large

            // Row 1: the kinds of text, sharing the row equally 1 px apart;
            // only "Basic" is available.
            Row {
                id: style_tabs
                x: pane.row_x
                width: pane.row_width
                spacing: 1
                Repeater {
                    model: ["Basic", "Bubble", "Effects"]
                    Rectangle {
                        required property var modelData
                        required property int index
                        objectName: "style_tab_" + modelData.toLowerCase()
                        width: Math.max(0, (style_tabs.width - 2 * style_tabs.spacing) / 3)
                        height: 30
                        radius: Theme.palette.radius_medium
                        color: index === 0 ? "#ff444444" : "#ff1b1b1b"
                        opacity: index === 0 ? 1.0 : 0.45
                        Label {
                            id: tab_label
                            anchors.centerIn: parent
                            text: modelData
                            text_style: Theme.palette.text_label
                            color: index === 0 ? Theme.palette.text_primary : Theme.palette.text_secondary
                        }
                        // The dimmed kinds take the click and do nothing.
                        MouseArea {
                            anchors.fill: parent
                            onClicked: { if (index === 0) AppState.request_focus() }
                        }
                    }
                }
            }
            Divider { x: pane.row_x; width: pane.row_width }

            // Row 3: the text.
            TextContentEditor {
                id: text_editor
                objectName: "content_box"
                x: pane.row_x
                width: pane.row_width
                holds_typing: pane.content_edited
                onEdited: (text) => pane.edit_content(text)
                onFinished: (text) => pane.commit_content(text)
                onCancelled: pane.show_text(pane.stored_text)
            }

            // Font and size.
            Row {
                x: pane.row_x
                spacing: Theme.palette.spacing_medium
                ChipButton { text: "Font" }
                SelectDropdown {
                    id: font_select
                    objectName: "font_family_select"
                    width: Math.max(0, pane.row_width - 96 - Theme.palette.spacing_medium)
                    value: String(pane.stored.font || "")
                    placeholder: "System"
                    searchable: true
                    options: ClipInspector.filter_options(search_text, ClipInspector.font_families)
                    onSelected: (option) => pane.select_font(option)
                }
            }
            Row {
                x: pane.row_x
                spacing: Theme.palette.spacing_medium
                ChipButton { text: "Font size" }
                TextFontSizeSlider {
                    id: font_slider
                    objectName: "font_size_slider"
                    width: Math.max(0, pane.row_width - 96 - 56 - 2 * Theme.palette.spacing_medium)
                    value: TextStyleRules.clamp_font_size(Number(pane.stored.size))
                    onBegan: pane.begin_gesture()
                    onLive: (size) => pane.font_size_live(size)
                    onSettled: (size) => pane.font_size_drag_ended(size)
                    onCancelled: pane.font_size_cancelled()
                }
                TextFontSizeBox {
                    id: size_box
                    stored_size: Number(pane.stored.size) || 0
                    onAccepted_text: (text) => pane.font_size_accepted(text)
                }
            }

            // Pattern, case.
            TextOptionRow {
                x: pane.row_x
                caption: "Pattern"
                TextOptionBox { objectName: "bold_box"; text: "B"; selected: !!pane.stored.bold; onClicked: pane.toggle_bold() }
                TextOptionBox { objectName: "underline_box"; text: "U"; selected: !!pane.stored.underline; onClicked: pane.toggle_underline() }
                TextOptionBox { objectName: "italic_box"; text: "I"; selected: !!pane.stored.italic; onClicked: pane.toggle_italic() }
            }
            TextOptionRow {
                x: pane.row_x
                caption: "Case"
                TextOptionBox { objectName: "upper_case_box"; text: "TT"; selected: Number(pane.stored["case"]) === 1; onClicked: pane.toggle_upper_case() }
                TextOptionBox { objectName: "lower_case_box"; text: "tt"; selected: Number(pane.stored["case"]) === 2; onClicked: pane.toggle_lower_case() }
                TextOptionBox { objectName: "title_case_box"; text: "Tt"; selected: Number(pane.stored["case"]) === 3; onClicked: pane.toggle_title_case() }
            }

            // Colour of the text.
            ColorRow {
                id: text_colour_row
                objectName: "text_colour_row"
                x: pane.row_x
                width: pane.row_width
                owner_id: pane.clip_id
                colour: pane.stored.fill !== undefined ? pane.stored.fill : "white"
                onPicked: (colour) => pane.pick_text_color(colour)
            }

            // Spacing.
            Row {
                x: pane.row_x
                spacing: Theme.palette.spacing_medium
                ChipButton { text: "Spacing" }
                NumberField {
                    id: letter_field
                    objectName: "letter_spacing_field"
                    caption: "C"
                    width: 92
                    value: Number(pane.stored.letter_spacing) || 0
                    commit_when_due: false
                    onCommitted: (v) => pane.set_letter_spacing(v)
                }
                NumberField {
                    id: line_field
                    objectName: "line_spacing_field"
                    caption: "L"
                    width: letter_field.width
                    value: (Number(pane.stored.line_spacing) || 0) * 100
                    commit_when_due: false
                    onCommitted: (v) => pane.set_line_spacing(v)
                }
            }

            // Alignment and wrap.
            TextOptionRow {
                x: pane.row_x
                caption: "Alignment"
                TextOptionBox { objectName: "align_left_box"; text: "|<"; selected: Number(pane.stored.align_h) === 0; onClicked: pane.align_left() }
                TextOptionBox { objectName: "align_center_box"; text: "-"; selected: Number(pane.stored.align_h) === 1; onClicked: pane.align_center() }
                TextOptionBox { objectName: "align_right_box"; text: ">|"; selected: Number(pane.stored.align_h) === 2; onClicked: pane.align_right() }
                TextOptionBox { objectName: "align_top_box"; text: "T"; selected: Number(pane.stored.align_v) === 0; onClicked: pane.align_top() }
                TextOptionBox { objectName: "align_middle_box"; text: "M"; selected: Number(pane.stored.align_v) === 1; onClicked: pane.align_middle() }
                TextOptionBox { objectName: "align_bottom_box"; text: "B"; selected: Number(pane.stored.align_v) === 2; onClicked: pane.align_bottom() }
            }
            TextOptionRow {
                x: pane.row_x
                caption: "Wrap"
                TextOptionBox { objectName: "wrap_box"; text: pane.wrap_label; selected: !!pane.stored.wrap; onClicked: pane.toggle_wrap() }
            }

            // Preset styles: shown, not yet applicable.
            Divider { x: pane.row_x; width: pane.row_width }
            Label {
                objectName: "preset_style_caption"
                x: pane.row_x
                text: "Preset style"
                text_style: Theme.palette.text_label
                color: Theme.palette.text_secondary
            }
            TextPresetStrip { x: pane.row_x; width: pane.row_width }

            // Transform.
            Divider { x: pane.row_x; width: pane.row_width }
            TextSectionHeader {
                objectName: "transform_header"
                x: pane.row_x; width: pane.row_width
                title: "Transform ^"
                show_square: false
                interactive: false
                show_reset: true
            }
            ValueSlider {
                id: scale_slider
                objectName: "scale_slider"
                onEdit_began: pane.begin_transform()
                onCancelled: pane.abandon_transform()
                x: pane.row_x; width: pane.row_width
                label: "Scale"; unit: "%"
                minimum: 1; maximum: 400; default_value: 100
                animatable: true
                value: pane.scale * 100
                keyframe_state: pane.transform_sample.scale_keys
                can_keyframe: pane.playhead_in_clip
                onChanged: (v) => pane.apply_transform(pane.position_x, pane.position_y, pane.anchor_x, pane.anchor_y,
                                                       pane.scale_from_slider(v), pane.rotation, pane.opacity_value, false)
                onCommitted: (v) => pane.commit_transform_value("scale", pane.scale_from_slider(v))
                onEasing_picked: (i) => pane.set_param_keyframe("scale", i)
                onToggle_keyframe: pane.toggle_param_keyframe("scale", !!pane.transform_sample.scale_keys.at_tick)
            }
            // One scale for both axes: the switch always shows it, dimmed.
            Item {
                x: pane.row_x; width: pane.row_width; height: 28
                ChipButton { text: "Uniform scale" }
                Rectangle {
                    x: parent.width - width
                    y: 3
                    width: 42; height: 22; radius: 11
                    opacity: 0.7
                    color: Theme.palette.highlight
                    Rectangle { x: 23; y: 3; width: 16; height: 16; radius: 8; color: "#fff7f7f7" }
                    InertArea { objectName: "uniform_scale_switch" }
                }
            }
            PositionRow {
                id: position_row
                objectName: "position_row"
                onEdit_began: pane.begin_transform()
                x: pane.row_x; width: pane.row_width
                value_x: pane.position_x * pane.canvas_width
                value_y: pane.position_y * pane.canvas_height
                keyframe_state: pane.transform_sample.position_keys
                can_keyframe: pane.playhead_in_clip
                // Positions are fractions of the canvas: nothing is sent
                // without a canvas to divide by.
                onX_committed: (v) => {
                    if (pane.canvas_width > 0 && isFinite(v))
                        pane.commit_transform_value("position_x", v / pane.canvas_width)
                }
                onY_committed: (v) => {
                    if (pane.canvas_height > 0 && isFinite(v))
                        pane.commit_transform_value("position_y", v / pane.canvas_height)
                }
                onEasing_picked: (i) => pane.set_param_keyframe("position", i)
                onToggle_keyframe: pane.toggle_param_keyframe("position", !!pane.transform_sample.position_keys.at_tick)
            }
            PositionRow {
                id: anchor_row
                objectName: "anchor_row"
                onEdit_began: pane.begin_transform()
                caption: "Anchor"
                x: pane.row_x; width: pane.row_width
                value_x: pane.anchor_x * 100
                value_y: pane.anchor_y * 100
                keyframe_state: pane.transform_sample.anchor_keys
                can_keyframe: pane.playhead_in_clip
                onX_committed: (v) => { if (isFinite(v)) pane.commit_transform_value("anchor_x", v / 100) }
                onY_committed: (v) => { if (isFinite(v)) pane.commit_transform_value("anchor_y", v / 100) }
                onEasing_picked: (i) => pane.set_param_keyframe("anchor", i)
                onToggle_keyframe: pane.toggle_param_keyframe("anchor", !!pane.transform_sample.anchor_keys.at_tick)
            }
            ValueSlider {
                id: plane_rotation_slider
                objectName: "plane_rotation_slider"
                onEdit_began: pane.begin_transform()
                onCancelled: pane.abandon_transform()
                x: pane.row_x; width: pane.row_width
                label: "Plane rotation"; unit: "deg"
                minimum: -180; maximum: 180; default_value: 0
                animatable: true
                value: pane.rotation
                keyframe_state: pane.transform_sample.rotation_keys
                can_keyframe: pane.playhead_in_clip
                onChanged: (v) => pane.apply_transform(pane.position_x, pane.position_y, pane.anchor_x, pane.anchor_y,
                                                       pane.scale, v, pane.opacity_value, false)
                onCommitted: (v) => pane.commit_transform_value("rotation", v)
                onEasing_picked: (i) => pane.set_param_keyframe("rotation", i)
                onToggle_keyframe: pane.toggle_param_keyframe("rotation", !!pane.transform_sample.rotation_keys.at_tick)
            }
            // Placement buttons: drawn dimmed; the program has no placement
            // presets for them, so they take no input.
            Row {
                x: pane.row_x
                spacing: Theme.palette.spacing_small
                opacity: 0.55
                Repeater {
                    model: ["|<", "+", ">|", "T", "B"]
                    Rectangle {
                        required property var modelData
                        required property int index
                        width: 32; height: 28
                        opacity: 0.45
                        radius: Theme.palette.radius_small
                        color: index === 0 ? "#ff4a4a4a" : "#10ffffff"
                        Label {
                            anchors.fill: parent
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: modelData
                            text_style: Theme.palette.text_label
                        }
                        InertArea { objectName: "placement_button" }
                    }
                }
            }

            // Blend.
            Divider { x: pane.row_x; width: pane.row_width }
            // Blending is always on: its box is drawn on, and like the rest of
            // this header takes no input.
            TextSectionHeader {
                objectName: "blend_header"
                x: pane.row_x; width: pane.row_width
                title: "Blend ^"
                on: true
                interactive: false
                show_reset: true
            }
            ValueSlider {
                id: opacity_slider
                objectName: "opacity_slider"
                onEdit_began: pane.begin_transform()
                onCancelled: pane.abandon_transform()
                x: pane.row_x; width: pane.row_width
                label: "Opacity"; unit: "%"
                minimum: 0; maximum: 100; default_value: 100
                animatable: true
                value: pane.opacity_value * 100
                keyframe_state: pane.transform_sample.opacity_keys
                can_keyframe: pane.playhead_in_clip
                onChanged: (v) => pane.apply_transform(pane.position_x, pane.position_y, pane.anchor_x, pane.anchor_y,
                                                       pane.scale, pane.rotation, pane.opacity_from_slider(v), false)
                onCommitted: (v) => pane.commit_transform_value("opacity", pane.opacity_from_slider(v))
                onEasing_picked: (i) => pane.set_param_keyframe("opacity", i)
                onToggle_keyframe: pane.toggle_param_keyframe("opacity", !!pane.transform_sample.opacity_keys.at_tick)
            }

            // Stroke.
            Divider { x: pane.row_x; width: pane.row_width }
            TextSectionHeader {
                objectName: "stroke_header"
                x: pane.row_x; width: pane.row_width
                title: "Stroke ^"
                on: !!pane.stored.stroke_on
                onToggled: pane.toggle_stroke()
                onReset: pane.reset_stroke()
            }
            Loader {
                objectName: "StrokeColorRow"
                active: !!pane.stored.stroke_on
                visible: active
                x: pane.row_x; width: pane.row_width
                sourceComponent: ColorRow {
                    width: pane.row_width
                    owner_id: pane.clip_id
                    colour: pane.stored.stroke_color
                    onPicked: (colour) => pane.pick_section_colour("stroke_color", colour)
                }
            }
            LabeledSliderRow { id: stroke_width_row; objectName: "StrokeThicknessRow"; inspector: pane; field: "stroke_width"; present: !!pane.stored.stroke_on }

            // Background.
            Divider { x: pane.row_x; width: pane.row_width }
            TextSectionHeader {
                objectName: "background_header"
                x: pane.row_x; width: pane.row_width
                title: "Background ^"
                on: !!pane.stored.background_on
                onToggled: pane.toggle_background()
                onReset: pane.reset_background()
            }
            Loader {
                objectName: "BackgroundColorRow"
                active: !!pane.stored.background_on
                visible: active
                x: pane.row_x; width: pane.row_width
                sourceComponent: ColorRow {
                    width: pane.row_width
                    owner_id: pane.clip_id
                    colour: pane.stored.background_color
                    onPicked: (colour) => pane.pick_section_colour("background_color", colour)
                }
            }
            LabeledSliderRow { id: background_opacity_row; objectName: "BackgroundOpacityRow"; inspector: pane; field: "background_opacity"; present: !!pane.stored.background_on }
            LabeledSliderRow { id: background_radius_row; objectName: "BackgroundRoundedRow"; inspector: pane; field: "background_radius"; present: !!pane.stored.background_on }

            // Glow: shown, not available.
            Divider { x: pane.row_x; width: pane.row_width }
            TextSectionHeader {
                objectName: "glow_header"
                x: pane.row_x; width: pane.row_width
                title: "Glow ^"
                title_color: Theme.palette.text_secondary
                interactive: false
                show_reset: false
                faded: 0.45
            }
            TextGlowSection { x: pane.row_x; width: pane.row_width }

            // Shadow.
            Divider { x: pane.row_x; width: pane.row_width }
            TextSectionHeader {
                objectName: "shadow_header"
                x: pane.row_x; width: pane.row_width
                title: "Shadow ^"
                on: !!pane.stored.shadow_on
                onToggled: pane.toggle_shadow()
                onReset: pane.reset_shadow()
            }
            Loader {
                objectName: "ShadowColorRow"
                active: !!pane.stored.shadow_on
                visible: active
                x: pane.row_x; width: pane.row_width
                sourceComponent: ColorRow {
                    width: pane.row_width
                    owner_id: pane.clip_id
                    colour: pane.stored.shadow_color
                    onPicked: (colour) => pane.pick_section_colour("shadow_color", colour)
                }
            }
            LabeledSliderRow { id: shadow_opacity_row; objectName: "ShadowOpacityRow"; inspector: pane; field: "shadow_opacity"; present: !!pane.stored.shadow_on }
            LabeledSliderRow { id: shadow_blur_row; objectName: "ShadowBlurRow"; inspector: pane; field: "shadow_blur"; present: !!pane.stored.shadow_on }
            LabeledSliderRow { id: shadow_distance_row; objectName: "ShadowDistanceRow"; inspector: pane; field: "shadow_distance"; present: !!pane.stored.shadow_on }

            // Saving presets is not available yet: shown dimmed, no input.
            Item {
                x: pane.row_x; width: pane.row_width; height: 28
                Rectangle {
                    objectName: "save_as_preset"
                    x: parent.width - width
                    width: 116; height: 28
                    opacity: 0.45
                    radius: Theme.palette.radius_small
                    color: Theme.palette.highlight
                    Label {
                        anchors.fill: parent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: "Save as preset"
                        color: "#ff0a0a0a"
                        text_style: Theme.palette.text_label
                    }
                    InertArea {}
                }
            }
        }
    }
}
