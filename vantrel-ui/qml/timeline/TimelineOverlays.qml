import QtQuick
import Vantrel

// The drag feedback over the lanes content, in the panel's scrolled content
// coordinates (x = tick × zoom, lane i's top at (i + 1) × row pitch): landing
// boxes, insertion bars and lines, snap lines, the move ghost and trim
// preview, the rubber band, the group and linked-trim layers and the four
// timecode badges. Each exists while the panel's matching condition holds;
// none takes input.
Item {
    id: overlays
    property var panel

    readonly property real zoom: TimelineState.zoom
    readonly property real pitch: panel ? panel.row_pitch : 0
    readonly property real box_height: Theme.palette.track_height - 5
    readonly property real gap: Theme.palette.lane_gap
    readonly property color mark: Theme.palette.highlight
    readonly property var move: panel ? panel.move_preview : ({})
    readonly property var group: panel ? panel.group_preview : ({})
    readonly property var trim: panel ? panel.trim_preview : ({})
    readonly property var drop: panel ? panel.drop_target : ({})
    readonly property real full_width: panel ? Math.max(panel.lanes_view_width, panel.content_width) : 0
    readonly property real line_height: panel ? Math.max(panel.body_height, panel.lanes_content_height) : 0

    function with_alpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function lane_top(lane) { return (Number(lane) + 1) * pitch }
    function timecode(tick) {
        const t = Session.project.timeline
        const n = Number(tick)
        const s = TimelineMath.format_timecode(isNaN(n) ? 0 : n, t.rate_num, t.rate_den, !!t.drop_frame)
        return s === undefined ? "" : String(s)
    }

    // The lane a library drop lands on, for its landing box: the lane of the
    // target track when that track exists, is not locked and is of the item's
    // track kind; -1 otherwise (a new track, a refused lane), so a box is
    // never drawn on a lane that would not take the item, nor below the last
    // lane.
    function drop_box_lane(target, tracks, track_kind) {
        if (!target || !tracks) return -1
        const id = target.track_id !== undefined ? String(target.track_id) : ""
        if (id === "") return -1
        const n = tracks.count !== undefined ? tracks.count : tracks.length
        for (let i = 0; i < n; ++i) {
            const t = tracks.get ? tracks.get(i) : tracks[i]
            if (String(t.id) !== id) continue
            if (t.locked) return -1
            if (Number(t.kind) !== Number(track_kind)) return -1
            return i
        }
        return -1
    }
    readonly property int drop_lane: panel && panel.overlay6_shown
        ? drop_box_lane(drop, panel.tracks, AppState.library_drag_track_kind) : -1
    // A drop that makes a track of its own: shown as a new track is during a
    // move, a line in the gap at its row and a half-height box on it.
    readonly property bool drop_new_track: !!panel && panel.overlay6_shown && !!drop
        && (drop.track_id === undefined || String(drop.track_id) === "")

    // 1: move landing box on an existing lane.
    Loader {
        objectName: "move_landing"
        active: !!overlays.panel && overlays.panel.overlay1_shown
        sourceComponent: Rectangle {
            x: Number(overlays.move.start) * overlays.zoom
            y: overlays.lane_top(overlays.move.lane)
            width: Number(overlays.move.duration) * overlays.zoom
            height: overlays.box_height
            color: overlays.with_alpha(TimelineInteraction.clip_drag_color, 0.3)
            border.width: 1
            border.color: "#FFFFFFFF"
            radius: Theme.palette.clip_radius
        }
    }
    // 2: the line in the gap where a new track would be inserted.
    Loader {
        objectName: "new_track_line"
        active: !!overlays.panel && overlays.panel.overlay2_shown
        sourceComponent: Rectangle {
            x: 0
            y: overlays.lane_top(overlays.move.lane) - overlays.gap * 0.5 - 1
            width: overlays.full_width
            height: 2
            color: overlays.mark
        }
    }
    // 3: half-height box centred on that gap.
    Loader {
        objectName: "new_track_landing"
        active: !!overlays.panel && overlays.panel.overlay3_shown
        sourceComponent: Rectangle {
            x: Number(overlays.move.start) * overlays.zoom
            y: overlays.lane_top(overlays.move.lane) - overlays.gap * 0.5 - overlays.box_height * 0.25
            width: Number(overlays.move.duration) * overlays.zoom
            height: overlays.box_height * 0.5
            color: overlays.with_alpha(TimelineInteraction.clip_drag_color, 0.3)
            border.width: 1
            border.color: overlays.mark
            radius: Theme.palette.clip_radius
        }
    }
    // 4: magnetic insertion bar of a move.
    Loader {
        objectName: "move_insert_marker"
        active: !!overlays.panel && overlays.panel.overlay4_shown
        sourceComponent: Rectangle {
            x: Number(overlays.move.insert_tick) * overlays.zoom - 1.5
            y: overlays.lane_top(overlays.move.lane) - 2
            width: 3
            height: Theme.palette.track_height - 1
            color: overlays.mark
        }
    }
    // 5: magnetic insertion bar of a library drop.
    Loader {
        objectName: "drop_insert_marker"
        active: !!overlays.panel && overlays.panel.overlay5_shown
        sourceComponent: Rectangle {
            x: Number(overlays.drop.insert_tick) * overlays.zoom - 1.5
            y: overlays.lane_top(overlays.drop.lane) - 2
            width: 3
            height: Theme.palette.track_height - 1
            color: overlays.mark
        }
    }
    // 6: library drop landing box.
    Loader {
        objectName: "drop_landing"
        active: overlays.drop_lane >= 0
        sourceComponent: Rectangle {
            x: Number(overlays.drop.start) * overlays.zoom
            y: overlays.lane_top(overlays.drop_lane)
            width: Number(AppState.library_drag_duration_ticks) * overlays.zoom
            height: overlays.box_height
            color: overlays.with_alpha(overlays.mark, 0.3)
            border.width: 1
            border.color: overlays.mark
            radius: Theme.palette.clip_radius
        }
    }
    // 6b: the new track a library drop makes, and the item on it.
    Loader {
        objectName: "drop_new_track_line"
        active: overlays.drop_new_track
        sourceComponent: Rectangle {
            x: 0
            y: overlays.lane_top(overlays.drop.lane) - overlays.gap * 0.5 - 1
            width: overlays.full_width
            height: 2
            color: overlays.mark
        }
    }
    Loader {
        objectName: "drop_new_track_landing"
        active: overlays.drop_new_track
        sourceComponent: Rectangle {
            x: Number(overlays.drop.start) * overlays.zoom
            y: overlays.lane_top(overlays.drop.lane) - overlays.gap * 0.5 - overlays.box_height * 0.25
            width: Number(AppState.library_drag_duration_ticks) * overlays.zoom
            height: overlays.box_height * 0.5
            color: overlays.with_alpha(overlays.mark, 0.3)
            border.width: 1
            border.color: overlays.mark
            radius: Theme.palette.clip_radius
        }
    }
    // 7: library drop snap line.
    Loader {
        objectName: "drop_snap_line"
        active: !!overlays.panel && overlays.panel.overlay7_shown
        sourceComponent: Rectangle {
            x: Number(overlays.drop.snap_target) * overlays.zoom
            y: 0
            width: 1
            height: overlays.line_height
            color: overlays.mark
        }
    }
    // 8, 9, 11: snap lines of a move, a group move and a trim.
    Loader {
        objectName: "move_snap_line"
        active: !!overlays.panel && overlays.panel.overlay8_shown
        sourceComponent: Rectangle {
            x: Number(overlays.move.snap_target) * overlays.zoom
            width: 1
            height: overlays.line_height
            color: overlays.mark
        }
    }
    Loader {
        objectName: "group_snap_line"
        active: !!overlays.panel && overlays.panel.overlay9_shown
        sourceComponent: Rectangle {
            x: Number(overlays.group.snap_target) * overlays.zoom
            width: 1
            height: overlays.line_height
            color: overlays.mark
        }
    }
    // 10: the trimmed clip at its new extent, with a bar on the moving edge.
    Loader {
        objectName: "trim_ghost"
        active: !!overlays.panel && overlays.panel.overlay10_shown
        sourceComponent: Rectangle {
            id: trim_box
            x: Number(overlays.trim.ghost_start) * overlays.zoom
            y: overlays.lane_top(TimelineInteraction.trim_lane)
            width: Number(overlays.trim.duration) * overlays.zoom
            height: overlays.box_height
            color: overlays.with_alpha(TimelineInteraction.trim_color, 0.9)
            border.width: 1
            border.color: TimelineInteraction.trim_from_start ? "#00000000" : "#FFFFFFFF"
            radius: Theme.palette.clip_radius
            Rectangle {
                x: TimelineInteraction.trim_from_start ? 0 : trim_box.width - 2
                width: 2
                height: overlays.box_height
                color: "#FFFFFFFF"
            }
        }
    }
    Loader {
        objectName: "trim_snap_line"
        active: !!overlays.panel && overlays.panel.overlay11_shown
        sourceComponent: Rectangle {
            x: Number(overlays.trim.snap_target) * overlays.zoom
            width: 1
            height: overlays.line_height
            color: overlays.mark
        }
    }
    // 12: the moved clip following the pointer.
    Loader {
        objectName: "move_ghost"
        active: !!overlays.panel && overlays.panel.overlay12_shown
        sourceComponent: Rectangle {
            id: ghost
            x: TimelineInteraction.clip_drag_dx + TimelineInteraction.clip_drag_start * overlays.zoom
            y: TimelineInteraction.clip_drag_dy + overlays.lane_top(TimelineInteraction.clip_drag_lane)
            width: TimelineInteraction.clip_drag_duration * overlays.zoom
            height: overlays.box_height
            color: overlays.with_alpha(TimelineInteraction.clip_drag_color, 0.85)
            border.width: 1
            border.color: overlays.panel && overlays.panel.move_held ? "#FFFF5555" : "#FFFFFFFF"
            radius: Theme.palette.clip_radius
            Text {
                objectName: "move_ghost_label"
                x: (ghost.width - width) * 0.5
                y: (overlays.box_height - height) * 0.5
                text: TimelineInteraction.clip_drag_label
                color: WidgetPalette.foreground
            }
        }
    }
    // 13: the rubber band.
    Loader {
        objectName: "marquee"
        active: !!overlays.panel && overlays.panel.overlay13_shown
        sourceComponent: Rectangle {
            x: Math.min(TimelineInteraction.marquee_start_x, TimelineInteraction.marquee_end_x)
            y: Math.min(TimelineInteraction.marquee_start_y, TimelineInteraction.marquee_end_y)
            width: Math.abs(TimelineInteraction.marquee_end_x - TimelineInteraction.marquee_start_x)
            height: Math.abs(TimelineInteraction.marquee_end_y - TimelineInteraction.marquee_start_y)
            color: overlays.with_alpha(overlays.mark, 0.1)
            border.width: 1
            border.color: overlays.mark
        }
    }

    // List layers: where a group lands, the group following the pointer, and
    // the linked partners of a trimmed clip.
    Component {
        id: ghost_box
        Rectangle {
            required property var modelData
            property real fill_alpha: 0.3
            property color edge: "#FFFFFFFF"
            property real shift_x: 0
            property real shift_y: 0
            x: shift_x + Number(modelData.start) * overlays.zoom
            y: shift_y + overlays.lane_top(modelData.lane)
            width: Number(modelData.duration) * overlays.zoom
            height: overlays.box_height
            color: overlays.with_alpha(modelData.color, fill_alpha)
            border.width: 1
            border.color: edge
            radius: Theme.palette.clip_radius
        }
    }
    Loader {
        objectName: "group_landing_layer"
        active: !!overlays.panel && overlays.panel.list_layer1_shown
        sourceComponent: Item {
            Repeater {
                model: overlays.group.ghosts
                delegate: ghost_box
            }
        }
    }
    Loader {
        objectName: "group_ghost_layer"
        active: !!overlays.panel && overlays.panel.list_layer2_shown
        sourceComponent: Item {
            Repeater {
                model: TimelineSnap.snap_candidates(TimelineState.selected_clips)
                delegate: Rectangle {
                    required property var modelData
                    x: TimelineInteraction.clip_drag_dx + Number(modelData.start) * overlays.zoom
                    y: TimelineInteraction.clip_drag_dy + overlays.lane_top(modelData.lane)
                    width: Number(modelData.duration) * overlays.zoom
                    height: overlays.box_height
                    color: overlays.with_alpha(modelData.color, 0.85)
                    border.width: 1
                    border.color: overlays.group.valid ? "#FFFFFFFF" : "#FFFF5555"
                    radius: Theme.palette.clip_radius
                }
            }
        }
    }
    Loader {
        objectName: "linked_trim_layer"
        active: !!overlays.panel && overlays.panel.list_layer3_shown
        sourceComponent: Item {
            Repeater {
                model: overlays.trim.linked
                delegate: Rectangle {
                    required property var modelData
                    x: Number(modelData.start) * overlays.zoom
                    y: overlays.lane_top(modelData.lane)
                    width: Number(modelData.duration) * overlays.zoom
                    height: overlays.box_height
                    color: overlays.with_alpha(modelData.color, 0.9)
                    border.width: 1
                    border.color: "#FFFFFFFF"
                    radius: Theme.palette.clip_radius
                }
            }
        }
    }

    // Badges: a timecode just above the lane concerned.
    Loader {
        objectName: "group_move_badge"
        active: !!overlays.panel && overlays.panel.badge1_shown
        sourceComponent: TimelineBadge {
            text: overlays.timecode(TimelineInteraction.clip_drag_start + Number(overlays.group.delta))
            x: width * 0.5 + TimelineInteraction.clip_drag_dx
               + overlays.zoom * TimelineInteraction.clip_drag_start
            y: TimelineInteraction.clip_drag_dy + overlays.lane_top(TimelineInteraction.clip_drag_lane)
               - height - 4
        }
    }
    Loader {
        objectName: "trim_badge"
        active: !!overlays.panel && overlays.panel.badge2_shown
        sourceComponent: TimelineBadge {
            readonly property real new_duration: Number(overlays.trim.duration)
            readonly property real change: new_duration - TimelineInteraction.trim_duration
            readonly property real edge: TimelineInteraction.trim_from_start
                ? Number(overlays.trim.ghost_start) : Number(overlays.trim.ghost_start) + new_duration
            text: overlays.timecode(new_duration) + "  " + (change >= 0 ? "+" : "") + change
            x: edge * overlays.zoom - width * 0.5
            y: overlays.lane_top(TimelineInteraction.trim_lane) - height - 4
        }
    }
    Loader {
        objectName: "move_badge"
        active: !!overlays.panel && overlays.panel.badge3_shown
        sourceComponent: TimelineBadge {
            text: overlays.timecode(overlays.move.insert ? overlays.move.insert_tick : overlays.move.start)
            x: width * 0.5 + TimelineInteraction.clip_drag_dx
               + overlays.zoom * TimelineInteraction.clip_drag_start
            y: TimelineInteraction.clip_drag_dy + overlays.lane_top(TimelineInteraction.clip_drag_lane)
               - height - 4
        }
    }
    Loader {
        objectName: "drop_badge"
        active: !!overlays.panel && overlays.panel.badge4_shown
        sourceComponent: TimelineBadge {
            readonly property real tick: overlays.drop.insert ? Number(overlays.drop.insert_tick)
                                                              : Number(overlays.drop.start)
            text: overlays.timecode(tick)
            x: tick * overlays.zoom - width * 0.5
            y: overlays.lane_top(overlays.drop.lane) - height - 4
        }
    }
}
