#pragma once
// The editor commands: the messages the UI side (UI thread, native-dialog
// threads) and the assistant's worker send to the preview worker.
//
// Threads: a command is built on any thread and moved into the preview
// worker's channel; from then on only the preview worker thread touches it.
// The round-trip commands (SnapshotProject, ApplyAgentPlan, UndoAgentPlan,
// LendAgentIds) carry the sending side of a capacity-1 reply channel on which
// the worker answers once.
//
// Every command the window makes carries the editor session it was made in
// (the project the window showed then): the worker refuses it once another
// project has replaced that one, so nothing meant for one project reaches the
// next (see `admit` in src/preview_worker/dispatch.hpp).
//
// Ids travel as decimal text exactly as the UI holds them; the worker parses
// them with parse_id (an optional leading '+', digits only, within unsigned
// 64 bits). Ticks are timeline ticks, read at the project's current frame rate
// when the command is handled. An in or out point of -1 means none.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vantrel_ai/validate.hpp"
#include "vantrel_ai/worker.hpp"
#include "vantrel_common/channel.hpp"
#include "vantrel_common/result.hpp"
#include "vantrel_models/generator.hpp"
#include "vantrel_models/ids.hpp"
#include "vantrel_models/param.hpp"
#include "vantrel_models/project.hpp"
#include "vantrel_ui/autosave/outcome.hpp"

namespace vantrel_ui::preview_worker {

namespace vm = vantrel_models;

// The flat transform the canvas gizmo and the inspector send: position (x, y),
// anchor point (x, y), scale, rotation, opacity.
struct ClipTransform {
  float position_x = 0.0f;
  float position_y = 0.0f;
  float anchor_x = 0.5f;
  float anchor_y = 0.5f;
  float scale = 1.0f;
  float rotation = 0.0f;
  float opacity = 1.0f;

