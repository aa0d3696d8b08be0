/*
 * Records the edits that the clip inspector and effects state ask for, so that a test can compare
 * them by name and arguments. Construction goes straight through reset, which empties the log,
 * installs the query and geometry handlers and then sets a recording lambda on the edit handlers.
 * Each lambda only logs its call, so an edit recorded here leaves the clip data as it was.
 */
#include "properties_probe.hpp"

#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/base/records.hpp"

namespace vantrel_ui::testing {

InspectorProbe::InspectorProbe(UiGlobals* globals) : globals_(globals) { reset(); }

void InspectorProbe::reset() {
  clear();
  UiGlobals* g = globals_.data();
  // The QPointer turns null once the UiGlobals object is destroyed; reset then clears the log and
  // installs nothing.
  if (!g) return;
  // The program's own answers to the inspector's questions (the transform
  // at the playhead, the position that keeps a re-anchored clip in place).
  handlers::install_properties_query_handlers(*g);
  handlers::install_geometry_handlers(*g);
  ClipInspector* ci = g->clip_inspector();
  // This lambda and those below capture the bare this pointer, so the probe must exist for as long
  // as the handlers can be called.
  ci->fit_fill_handler.set(
      [this](const QString& id, bool fill, qint64 tick) { record("fit_fill", {id, fill, tick}); });
  ci->set_param_keyframe_handler.set([this](const QString& id, const QString& param, qint64 tick, double value,
                                            double second, kinds::KeyframeEasing easing) {
    // The easing is logged as a plain int, which a test can compare with a number.
    record("set_param_keyframe", {id, param, tick, value, second, static_cast<int>(easing)});
  });
  ci->remove_param_keyframe_handler.set([this](const QString& id, const QString& param, qint64 tick) {
    record("remove_param_keyframe", {id, param, tick});
  });
  ci->set_crop_handler.set([this](const QString& id, double l, double t, double r, double b, bool fh, bool fv) {
    record("set_crop", {id, l, t, r, b, fh, fv});
  });
  ci->set_speed_handler.set([this](const QString& id, int num, int den, bool reversed) {
    record("set_speed", {id, num, den, reversed});
  });
  ci->set_pitch_handler.set([this](const QString& id, bool keep) { record("set_pitch", {id, keep}); });
  ci->apply_speed_preset_handler.set(
      [this](const QString& id, const QString& preset) { record("apply_speed_preset", {id, preset}); });
  ci->set_speed_point_handler.set(
      [this](const QString& id, int index, double value) { record("set_speed_point", {id, index, value}); });
  // Preview and final size are logged under different names, so a test can tell them apart; only
  // the preview carries a tick.
  ci->preview_shape_size_handler.set([this](const QString& id, double w, double h, qint64 tick) {
    record("preview_shape_size", {id, w, h, tick});
  });
  ci->set_shape_size_handler.set(
      [this](const QString& id, double w, double h) { record("set_shape_size", {id, w, h}); });
  ci->clear_shape_preview_handler.set([this](qint64 tick) { record("clear_shape_preview", {tick}); });
  EffectsState* fx = g->effects_state();
  // Both the index and the effect's id are logged, so a test can check that they point at the same
  // effect.
  fx->remove_effect_handler.set(
      [this](const QString& id, int index, const QString& effect) { record("remove_effect", {id, index, effect}); });
  fx->set_effect_param_handler.set(
      [this](const QString& id, int index, const QString& effect, const QString& param, double value) {
        record("set_effect_param", {id, index, effect, param, value});
      });
}

}  // namespace vantrel_ui::testing
