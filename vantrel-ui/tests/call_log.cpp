/*
 * Stores calls by name for the readers below, which give zero or an empty list for an unrecorded
 * name.
 */
#include "call_log.hpp"

namespace vantrel_ui::testing {

// push_back wraps args in one QVariant, so count sees one call; append would splice the arguments
// in separately.
void CallLog::record(const QString& name, QVariantList args) { calls_[name].push_back(args); }

int CallLog::count(const QString& name) const { return static_cast<int>(calls_.value(name).size()); }

QVariantList CallLog::calls(const QString& name) const { return calls_.value(name); }

QVariantList CallLog::last(const QString& name) const {
  const QVariantList all = calls_.value(name);
  return all.isEmpty() ? QVariantList() : all.last().toList();
}

void CallLog::clear() { calls_.clear(); }

}  // namespace vantrel_ui::testing
