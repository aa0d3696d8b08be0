import QtQuick
import Vantrel

// The Effects tab: a click on a tile adds that effect to the selected clip.
CatalogueTab {
    objectName: "effects_tab"
    catalogue: EffectsState.effects
    hint_selected: "Click an effect to add it to the selected clip"
    hint_unselected: "Select a clip to add an effect"
    swatch_top: "#6c4ac8"
    swatch_bottom: "#4d358f"
    onChosen: (clip_id, entry_id) => EffectsState.add_effect(clip_id, entry_id)
}
