import QtQuick
import Vantrel

// One applied effect: its name, a "Remove" button and one slider per
// parameter. Every command names the effect by its index and its id as shown
// here, so the program refuses it when the effect has moved or gone.
Item {
    id: effect_row
    property var row: ({})
    property int index: 0
    property string clip_id
    // The list the row is in: it sends the removal and keeps what it sent.
    property Item effects_list: null
    readonly property string effect_id: row && row.effect_id !== undefined ? String(row.effect_id) : ""
    readonly property var params: row && row.params ? row.params : []

    // 26 for the name line, 28 per parameter, a spacing between each.
    implicitHeight: 26 + params.length * (28 + Theme.palette.spacing_small)
    height: implicitHeight

    function remove() { effects_list.remove(index, effect_id) }
    // The rows are made again when the clip's chain changes length: a value
    // typed in one goes out before it goes, to the effect it was typed for.
    Component.onDestruction: AppState.commit_typed_values()

    Column {
        id: column
        width: effect_row.width
        spacing: Theme.palette.spacing_small

        Item {
            width: effect_row.width
            height: 26
            Label {
                objectName: "effect_name"
                width: Math.max(0, parent.width - remove_chip.width - Theme.palette.spacing_small)
                height: 26
                text: effect_row.row && effect_row.row.label !== undefined ? String(effect_row.row.label) : ""
                text_style: Theme.palette.text_label
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
            ChipAction {
                id: remove_chip
                objectName: "remove_effect"
                x: parent.width - width
                text: "Remove"
                onClicked: effect_row.remove()
            }
        }
        Repeater {
            model: effect_row.params.length
            EffectParamRow {
                required property int index
                width: effect_row.width
                row: effect_row.params[index] || ({})
                clip_id: effect_row.clip_id
                effect_index: effect_row.index
                effect_id: effect_row.effect_id
                effects_list: effect_row.effects_list
            }
        }
    }
}
