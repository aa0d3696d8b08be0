#pragma once
// The editing agent: one typed request of the user carried through model turns
// and tool calls against a project host, inside one undo group; the view of the
// project the model reads; the one-line summaries of accepted edits.

#include "vantrel_ai/command.hpp"
#include "vantrel_engine/action.hpp"
#include "vantrel_models/project.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrel_ai::agent {

using wire::ToolSpec;
using wire::WireCommand;

struct ToolCall {
  std::string id;
  std::string name;
  nlohmann::json arguments;  // parsed; ordered by key
  bool operator==(const ToolCall&) const = default;
};

struct ChatMessage {
  struct System { std::string text; bool operator==(const System&) const = default; };
  struct User { std::string text; bool operator==(const User&) const = default; };
  struct Assistant {
    std::string content;
    std::vector<ToolCall> tool_calls;
    bool operator==(const Assistant&) const = default;
  };
  struct Tool {
    std::string tool_call_id;
    std::string content;
    bool operator==(const Tool&) const = default;
  };
  std::variant<System, User, Assistant, Tool> value;
  bool operator==(const ChatMessage&) const = default;
};

enum class FinishReason : std::uint8_t { Stop, ToolCalls, Length, Other };

struct TurnReply {
  std::string content;
  std::vector<ToolCall> tool_calls;
  FinishReason finish = FinishReason::Other;
};

// The error of a chat provider. The user reads `sentence` as a stop reason;
// the display text (`to_string`, with the provider's raw body or the
// parser's words) goes to the log.
struct ProviderError {
  // `BrokenOff`: the provider was reached, and its answer stopped before it
  // was whole (the connection was cut, or nothing came for too long).
  enum class Kind : std::uint8_t { Unreachable, Http, BadResponse, Cancelled, BrokenOff };
  Kind kind = Kind::Unreachable;
  std::string text;          // Unreachable, BadResponse, BrokenOff
  std::uint16_t status = 0;  // Http; BrokenOff: the answer's, 0 when none began
  std::string body;          // Http
  // The provider's own message, where it gave one: the `error.message` of a
  // JSON error body, or the message of an error reported in the stream.
  std::string said{};
  // BadResponse: the provider itself reported an error in the stream, with
  // or without a message.
  bool reported = false;

  static ProviderError unreachable(std::string t) { return {Kind::Unreachable, std::move(t), 0, {}}; }
  static ProviderError http(std::uint16_t s, std::string b, std::string said = {}) {
    return {Kind::Http, {}, s, std::move(b), std::move(said)};
  }
  static ProviderError bad_response(std::string t, std::string said = {}) {
    return {Kind::BadResponse, std::move(t), 0, {}, std::move(said)};
  }
  // An error event inside a stream that began as a success.
  static ProviderError stream_error(std::string t, std::string said) {
    return {Kind::BadResponse, std::move(t), 0, {}, std::move(said), true};
  }
  static ProviderError cancelled() { return {Kind::Cancelled, {}, 0, {}}; }
  static ProviderError broken_off(std::string t, std::uint16_t s) { return {Kind::BrokenOff, std::move(t), s, {}}; }
  std::string to_string() const;
  // What happened, in one sentence without a closing full stop: "The AI
  // provider refused the request (HTTP 401): Invalid API key"; an answer it
  // could not read is said as such, without the parser's words.
  std::string sentence() const;
};

using TextSink = std::function<void(std::string_view)>;

class Provider {
 public:
  virtual ~Provider() = default;
  virtual vantrel_common::Result<TurnReply, ProviderError> stream_turn(
      const std::vector<ChatMessage>& messages, const std::vector<ToolSpec>& tools,
      const std::atomic<bool>& cancel, const TextSink& on_text) = 0;
};

// ---------------------------------------------------------------- views

// The user's selection and playhead when the request was sent.
struct EditorView {
  std::optional<double> in_point_seconds;
  std::optional<double> out_point_seconds;
  std::vector<std::uint64_t> selected_clips;
  double playhead_seconds = 0.0;
  nlohmann::json to_json() const;
  bool operator==(const EditorView&) const = default;
};

