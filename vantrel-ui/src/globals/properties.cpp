/*
 * Backs the property panels: effect edits are checked and passed to handlers, while number entry,
 * formatting and stepping go through the shared numbers module. The clip inspector's methods are
 * const and work from their arguments alone.
 */
#include "vantrel_ui/globals/properties.hpp"

#include "counters.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_ui/numbers/numbers.hpp"
#include "vantrel_models/param.hpp"

namespace vantrel_ui {
using namespace detail;

EffectsState::EffectsState(UiGlobals* g)
    : GlobalBase(g), effects_(new RowModel(this)), transitions_(new RowModel(this)) {}

void EffectsState::remove_effect(const QString& clip_id, int index, const QString& effect_id) {
  // Stops before the handler runs, so a negative index changes nothing and leaves only a log
  // entry.
  if (index < 0) {
    VLOG_ERROR("vantrel_ui", "remove-effect ignored: negative effect index", {"index", index});
    return;
  }
  remove_effect_handler.invoke(clip_id, index, effect_id);
}

void EffectsState::set_effect_param(const QString& clip_id, int index, const QString& effect_id,
                                    const QString& param_id, double value) {
  if (index < 0) {
    VLOG_ERROR("vantrel_ui", "set-effect-param ignored: negative effect index", {"index", index});
    return;
  }
  set_effect_param_handler.invoke(clip_id, index, effect_id, param_id, value);
}

ClipInspector::ClipInspector(UiGlobals* g) : GlobalBase(g) {}

// Text that yields no number returns an invalid QVariant, which a script sees as undefined.
// Callers must test for that rather than for 0, which can be a real result.
QVariant ClipInspector::parse_number(const QString& text, double lo, double hi) const {
  const auto value = numbers::parse_clamped(text.toStdString(), lo, hi);
  return value ? QVariant(*value) : QVariant();
}

QString ClipInspector::format_number(double value, int decimals) const {
  return QString::fromStdString(numbers::format_stored(value, decimals));
}
QVariantList ClipInspector::crop_edges(double x, double y, double w, double h) const {
  // The rectangle is stored in floats, so edges come back with float precision: an x of 0.1 is no
  // longer exactly the double 0.1. The list keeps the order that edges() gives.
  const vantrel_models::CropRect crop{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                                      static_cast<float>(h)};
  QVariantList out;
  for (double edge : crop.edges()) out.push_back(edge);
  return out;
}

double ClipInspector::stepped(double value, double steps, double step, int decimals) const {
  return numbers::stepped(value, steps, step, decimals);
}

KeyframeActions::KeyframeActions(UiGlobals* g) : GlobalBase(g) {}

}  // namespace vantrel_ui
