import QtQuick
import Vantrel

// The Transitions tab: a click on a tile adds that transition at the end of
// the selected clip.
CatalogueTab {
    objectName: "transitions_tab"
    catalogue: EffectsState.transitions
    hint_selected: "Click to add a transition at the selected clip's end"
    hint_unselected: "Select a clip to add a transition after it"
    swatch_top: "#c84a8f"
    swatch_bottom: "#8f3566"
    onChosen: (clip_id, entry_id) => EffectsState.add_transition(clip_id, entry_id)
}
