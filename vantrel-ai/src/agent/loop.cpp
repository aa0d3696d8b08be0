/*
 * Runs one user prompt through a model: messages go to the provider, the tool calls that come back
 * are applied to the host or, in a dry run, only validated, and each result is fed back until the
 * model answers without calling a tool. Outside a dry run the edits sit in one host group, so a
 * stop rolls them back together and a normal end commits them together. Provider errors are worded
 * twice, as a full text for detail and as a sentence for the user.
 */
#include "vantrel_ai/agent.hpp"

#include <algorithm>

namespace vantrel_ai::agent {

// Keeps the raw body or text, unlike sentence(); run_agent passes it on as the detail of a stop.
std::string ProviderError::to_string() const {
  switch (kind) {
    case Kind::Unreachable: return "could not reach the AI provider: " + text;
    case Kind::Http: return "the AI provider returned HTTP " + std::to_string(status) + ": " + body;
    case Kind::BadResponse: return "unexpected response from the AI provider: " + text;
    case Kind::Cancelled: return "cancelled";
    case Kind::BrokenOff: return "the answer of the AI provider broke off: " + text;
  }
  return {};
}

// The order of the tests decides the wording. A message in `said` wins over the fixed advice, so a
// 429 with one reads "refused the request (HTTP 429): ..." and only a 429 without one says to try
// again later.
std::string ProviderError::sentence() const {
  switch (kind) {
    case Kind::Unreachable: return "Could not reach the AI provider: " + text;
    case Kind::Http: {
      const std::string code = "(HTTP " + std::to_string(status) + ")";
      if (!said.empty() && status >= 500) return "The AI provider failed to answer " + code + ": " + said;
      if (!said.empty()) return "The AI provider refused the request " + code + ": " + said;
      if (status == 401 || status == 403) return "The AI provider did not accept the API key " + code;
      if (status == 404) return "The AI provider has no such address or model " + code + "; check them in Settings";
      if (status == 429) return "The AI provider is taking no more requests for now " + code + "; try again later";
      if (status >= 500) return "The AI provider failed to answer " + code + "; try again later";
      return "The AI provider refused the request " + code;
    }
    case Kind::BadResponse:
      if (!said.empty()) return "The AI provider reported an error: " + said;
      if (reported) return "The AI provider reported an error";
      return "The AI provider sent an answer that could not be read (the log has the details)";
    case Kind::Cancelled: return "cancelled";
    case Kind::BrokenOff:
      // For a broken-off answer, status 0 is worded as a timeout; any other status means an answer
      // that began and was cut.
      if (status == 0) return "The AI provider did not answer in time; try again later";
      return "The answer of the AI provider broke off before it was complete; try again";
  }
  return {};
}

// Steps, refusals and text fragments reach `step_sink` as they happen, so a run that stops later
// has already shown them.
AgentOutcome run_agent(Provider& provider, AgentHost& host, const EditorView& editor,
                       const std::vector<ChatMessage>& history, std::string_view user_text,
                       const AgentOptions& options, const std::atomic<bool>& cancel,
                       const std::function<void(AgentEvent)>& step_sink) {
  std::vector<ChatMessage> messages;
  messages.reserve(history.size() + 2);
  messages.push_back(ChatMessage{ChatMessage::System{system_message(host.snapshot(), editor)}});
  messages.insert(messages.end(), history.begin(), history.end());
  messages.push_back(ChatMessage{ChatMessage::User{std::string(user_text)}});
  // Counts the system message and the history. With 4 history messages it is 5, the index of this
  // prompt's user message.
  const std::size_t kept_before = 1 + history.size();

  std::vector<ToolSpec> tools = wire::tool_specs();
  tools.push_back(wire::describe_project_spec());

  AgentOutcome outcome;
  std::vector<std::string> describe_ids;
  std::uint64_t edits = 0;
  std::uint64_t turns = 0;
  if (!options.dry_run) host.begin_group();

  // Ends the run early. The reply and messages are cleared, but `outcome.steps` keeps the steps
  // gathered so far. `outcome` is moved out, so the caller must return at once.
  auto stop = [&](std::string reason, std::string detail = {}) {
    if (!options.dry_run) host.rollback_group();
    outcome.reply.clear();
    outcome.messages.clear();
    outcome.end = AgentEnd{AgentEnd::Kind::Stopped, std::move(reason), std::move(detail)};
    return std::move(outcome);
  };
  const TextSink forward_text_delta = [&](std::string_view fragment) {
    step_sink(AgentEvent{AgentEvent::TextDelta{std::string(fragment)}});
  };

  // The headers as the user sees them while reading the lines: the project
  // before this request's edits, which the model was given too. A track the
  // plan makes with a name of its own is named by it from then on.
  TrackTitles titles = host.shown_titles();
  if (titles.empty()) titles = host.track_titles();
  const auto refused_said = [&](const ToolCall& call, const WireCommand* command, std::string_view reason) {
    step_sink(AgentEvent{AgentEvent::Refused{refusal_text(call.name, command, reason)}});
  };

  std::string reply;
  while (turns < options.turn_cap) {
    auto turn = provider.stream_turn(messages, tools, cancel, forward_text_delta);
    if (!turn) {
      const auto& e = turn.error();
      if (e.kind == ProviderError::Kind::Cancelled) return stop("cancelled");
      return stop(e.sentence(), e.to_string());
    }
    TurnReply& r = turn.value();
    if (r.tool_calls.empty()) {
      if (r.finish == FinishReason::Length) return stop("the model ran out of tokens mid-answer");
      reply = std::move(r.content);
      break;
    }
    // The assistant message has to precede the tool results that carry its call ids. The calls are
    // copied because the loop below still reads them.
    messages.push_back(ChatMessage{ChatMessage::Assistant{r.content, r.tool_calls}});
    for (const ToolCall& call : r.tool_calls) {
      std::string result;
      if (call.name == "describe_project") {
        describe_ids.push_back(call.id);
        result = state_text(host.snapshot(), editor);
      } else {
        // Counted before parsing, so rejected calls use up the cap too. With a cap of 20, the 21st
        // edit call stops the run; describe_project calls are not counted.
        ++edits;
        if (edits > options.edit_cap)
          return stop("exceeded the " + std::to_string(options.edit_cap) + "-edit cap for one prompt");
        auto parsed = wire::parse_tool_call(call.name, call.arguments);
        if (!parsed) {
          result = "rejected: " + parsed.error();
          refused_said(call, nullptr, {});
        } else {
          // Stays empty in a dry run, which yields no change or aftermath, so the summary then
          // rests on the command alone.
          std::optional<vantrel_engine::TimelineChange> change;
          Aftermath aftermath;
          bool unchanged = false;
          std::optional<std::string> refused;
          if (options.dry_run) {
            auto d = host.dry_run(parsed.value());
            if (!d) refused = d.error();
          } else {
            auto a = host.apply(parsed.value());
            if (!a) {
              refused = a.error();
            } else {
              change = a->change;
              aftermath = std::move(a->aftermath);
              unchanged = a->unchanged;
            }
          }
          // Each track as the user sees its header now, and as it will read
          // once the plan is in where that differs (a nameless track's kind
          // and place change as the plan adds or removes tracks).
          TrackTitles line_titles = titles;
          // If the user sees "Video 2" and the host now says "Video 3", the line reads "Video 2
          // (Video 3 once applied)". A track absent from `titles` is led by its number. The copy
          // keeps these additions from piling up over later calls.
          if (!refused) {
            for (const auto& [track, header] : host.track_titles()) {
              const auto seen = line_titles.find(track);
              if (seen == line_titles.end()) {
                line_titles.emplace(track, std::to_string(track) + " (" + header + " once applied)");
              } else if (seen->second != header) {
                seen->second += " (" + header + " once applied)";
              }
            }
          }
          // A refusal does not end the run: the model gets the reason as its tool result and can
          // try again, while the user gets the host's own wording where there is one.
          if (refused) {
            result = "rejected: " + *refused;
            const std::string said = host.last_refusal_said();
            refused_said(call, &parsed.value(), said.empty() ? *refused : said);
          } else {
            PlanStep step{std::move(parsed).value(), {}};
            step.summary = summarize_applied(step.command, change, line_titles, aftermath);
            const auto* add = std::get_if<wire::AddTrack>(&step.command.value);
            if (add && change && change->is<vantrel_engine::TimelineChange::CreatedTrack>() &&
                add->name.find_first_not_of(" \t") != std::string::npos) {
              // Done after the summary, so only later lines use the bare name. Without it they
              // would read like "7 (Music once applied)". Names of only blanks are left out.
              titles.insert_or_assign(change->as<vantrel_engine::TimelineChange::CreatedTrack>().track.value, add->name);
            }
            if (unchanged) {
              // Said as what it is: the project already held what was asked.
              step.summary = "Nothing changed: the project already was as asked (" + step.summary + ").";
              // Shown and reported to the model, but not added to `outcome.steps`, since it
              // altered nothing.
              step_sink(AgentEvent{AgentEvent::Step{step}});
              result = "ok: " + step.summary;
            } else {
              step_sink(AgentEvent{AgentEvent::Step{step}});
              result = (options.dry_run ? "validated (dry run, not yet applied): " : "ok: ") + step.summary;
              // Comes last because the move empties `step`, which the event and the result text
              // still read.
              outcome.steps.push_back(std::move(step));
            }
          }
        }
      }
      messages.push_back(ChatMessage{ChatMessage::Tool{call.id, std::move(result)}});
    }
    ++turns;
    // With a cap of 3, a third turn that still calls tools stops the run after its calls were
    // carried out; the final answer must come by turn 3.
    if (turns == options.turn_cap)
      return stop("exceeded the " + std::to_string(options.turn_cap) + "-turn cap for one prompt");
  }

  // Drops the system message and the old history, so the outcome holds just what this prompt
  // added, starting with the user message.
  messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(kept_before));
  for (auto& m : messages) {
    if (auto* t = std::get_if<ChatMessage::Tool>(&m.value)) {
      // A project description is replaced by a placeholder in the returned messages; the model saw
      // the full text during the run.
      if (std::find(describe_ids.begin(), describe_ids.end(), t->tool_call_id) != describe_ids.end())
        t->content = std::string(kDescribeProjectPlaceholder);
    }
  }
  if (!reply.empty()) messages.push_back(ChatMessage{ChatMessage::Assistant{reply, {}}});
  if (!options.dry_run) host.commit_group();
  outcome.end = AgentEnd{options.dry_run ? AgentEnd::Kind::Validated : AgentEnd::Kind::Committed, {}};
  outcome.reply = std::move(reply);
  outcome.messages = std::move(messages);
  return outcome;
}

}  // namespace vantrel_ai::agent