  vm::TransformSample to_sample() const;
  // All seven values are finite numbers.
  bool finite() const;
  bool operator==(const ClipTransform&) const = default;
};

// Where a clip lay on the timeline as the window showed it: its track, its
// span and how far its edges could move (the head and tail room of its row),
// each as the window's rows hold them.
struct ShownPlacement {
  std::string clip_id, track_id;
  std::int64_t start = 0, duration = 0, head_room = 0, tail_room = 0;
  bool operator==(const ShownPlacement&) const = default;
};

// One step of an approved assistant plan: what it created in the sandbox and
// the accepted tool call with sandbox ids.
using ReplayStep = vantrel_ai::validate::AppliedCommand;
// Applied, or failed with the text the assistant shows.
using ReplayResult = vantrel_common::Result<void, std::string>;
// A plan applied: true when it changed the project (one undo step), false
// when the project already was as the plan makes it; or why it failed.
using PlanReplayResult = vantrel_common::Result<bool, std::string>;

// The decimal id rule of every command: "+42" and "042" are 42; "-1", " 1",
// "", "+" and anything beyond 2^64-1 are not ids.
std::optional<std::uint64_t> parse_id_value(std::string_view text);
template <class Id>
std::optional<Id> parse_id(std::string_view text) {
  if (auto v = parse_id_value(text)) return Id{*v};
  return std::nullopt;
}

// Track flag codes of SetTrackFlag.
enum class TrackFlag : std::uint8_t { Enabled = 0, Muted = 1, Locked = 2, DuckSource = 3 };

struct WorkerCommand {
  struct RequestFrame { std::int64_t tick = 0; };                                              // 0
  struct Import { std::filesystem::path path; };                                               // 1
  struct DropMedia {                                                                           // 2
    std::string media_id, track_id;
    std::int64_t start_tick = 0, lane_pos = 0;
    bool insert = false;
  };
  struct DropGenerator {                                                                       // 3
    vm::Generator content;
    std::string track_id;
    std::int64_t start_tick = 0, duration_ticks = 0, lane_pos = 0;
  };
  struct MoveClip {                                                                            // 4
    std::string clip_id, to_track{};
    std::int64_t lane_pos = 0, start_tick = 0;
    bool insert = false;
  };
  struct GroupMove { std::string clip_id, to_track; std::int64_t start_tick = 0; };
  struct MoveClipGroup { std::vector<GroupMove> moves; };                                      // 5
  struct TrimClip { std::string clip_id; std::int64_t start_tick = 0, duration_ticks = 0; };   // 6
  struct DeleteClips { std::vector<std::string> clip_ids; };                                   // 7
  struct SetGenerator { std::string clip_id; vm::Generator content; };                         // 8
  struct SetShapeSize { std::string clip_id; float width = 0, height = 0; };                   // 9
  struct PreviewShapeSize { std::string clip_id; float width = 0, height = 0; std::int64_t tick = 0; };  // 10
  struct SetClipSpeed { std::string clip_id; std::int32_t num = 1, den = 1; bool reversed = false; };    // 11
  struct SetClipPitch { std::string clip_id; bool preserve = true; };                          // 12
  struct SetDenoise { std::string clip_id; bool denoise = false; };                            // 13
  struct SetSpeedCurve { std::string clip_id; std::optional<std::vector<vm::Keyframe<float>>> points; };  // 14
  struct SetSpeedCurvePoint { std::string clip_id; std::uint64_t index = 0; float value = 1; };          // 15
  struct SetClipAudio {                                                                        // 16
    std::string clip_id;
    std::optional<float> volume;
    float fade_in_s = 0, fade_out_s = 0;
  };
  struct DuckUnderVoice { std::string clip_id; };                                              // 17
  struct DetectBeats { std::string clip_id; };                                                 // 18
  struct ClearBeats { std::string clip_id; };                                                  // 19
  struct SetClipCrop {                                                                         // 20
    std::string clip_id;
    float x = 0, y = 0, w = 1, h = 1;
    bool flip_h = false, flip_v = false;
  };
  struct AddEffect { std::string clip_id, effect_id; };                                        // 21
  // `effect_id` (when given) must still be the effect at `index`: a row shown
  // before another edit moved the list never edits the wrong effect.
  struct RemoveEffect { std::string clip_id; std::uint32_t index = 0; std::string effect_id; };  // 22
  struct SetEffectParam {                                                                      // 23
    std::string clip_id;
    std::uint32_t index = 0;
    std::string param;
    float value = 0;
    std::string effect_id{};
  };
  struct AddTransition { std::string clip_id, transition_id; };                                // 24
  struct RemoveTransition { std::string clip_id; };                                            // 25
  struct SetTransitionDuration { std::string clip_id; std::int64_t duration = 0; };            // 26
  struct SetCanvas { std::uint32_t aspect = 0; std::array<std::uint8_t, 3> background{}; };    // 27
  struct FitFill { std::string clip_id; bool fill = false; std::int64_t tick = 0; };           // 28
  struct PreviewTransform { std::string clip_id; ClipTransform transform; std::int64_t tick = 0; };  // 29
  struct ClearTransformPreview { std::int64_t tick = 0; };                                     // 30
  struct PreviewGenerator { std::string clip_id; vm::Generator content; std::int64_t tick = 0; };  // 31
  struct ClearGeneratorPreview { std::int64_t tick = 0; };                                     // 32
  struct SetTransform { std::string clip_id; ClipTransform transform; std::int64_t tick = 0; };  // 33
  struct SetParamKeyframe {                                                                    // 34
    std::string clip_id;
    vm::ClipParam param;
    std::int64_t tick = 0;
    vm::ParamValue value;
    vm::Easing easing;
  };
  struct RemoveParamKeyframe { std::string clip_id; vm::ClipParam param; std::int64_t tick = 0; };  // 35
  struct RetimeKeyframes { std::string clip_id; std::int64_t from_tick = 0, to_tick = 0; };    // 36
  struct RemoveKeyframes { std::string clip_id; std::int64_t tick = 0; };                      // 37
  struct SplitClip { std::string clip_id; std::int64_t at_tick = 0; };                         // 38
  struct AddMarker { std::string label, colour; std::int64_t at_tick = 0; };                   // 39
  struct RemoveMarker { std::string marker_id; };                                              // 40
  struct Undo {};                                                                              // 41
  struct Redo {};                                                                              // 42
  struct Copy { std::vector<std::string> clip_ids; };                                          // 43
  struct Paste { std::int64_t tick = 0; };                                                     // 44
  struct Duplicate { std::vector<std::string> clip_ids; };                                     // 45
  struct Unlink { std::vector<std::string> clip_ids; };                                        // 46
  struct SetMagnet { bool on = true; };                                                        // 47
  struct SetLinkage { bool on = true; };                                                       // 48
  struct SetTrackFlag { std::string track_id; TrackFlag flag = TrackFlag::Enabled; bool value = false; };  // 49
  struct Export {                                                                              // 50
    std::filesystem::path path;
    std::optional<std::uint32_t> target_height;
    std::optional<std::int32_t> frame_rate;
    std::uint8_t crf = 18;
  };
  struct CancelExport {};                                                                      // 51
  // `replace_changed`: the user chose to replace a project file that changed
  // on disk: `replacing`, the file the question named (the project's own file
  // when empty). Another file the path leads to by now is not replaced unasked.
  struct Save {                                                                                // 52
    std::optional<std::filesystem::path> path;
    bool replace_changed = false;
    std::filesystem::path replacing = {};
  };
  // `if_saved` (Open, NewSession): asked for while the open project had no
  // unsaved changes, or once they were saved; the project is replaced only
  // while that still holds, since an edit sent after the question or its
  // save is the user's to keep or drop.
  struct Open { std::filesystem::path path; bool if_saved = false; };                         // 53
  struct Relink { std::string media_id; std::filesystem::path path; };                         // 54
  struct RelinkFolder { std::filesystem::path folder; };                                       // 55
  struct DeleteMedia { std::string media_id; bool remove_clips = false; };                     // 56
  struct NewSession { bool if_saved = false; };                                                // 57
  // `done`, when set, is called on the worker thread once the autosave is
  // handled (written, nothing to write, or failed), with whether the slot
  // now holds the project's latest work: the end of the program waits for
  // it before the window's loop stops, and a close asks first when it does not.
  // `keep_left`: the project was closed with its work kept, and the next
  // new or opened project sets this slot aside rather than removing it.
  struct Autosave { std::function<void(const autosave::Outcome&)> done; bool let_go = false; bool keep_left = false; };  // 58
  struct RestoreAutosave { std::filesystem::path slot; std::optional<std::filesystem::path> source; };  // 59
  struct SnapshotProject { vantrel_common::Sender<vantrel_ai::worker::SessionCopy> reply; };   // 60
  struct ApplyAgentPlan { std::vector<ReplayStep> steps; vantrel_common::Sender<PlanReplayResult> reply; };  // 61
  struct UndoAgentPlan { vantrel_common::Sender<ReplayResult> reply; };                        // 62
  // The ids the assistant's sandbox gives what its next edit makes, set
  // aside here (Engine::lend_ids); then what that edit left unused.
  struct LendAgentIds { vm::NextIds at_least; vantrel_common::Sender<vm::NextIds> reply; };   // 63
  struct SettleAgentIds { vm::NextIds lent, after; };                                          // 64
  // Look at the media files again (the user was in another program, where
  // they may have changed): media whose file is gone or no longer holds what
  // its clips take show as missing.
  struct CheckMedia {};                                                                        // 65

