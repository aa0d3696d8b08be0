#pragma once
// The assistant panel: the conversation, the pending plan and the prompt.

#include "vantrel_ui/globals/base.hpp"

namespace vantrel_ui {

class AssistantState : public GlobalBase {
  Q_OBJECT
  VANTREL_GLOBAL(AssistantState)
  VANTREL_PROPERTY(QString, prompt_text)
  VANTREL_PROPERTY(bool, provider_configured, true)
  VANTREL_PROPERTY(bool, preview_before_applying, true)
  VANTREL_PROPERTY(QVariantList, plan_actions)
  VANTREL_PROPERTY(bool, plan_pending, false)
  VANTREL_PROPERTY(bool, busy, false)
  VANTREL_PROPERTY(bool, plan_applied, false)
  // The session's answer, with each version: the last applied plan is still
  // in the undo history (not undone another way, its project still open).
  VANTREL_PROPERTY(bool, plan_undoable, false)
  VANTREL_PROPERTY(QString, config_path)
  Q_PROPERTY(vantrel_ui::RowModel* messages READ messages CONSTANT)
  VANTREL_CALLBACK(void, apply_plan, (), ())
  VANTREL_CALLBACK(void, stop_prompt, (), ())
  VANTREL_CALLBACK(void, discard_plan, (), ())
  VANTREL_CALLBACK(void, send_prompt, (const QString& text), (text))
  VANTREL_CALLBACK(void, reset_conversation, (), ())
  // The "Undo" of the newest applied entry: that plan's undo step only.
  VANTREL_CALLBACK(void, undo_plan, (), ())
 public:
  RowModel* messages() const { return messages_; }
  WeakHandle<AssistantState> as_weak();

 private:
  RowModel* messages_;
};

}  // namespace vantrel_ui
