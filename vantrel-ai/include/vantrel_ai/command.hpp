#pragma once
// A tool call of the chat model in typed form: one variant per edit tool, the
// catalogue of tools offered to the model, and the rewriting of ids when a
// recorded plan is replayed on another copy of the project.

#include "vantrel_ai/wire.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vantrel_ai::wire {

// In catalogue order.
using WireCommandVariant =
    std::variant<AddTrack, AddClip, AddGenerated, SetGenerator, SetClipTransform, SetClipCrop,
                 AddEffect, RemoveEffect, SetEffectParam, AddTransition, RemoveTransition,
                 SetTransition, SetParamKeyframe, RemoveParamKeyframe, SetParamConstant,
                 SetClipSpeed, SetSpeedCurve, SetClipPitch, SetClipAudio, SetDenoise, Duck,
                 DetectBeats, SplitClip, TrimClip, MoveClip, RemoveClip, RemoveTrack,
                 SetTrackEnabled, SetTrackMuted, SetTrackLocked, RippleDelete, ShiftClips,
                 RippleInsert, LinkClips, AddMarker, RemoveMarker, SetMarker, SetCanvas>;

inline constexpr std::size_t kEditToolCount = std::variant_size_v<WireCommandVariant>;

using IdMap = std::unordered_map<std::uint64_t, std::uint64_t>;

struct WireCommand {
  WireCommandVariant value;

  // The tool name of the variant ("add_track", ...).
  std::string_view tool_name() const;
  // Rewrites the ids of things created earlier in a plan; ids no map holds
  // and media ids stay as they are.
  void remap_ids(const IdMap& clips, const IdMap& tracks, const IdMap& markers);

  bool operator==(const WireCommand&) const = default;
};

// One tool offered to the model.
struct ToolSpec {
  std::string_view name;
  std::string_view description;
  nlohmann::json parameters;
};

// The 38 edit tools in catalogue order.
std::vector<ToolSpec> tool_specs();
// The read-only tool appended after them.
ToolSpec describe_project_spec();
// The edit tool names in catalogue order.
const std::vector<std::string_view>& tool_names();

// A tool name and its parsed arguments as a command, or the text that tells
// the model what to fix.
vantrel_common::Result<WireCommand, std::string> parse_tool_call(std::string_view name,
                                                                 const nlohmann::json& arguments);

}  // namespace vantrel_ai::wire