  using Variant =
      std::variant<RequestFrame, Import, DropMedia, DropGenerator, MoveClip, MoveClipGroup, TrimClip, DeleteClips,
                   SetGenerator, SetShapeSize, PreviewShapeSize, SetClipSpeed, SetClipPitch, SetDenoise,
                   SetSpeedCurve, SetSpeedCurvePoint, SetClipAudio, DuckUnderVoice, DetectBeats, ClearBeats,
                   SetClipCrop, AddEffect, RemoveEffect, SetEffectParam, AddTransition, RemoveTransition,
                   SetTransitionDuration, SetCanvas, FitFill, PreviewTransform, ClearTransformPreview,
                   PreviewGenerator, ClearGeneratorPreview, SetTransform, SetParamKeyframe, RemoveParamKeyframe,
                   RetimeKeyframes, RemoveKeyframes, SplitClip, AddMarker, RemoveMarker, Undo, Redo, Copy, Paste,
                   Duplicate, Unlink, SetMagnet, SetLinkage, SetTrackFlag, Export, CancelExport, Save, Open,
                   Relink, RelinkFolder, DeleteMedia, NewSession, Autosave, RestoreAutosave, SnapshotProject,
                   ApplyAgentPlan, UndoAgentPlan, LendAgentIds, SettleAgentIds, CheckMedia>;
  Variant value;
  // The place of the command among those the editor sent (from 1 up; 0 for
  // one sent by anything else): each projection says how far the worker has
  // got, so the editor knows which of its commands the project shown holds.
  std::uint64_t seq = 0;
  // The editor session the command was made in; none: it is bound to no
  // project (a test's, or the program's own outside the window).
  std::optional<std::uint64_t> session{};
  // The clips whose place on the timeline the command's values were worked
  // out from (a trim's new edges, a move's new start, a keyframe's tick on
  // the clip), as the window showed them. The worker refuses the command when
  // one of them lies elsewhere by then: an edit sent before it, and not yet
  // shown, moved, retimed or trimmed that clip, and values planned on the
  // clip as it was would undo that edit or land where the user never aimed.
  std::vector<ShownPlacement> placed{};
  // Made by the user's own hand in the window, not by the program on its
  // own (a timer, a reset, the assistant): a refusal of it is told to the
  // window (UiPort::publish_passing_notice), the others' only logged.
  bool by_user = false;

  template <class V>
    requires std::is_constructible_v<Variant, V&&> && (!std::is_same_v<std::remove_cvref_t<V>, WorkerCommand>)
  WorkerCommand(V&& v) : value(std::forward<V>(v)) {}

  std::size_t index() const noexcept { return value.index(); }
  template <class V>
  bool is() const noexcept { return std::holds_alternative<V>(value); }
  template <class V>
  V& as() { return std::get<V>(value); }
  template <class V>
  const V& as() const { return std::get<V>(value); }
};

static_assert(std::variant_size_v<WorkerCommand::Variant> == 66);

// True when the loop renders one preview frame at the last requested tick
// after dispatching this command (commands that render at their own tick, and
// those folded into drains, answer false).
bool renders_after(const WorkerCommand& command);

}  // namespace vantrel_ui::preview_worker
