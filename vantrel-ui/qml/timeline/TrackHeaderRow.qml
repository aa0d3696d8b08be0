import QtQuick
import Vantrel

// One track's header in the panel's header column: its name and lettered
// toggles for its flags. Audio tracks get "M" (muted), "V" (duck source) and
// "L" (locked); other tracks "V" (enabled) and "L". A toggle asks the program
// to change the flag; the row follows the next snapshot.
Rectangle {
    id: header
    objectName: "track_header"
    // The TrackRow, its index in the tracks model, and the hosting panel.
    required property var model
    required property int index
    property var panel

    readonly property var track: model
    readonly property bool is_audio: Number(track.kind) === Kinds.Audio
    readonly property string track_id: track.id !== undefined ? String(track.id) : ""
    readonly property real pitch: panel ? panel.row_pitch : Theme.palette.track_height + Theme.palette.lane_gap
    // Toggles from the right edge: 4 px padding, 18-px cells 2 px apart.
    readonly property int toggle_count: is_audio ? 3 : 2
    readonly property real toggles_x: width - 4 - toggle_count * 18 - (toggle_count - 1) * 2

    x: 0
    y: (index + 1) * pitch
    width: panel ? panel.header_width : 100
    height: Theme.palette.track_height
    color: Theme.palette.control

    Text {
        objectName: "track_name"
        x: Theme.palette.spacing_small
        y: 4
        width: Math.max(0, header.toggles_x - 2 - x)
        height: Theme.palette.track_height - 8
        text: header.track.name !== undefined ? String(header.track.name) : ""
        font.pixelSize: 11
        color: header.track.enabled ? Theme.palette.text_primary : Theme.palette.text_secondary
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
        Accessible.name: text
    }

    Row {
        x: header.toggles_x
        y: 4
        spacing: 2
        Loader {
            objectName: "enable_toggle"
            active: !header.is_audio
            visible: active
            sourceComponent: TrackToggleButton {
                text: "V"
                // Tinted while the track is off; a click turns it back on.
                active: !header.track.enabled
                onClicked: header.set_flag("enabled", !header.track.enabled)
            }
        }
        Loader {
            objectName: "mute_toggle"
            active: header.is_audio
            visible: active
            sourceComponent: TrackToggleButton {
                text: "M"
                active: !!header.track.muted
                onClicked: header.set_flag("muted", !header.track.muted)
            }
        }
        Loader {
            objectName: "duck_source_toggle"
            active: header.is_audio
            visible: active
            sourceComponent: TrackToggleButton {
                text: "V"
                active: !!header.track.duck_source
                onClicked: header.set_flag("duck-source", !header.track.duck_source)
            }
        }
        TrackToggleButton {
            objectName: "lock_toggle"
            text: "L"
            active: !!header.track.locked
            onClicked: header.lock_clicked()
        }
    }

    function set_flag(flag, value) {
        AppState.request_focus()
        Session.set_track_flag(track_id, flag, value)
    }

    // Locking a track takes every selected clip on it out of the selection:
    // a locked clip can be neither moved nor edited, so it may not stay part
    // of a group move or a delete.
    function lock_clicked() {
        if (!track.locked) deselect_clips_on_track()
        set_flag("locked", !track.locked)
    }
    function deselect_clips_on_track() {
        const on_track = {}
        const clips = track.clips
        const n = clips && clips.count !== undefined ? clips.count : EditorActions.count_of(clips)
        for (let i = 0; i < n; ++i) {
            const c = clips.get ? clips.get(i) : clips[i]
            on_track[String(c.id)] = true
        }
        const selected = TimelineState.selected_clips
        const count = EditorActions.count_of(selected)
        const kept = []
        for (let i = 0; i < count; ++i) {
            const id = String(selected[i])
            if (!on_track[id]) kept.push(id)
        }
        const primary_gone = TimelineState.selected_track === track_id
            || on_track[TimelineState.selected_clip] === true
        if (kept.length === count && !primary_gone) return
        if (kept.length === 0) {
            EditorActions.clear_selection()
            return
        }
        TimelineState.selected_clips = kept
        if (primary_gone) {
            // The program names the new primary (the first kept clip) and its track.
            const s = ModelLookup.row_index(kept, kept[0])
            if (s.clip_id !== undefined && String(s.clip_id) !== "") {
                TimelineState.selected_clips = s.clip_ids ? s.clip_ids : kept
                TimelineState.selected_track = String(s.track_id)
                TimelineState.selected_clip = String(s.clip_id)
            } else {
                TimelineState.selected_track = ""
                TimelineState.selected_clip = ""
            }
        }
    }
}
