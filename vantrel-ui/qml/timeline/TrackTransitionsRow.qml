import QtQuick
import Vantrel

// One track's transitions, laid over its lane: one block per transition whose
// left clip is on this track, centred on the cut.
//
// The blocks are drawn by one layer (a timeline holds hundreds). The pointer
// turns the block it comes over into a transition item, whose strip, button
// and cursors work as on any; a press that arrives without a hover first is
// handed to the item made for it.
Item {
    id: layer
    required property var model
    required property int index
    property var panel
    // The transition (by its left clip) that has its item.
    property string hovered_transition: ""
    readonly property var text_style: Theme.palette.text_label

    x: 0
    y: (index + 1) * panel.row_pitch
    width: panel.lanes_content_width
    height: Theme.palette.track_height - 5

    TransitionLayer {
        id: painted_transitions
        objectName: "painted_transitions"
        anchors.fill: parent
        transitions: layer.model.transitions
        // A duration its item sent is drawn until the track's records hold it.
        held_durations: {
            AppState.sent_count
            Session.revision
            const kept = AppState.sent_of("transition")
            const out = {}
            for (const id in kept) if (kept[id].duration !== undefined) out[id] = kept[id].duration
            return out
        }
        zoom: TimelineState.zoom
        scroll_x: TimelineInteraction.scroll_x
        view_width: TimelineInteraction.lanes_width
        whole: layer.hovered_transition
        radius: Theme.palette.radius_small
        text_color: Theme.palette.text_primary
        // As a themed label draws it.
        font: Qt.font({ family: Theme.palette.font_family !== "" ? Theme.palette.font_family
                                                                  : Qt.application.font.family,
                        pixelSize: layer.text_style ? layer.text_style.size : 13,
                        weight: layer.text_style ? layer.text_style.weight : Font.Normal })
    }

    // The pointer over the row, transition items included.
    HoverHandler {
        id: hover
        enabled: painted_transitions.painted_count > 0 || layer.hovered_transition !== ""
        onPointChanged: layer.follow_pointer()
        onHoveredChanged: layer.follow_pointer()
    }
    function item_of(id) {
        for (let i = 0; i < transition_items.count; ++i) {
            const item = transition_items.itemAt(i)
            if (item && item.clip_id === id) return item
        }
        return null
    }
    // While a gesture lasts its item stays, wherever the pointer goes.
    function busy() {
        if (painted_zone.held) return true
        const item = item_of(hovered_transition)
        return !!item && item.dragging
    }
    function follow_pointer() {
        if (busy()) return
        if (!hover.hovered) {
            hovered_transition = ""
            return
        }
        const p = hover.point.position
        const item = item_of(hovered_transition)
        // The item made for the pointer stays while the pointer is over it
        // (it is no longer drawn, so the layer does not find it).
        const kept = item && p.x >= item.x && p.x < item.x + item.width && p.y >= item.y
            && p.y < item.y + item.height
        hovered_transition = painted_transitions.at(p.x, p.y) || (kept ? hovered_transition : "")
    }

    // Under the transition items: it takes presses only on drawn blocks and
    // lets the others through to the lane.
    MouseArea {
        id: painted_zone
        objectName: "painted_transition_zone"
        anchors.fill: parent
        enabled: painted_transitions.painted_count > 0 || held
        acceptedButtons: Qt.AllButtons
        preventStealing: true
        property bool held: false
        // The item a press was handed to, and how: 1 the duration strip, 2
        // the remove button, 3 the block (which takes the press and does
        // nothing, as the item's own block does).
        property var target: null
        property int mode: 0
        function finish() {
            target = null
            mode = 0
            held = false
        }
        onPressed: (mouse) => {
            finish()
            const id = painted_transitions.at(mouse.x, mouse.y)
            if (id === "") {
                mouse.accepted = false
                return
            }
            held = true
            layer.hovered_transition = id
            const item = layer.item_of(id)
            target = item
            if (!item || mouse.button !== Qt.LeftButton) {
                mode = 3
                return
            }
            const local = mapToItem(item, mouse.x, mouse.y)
            if (item.on_remove_button(local.x, local.y)) {
                mode = 2
            } else if (item.on_strip(local.x)) {
                mode = 1
                item.begin_duration_drag(painted_zone, mouse)
            } else {
                mode = 3
            }
        }
        onPositionChanged: (mouse) => {
            if (target && mode === 1) target.duration_moved(painted_zone, mouse)
        }
        onReleased: (mouse) => {
            const item = target, how = mode
            finish()
            if (item && how === 1) {
                item.finish_drag(true)
            } else if (item && how === 2) {
                const local = mapToItem(item, mouse.x, mouse.y)
                if (item.on_remove_button(local.x, local.y)) EffectsState.remove_transition(item.clip_id)
            }
            // The item made for the press goes unless the pointer is on it.
            layer.follow_pointer()
        }
        onCanceled: {
            const item = target, how = mode
            finish()
            if (item && how === 1) item.finish_drag(false)
            layer.follow_pointer()
        }
    }

    Repeater {
        id: transition_items
        objectName: "transition_items"
        model: painted_transitions.items
        delegate: TransitionItem {
            required property var modelData
            label: modelData.label
            clip_id: modelData.clip_id
            at_tick: modelData.at_tick
            duration: modelData.duration
            visible: !layer.panel || (x + width >= layer.panel.cull_left && x <= layer.panel.cull_right)
        }
    }
}