// The seconds-based view of a project given to the model.
struct ProjectView {
  nlohmann::json value;  // the view's JSON object, members ordered by key
  static ProjectView capture(const vantrel_models::Project& project);
  const nlohmann::json& to_json() const { return value; }
};

// The compact text of {"editor": ..., "project": ...}.
std::string state_text(const ProjectView& project, const EditorView& editor);
// The system prompt followed by the state text.
std::string system_message(const ProjectView& project, const EditorView& editor);

// ---------------------------------------------------------------- summaries

// The name each track's header shows (Timeline::track_title), by track id;
// a track missing from it is named by its number.
using TrackTitles = std::map<std::uint64_t, std::string>;

// What the engine did to the project beyond what a command names, which its
// line says: where the magnet put a clip the command placed onto the main
// track (asked elsewhere), the tracks the edit left empty and took away, the
// transitions it shortened or took away, and the other clips it moved, made,
// gave another length or took away.
struct Aftermath {
  // Where the clip the command placed, trimmed or moved lies after the edit,
  // when that is not where the command asked for it: its start and end in
  // seconds, and why (the magnet took it in at a cut of the main track, or
  // closed the gap the edit left there).
  struct Place {
    double start = 0.0;
    double end = 0.0;
    enum class Why : std::uint8_t { AtACut, GapClosed, Other };
    Why why = Why::Other;
    bool operator==(const Place&) const = default;
  };
  std::optional<Place> placed;
  // The clip the command names was cut to keep its sound in step with its
  // picture (said as a partner's cut is).
  bool own_cut = false;
  std::vector<std::uint64_t> tracks_removed;
  // A track the command removed: the clips it held, which went with it.
  std::vector<std::uint64_t> track_clips;
  // A nameless track the command made: the name its header shows once the
  // plan is in the project (its kind and place, "V1"), which a header of
  // another track may show until then.
  std::string made_track_header;
  // An effect the command added: its index on the clip's chain, by which
  // the effect tools address it.
  std::optional<std::uint64_t> effect_index;
  struct Transition {
    std::uint64_t after_clip = 0;             // its left clip, as the model knew it
    std::optional<double> shortened_seconds;  // none: taken away (unless it follows another clip now)
    // The clip it now follows, when a split handed it on to the part that
    // meets its cut (shortened too when that part is shorter than it was).
    std::optional<std::uint64_t> now_after;
    bool operator==(const Transition&) const = default;
  };
  std::vector<Transition> transitions;
  // Clips besides the one the command names that the edit moved (a link
  // partner taken along, a clip a ripple or the magnet pushed), by how far
  // in seconds, each group's ids in ascending order; that it gave another
  // length (a partner trimmed or retimed with it); that it made (the right
  // part of a partner split with it); that it took away (a partner deleted
  // with it).
  struct Moved {
    std::vector<std::uint64_t> clips;
    double by_seconds = 0.0;
    bool operator==(const Moved&) const = default;
  };
  std::vector<Moved> moved;
  struct Resized {
    std::uint64_t clip = 0;
    double seconds = 0.0;
    // The edit cut it to keep its sound in step with its picture: where it
    // would run onto the clip beside it (a retime, a ripple), to a ramped
    // picture's span, or to the whole ticks of a retimed lead.
    bool cut = false;
    bool operator==(const Resized&) const = default;
  };
  std::vector<Resized> resized;
  std::vector<std::uint64_t> made;
  std::vector<std::uint64_t> removed;
  // Tracks the edit made besides the one its change names (a lane of its
  // own kind that a partner was taken to), each with the name its header
  // shows once the plan is in the project.
  struct MadeTrack {
    std::uint64_t track = 0;
    std::string header;
    bool operator==(const MadeTrack&) const = default;
  };
  std::vector<MadeTrack> tracks_made;
  // Clips besides the one the command names that the edit put on another
  // track, by the track they went to, each group's ids in ascending order.
  struct Relaid {
    std::vector<std::uint64_t> clips;
    std::uint64_t track = 0;
    bool operator==(const Relaid&) const = default;
  };
  std::vector<Relaid> relaid;
  // The edit left the main track (another one now, or what is left of it)
  // with a gap while the magnet was on: the magnet goes off, as the
  // window's button shows.
  bool magnet_off = false;
  bool operator==(const Aftermath&) const = default;
};

