// The assistant panel's callbacks: prompts with the editor's context, plans
// applied, discarded or undone, the running prompt stopped, the conversation
// reset with what the panel shows of it.

#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include <QPointer>
#include <QVariantList>

#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/handler_rules/session_io.hpp"

namespace vantrel_ui::handlers {

namespace ai = vantrel_ai::worker;

namespace {

std::vector<std::string> id_texts(const QVariant& value) {
  std::vector<std::string> out;
  QVariantList list;
  if (auto* model = qobject_cast<RowModel*>(value.value<QObject*>())) {
    list = model->to_list();
  } else {
    list = value.toList();
  }
  for (const QVariant& v : list) out.push_back(v.toString().toStdString());
  return out;
}

}  // namespace

void install_assistant_handlers(UiGlobals& globals, AssistantWiring wiring) {
  auto shared = std::make_shared<AssistantWiring>(std::move(wiring));
  AssistantState* state = globals.assistant_state();
  QPointer<UiGlobals> weak(&globals);

  state->send_prompt_handler.set([weak, shared](const QString& text) {
    UiGlobals* g = weak.data();
    if (!g) return;
    TimelineState* t = g->timeline_state();
    const QVariantMap timeline = g->session()->project().value("timeline").toMap();
    ai::AgentRequest::Prompt prompt;
    prompt.text = text.toStdString();
    prompt.dry_run = g->assistant_state()->preview_before_applying();
    prompt.editor = handler_rules::editor_view(id_texts(t->property("selected_clips")), t->playhead(), t->in_point(),
                                        t->out_point(), timeline.value("rate_num").toInt(),
                                        timeline.value("rate_den").toInt());
    prompt.session = g->session()->shown_session();
    (void)shared->requests.send(ai::AgentRequest{std::move(prompt)});
  });

  state->stop_prompt_handler.set([shared] {
    if (shared->stop) shared->stop->store(true);
  });
  state->apply_plan_handler.set([shared] { (void)shared->requests.send(ai::AgentRequest{ai::AgentRequest::ApplyPlan{}}); });
  state->discard_plan_handler.set(
      [shared] { (void)shared->requests.send(ai::AgentRequest{ai::AgentRequest::DiscardPlan{}}); });
  // Not the editor's plain undo: the worker steps back the plan's own group
  // and refuses, with a message in the conversation, once later edits exist.
  state->undo_plan_handler.set([shared] { (void)shared->requests.send(ai::AgentRequest{ai::AgentRequest::UndoPlan{}}); });
  // Another project in the window: the conversation was about the one it
  // replaced, and what the panel shows of it (its rows, a plan waiting on its
  // card, the applied entry) goes with it.
  state->reset_conversation_handler.set([weak, shared] {
    if (shared->stop) shared->stop->store(true);
    (void)shared->requests.send(ai::AgentRequest{ai::AgentRequest::DiscardPlan{}});
    (void)shared->requests.send(ai::AgentRequest{ai::AgentRequest::ClearConversation{}});
    UiGlobals* g = weak.data();
    if (!g) return;
    AssistantState* a = g->assistant_state();
    a->messages()->sync({});
    a->set_plan_pending(false);
    a->set_plan_actions({});
    a->set_plan_applied(false);
  });
}

}  // namespace vantrel_ui::handlers