// An accepted command: what it changed, and what came of it besides.
struct Applied {
  vantrel_engine::TimelineChange change;
  Aftermath aftermath;
  // The command asked for what the project already held (a clip's own
  // speed): nothing changed, and the plan gains no step.
  bool unchanged = false;
};

// What the user and the model read of an accepted edit. Tracks are named as
// the user sees their headers while reading the line, from `tracks`: the
// project as it was when the request began, before any edit of the plan (a
// header's kind and place can change as the plan adds or removes tracks);
// a track the plan made by its own name, or by its id.
std::string summarize_applied(const WireCommand& command, const std::optional<vantrel_engine::TimelineChange>& change,
                              const TrackTitles& tracks, const Aftermath& aftermath = {});

// ---------------------------------------------------------------- the loop

class AgentHost {
 public:
  virtual ~AgentHost() = default;
  virtual ProjectView snapshot() = 0;
  // The name each track's header shows, by id.
  virtual TrackTitles track_titles() = 0;
  virtual vantrel_common::Result<Applied, std::string> apply(const WireCommand& command) = 0;
  virtual vantrel_common::Result<void, std::string> dry_run(const WireCommand& command) = 0;
  // The names the user sees on the track headers while the request runs:
  // the project before the request's edits. By default those `track_titles`
  // gives at the start.
  virtual TrackTitles shown_titles() { return {}; }
  // Why the last `apply` or `dry_run` was refused, in the user's words
  // (without the opening that names the edit); empty: the refusal's text
  // says it as it stands.
  virtual std::string last_refusal_said() { return {}; }
  virtual void begin_group() = 0;
  virtual void commit_group() = 0;
  virtual void rollback_group() = 0;
};

struct AgentOptions {
  std::uint64_t edit_cap = 32;
  std::uint64_t turn_cap = 16;
  bool dry_run = false;
};

struct PlanStep {
  WireCommand command;
  std::string summary;
};

struct AgentEvent {
  struct Step { PlanStep step; };
  struct TextDelta { std::string text; };
  // A call the program refused, as the user reads it: "Couldn't trim the
  // clip: track V1 is locked".
  struct Refused { std::string text; };
  std::variant<Step, TextDelta, Refused> value;
};

// A refused call in the words the window uses for its own refusals: the
// edit it was ("Couldn't add the clip"), then `reason`. `command` is the
// parsed call, none when it could not be read.
std::string refusal_text(std::string_view tool, const WireCommand* command, std::string_view reason);

struct AgentEnd {
  enum class Kind : std::uint8_t { Committed, Validated, Stopped };
  Kind kind = Kind::Committed;
  std::string reason;  // Stopped only
  // For the log, with a provider's error: its display text (the raw body,
  // the parser's words), which `reason` leaves out.
  std::string detail{};
};

struct AgentOutcome {
  std::string reply;
  std::vector<PlanStep> steps;
  std::vector<ChatMessage> messages;
  AgentEnd end;
};

inline constexpr std::string_view kDescribeProjectPlaceholder =
    "(project state omitted \xE2\x80\x94 see the current state in the system message)";

AgentOutcome run_agent(Provider& provider, AgentHost& host, const EditorView& editor,
                       const std::vector<ChatMessage>& history, std::string_view user_text,
                       const AgentOptions& options, const std::atomic<bool>& cancel,
                       const std::function<void(AgentEvent)>& step_sink);

}  // namespace vantrel_ai::agent
