/*
 * Turns a named tool call with JSON arguments into a typed edit command, and supplies the specs
 * that describe those tools to a model. One table holds the names and descriptions, and a row's
 * position doubles as the command's index in the variant, so finding a name is enough to pick the
 * matching record's schema or reader. A call goes through the name search, a copy of its arguments
 * into a persist document and the record's reader, and ends as a WireCommand or as an error text.
 * A finished command can have its ids replaced through maps. Table order and variant order must
 * change together.
 */
#include "vantrel_ai/command.hpp"

#include "vantrel_ai/providers/openai_compat.hpp"
#include "vantrel_models/persist_json.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace vantrel_ai::wire {
namespace {

// Both views refer to string literals, which live as long as the program, so tool_name() and
// tool_names() can hand them out without copying.
struct ToolEntry {
  std::string_view name;
  std::string_view description;
};

// Index i describes variant i of WireCommandVariant.
constexpr std::array<ToolEntry, kEditToolCount> kTools{{
    {"add_track", "Add a track to the timeline stack (video, audio, text, or sticker overlay lane)."},
    {"add_clip", "Place a trimmed range of an imported media file on a video or audio track. Times are in seconds."},
    {"add_generated", "Place a generated clip (text title, solid color, or shape) on a matching track. Times are in seconds."},
    {"set_generator", "Replace a generated clip's content: change a title's text (styling preserved) or recolor a solid/shape. Not valid for media clips."},
    {"set_clip_transform", "Change a clip's placement on the canvas: position, scale, rotation, opacity. Omitted fields keep their current value. Not valid on audio tracks."},
    {"set_clip_crop", "Crop a clip to a sub-region of its frame (fractions trimmed off each edge; 0 restores an edge) and/or mirror it with flip_h / flip_v. Omitted fields keep their current value. Not valid on audio tracks."},
    {"add_effect", "Add a visual effect to a clip's effect chain. Available effects: gaussian_blur (param 'radius'), vignette (param 'amount'). Effects render on the placed layer, in chain order. Not valid on audio tracks."},
    {"remove_effect", "Remove an effect from a clip's chain by its index (0 = first). See describe_project for a clip's current effects."},
    {"set_effect_param", "Set a parameter of an effect on a clip to a value (e.g. gaussian_blur 'radius', vignette 'amount'). Use describe_project to see effect indices and current params."},
    {"add_transition", "Add a transition at the cut where a clip meets the next clip on its track. Available transitions: crossfade, dip_to_black, dip_to_white, wipe_left, wipe_right, wipe_up, wipe_down, slide. The clip must butt directly against a following clip. Not valid on audio tracks."},
    {"remove_transition", "Remove the transition at a clip's right cut. See describe_project for which clips carry one."},
    {"set_transition", "Set the duration in seconds of the transition at a clip's right cut (centered on the cut)."},
    {"set_param_keyframe", "Add or replace a keyframe on a clip property (position, scale, rotation, opacity) at a timeline position in seconds, animating it over time. Use 'value' for scalar params, 'position' for position."},
    {"remove_param_keyframe", "Remove the keyframe at a timeline position (seconds) on a clip property. Removing the last keyframe freezes the property at that value."},
    {"set_param_constant", "Set a clip property to a fixed value and remove all its keyframes (stops its animation)."},
    {"set_clip_speed", "Change a media clip's playback speed (2.0 = double speed, 0.5 = slow motion) and/or play it in reverse. The clip's timeline length re-derives from the speed; its audio time-stretches to match (pitch preserved by default). Not valid for generated clips."},
    {"set_speed_curve", "Apply a speed ramp to a media clip so its speed varies across its length: preset 'ramp_up' (slow to fast), 'ramp_down' (fast to slow), 'montage' (fast/slow/fast), 'hero' (slow-mo on the action), or 'bullet' (fast/hard-slow/fast). Omit preset to clear the ramp. The clip's length re-derives from the ramp's average speed; its audio time-stretches along the ramp. Not valid for generated clips."},
    {"set_clip_pitch", "Lock or unlock a retimed media clip's pitch. preserve_pitch true (default) keeps the original pitch while time-stretching; false lets pitch follow speed (the chipmunk effect when sped up). Only affects a clip that is retimed (speed change, reverse, or ramp). Not valid for generated clips."},
    {"set_clip_audio", "Set a clip's volume (0.0 mutes, 1.0 unchanged, 2.0 doubles) and/or fade-in/fade-out durations in seconds. Omitted fields keep their current value. A video clip keeps its own sound, so target it directly."},
    {"set_denoise", "Turn noise reduction on or off for a media clip: runs its audio through a speech-preserving denoiser that suppresses steady background noise (hum, hiss, air-conditioning, room tone) while keeping voice. Use on clips with a constant background drone. A video clip keeps its own sound, so target it directly. Not valid for generated clips."},
    {"duck", "Duck music clips under voice/narration clips (sidechain): measures speech-band loudness on the voice clips and writes volume keyframes that dip the music while the voice talks, recovering in the gaps. amount 0..1 sets how far it dips (default ~0.66). Pass the clip ids that carry the sound for both lists (a video clip with audio, or an audio clip). The result is ordinary, editable volume automation."},
    {"detect_beats", "Detect beat positions on a media clip's audio (onset/tempo analysis) and store them as beat markers the timeline magnet snaps clip edges to \xE2\x80\x94 use this to set up beat-synced cuts. Target a media-backed clip with sound \xE2\x80\x94 a video clip with audio, or an audio clip. Not valid for generated clips."},
    {"split_clip", "Split a clip at a timeline position (seconds) into two abutting clips."},
    {"trim_clip", "Re-place / trim a clip to a new timeline start and duration in seconds. Trimming a media clip's head advances its source in-point."},
    {"move_clip", "Move a clip to a track at a new start time (seconds), keeping its duration; with the Link toggle on, the clips linked to it move with it. With the magnet on, a clip moved onto the main track goes in at a cut instead (before the first clip whose middle lies past that time; the clips linked to it move by as much) and the clips after it move to make room; a clip linked to one on the main track moves as that one would, and a clip moved off the main track leaves no gap there. A clip moved onto a track of another kind goes to a new track of its own kind. A track left empty is removed."},
    {"remove_clip", "Remove a clip (with the Link toggle on, the clips linked to it too), leaving a gap where it sat; with the magnet on, the later clips of the main track move left to close it. A track left empty is removed."},
    {"remove_track", "Remove a track and any clips still on it."},
    {"set_track_enabled", "Show or hide a visual track in the composite."},
    {"set_track_muted", "Mute or unmute an audio track."},
    {"set_track_locked", "Lock or unlock a track's clips against editing."},
    {"ripple_delete", "Remove a clip and slide later clips on its track left to close the gap."},
    {"shift_clips", "Shift every clip on a track starting at/after a position by a signed number of seconds."},
    {"ripple_insert", "Insert a trimmed range of media at a timeline position, shifting later clips right to make room. Times are in seconds."},
    {"link_clips", "Link two or more clips so they select, move, and trim together (replaces their previous links)."},
    {"add_marker", "Drop a named, colored marker on the timeline ruler at a position in seconds. Omit color to cycle the palette."},
    {"remove_marker", "Remove a ruler marker by id."},
    {"set_marker", "Move, rename, or recolor a ruler marker. Omitted fields keep their current value."},
    {"set_canvas", "Set the project canvas: aspect ratio preset ('auto' follows the footage; '16:9', '9:16', '1:1', '4:5', '21:9' reshape it) and/or the background color shown where no clip covers the canvas. Omitted fields keep their current value."},
}};

// Appended by parse_tool_call() to argument errors of the two commands that take a generator, so
// the reply shows the accepted object forms beside the reader's message.
constexpr std::string_view kGeneratorHint =
    "'generator' must be a tagged object: {\"type\": \"text\", \"content\": \"Hello\"} or "
    "{\"type\": \"solid\", \"rgba\": [0, 0, 0, 255]} or "
    "{\"type\": \"shape\", \"shape\": \"ellipse\", \"rgba\": [255, 0, 0, 255]}";

template <std::size_t I = 0>
ToolSpec spec_at(std::size_t index) {
  // This has to be if constexpr: at I == kEditToolCount an ordinary if would still instantiate
  // variant_alternative_t past the last alternative, which does not compile, and the recursion
  // would have no end.
  if constexpr (I < kEditToolCount) {
    if (index == I) {
      using R = std::variant_alternative_t<I, WireCommandVariant>;
      return ToolSpec{kTools[I].name, kTools[I].description, R::root_schema(SchemaSettings{})};
    }
    return spec_at<I + 1>(index);
  } else {
    // An index past the table gives an empty spec instead of an error; the loop in tool_specs()
    // stays below kEditToolCount and so does not get here.
    return {};
  }
}

// Same index walk as spec_at(), but it runs the chosen record's reader over the arguments and
// wraps the result as a command.
template <std::size_t I = 0>
ReadResult<WireCommand> read_at(std::size_t index, const JsonValue& args) {
  if constexpr (I < kEditToolCount) {
    if (index == I) {
      using R = std::variant_alternative_t<I, WireCommandVariant>;
      auto r = R::read_tool_arguments(args);
      // The reader's error goes up unchanged; parse_tool_call() shortens it and adds the tool
      // name.
      if (!r) return vantrel_common::Err{r.error()};
      // Building by position instead of by type fixes value.index() to I, so tool_name() on the
      // result gives back the name the call was looked up by.
      return WireCommand{WireCommandVariant{std::in_place_index<I>, std::move(r).value()}};
    }
    return read_at<I + 1>(index, args);
  } else {
    // Reached for an index of kEditToolCount or more. parse_tool_call() has already refused an
    // unmatched name by then, with a fuller message that lists the tools.
    return vantrel_common::Err{ReadError{"unknown tool"}};
  }
}

// An id without an entry in the map keeps its value, so a partial or empty map is allowed. The
// lookup is done once and not followed further: with entries 5 to 9 and 9 to 12, id 5 becomes 9,
// not 12.
void remap(std::uint64_t& id, const IdMap& map) {
  if (auto it = map.find(id); it != map.end()) id = it->second;
}

}  // namespace

// Uses the variant's position as the table row, so a row moved without its alternative would give
// commands the wrong name.
std::string_view WireCommand::tool_name() const { return kTools[value.index()].name; }

// Rewrites the ids in place. Clips, tracks and markers have separate maps, so the same number can
// stand for a clip and a track and be replaced differently in each role. Applying the same maps
// twice can change an id again if a new id is also a key.
void WireCommand::remap_ids(const IdMap& clips, const IdMap& tracks, const IdMap& markers) {
  std::visit(
      [&](auto& c) {
        using T = std::decay_t<decltype(c)>;
        // These commands have no id to replace. The empty branch keeps them out of the final else,
        // which needs a clip member.
        if constexpr (std::is_same_v<T, AddTrack> || std::is_same_v<T, AddMarker> ||
                      std::is_same_v<T, SetCanvas>) {
        } else if constexpr (std::is_same_v<T, AddClip> || std::is_same_v<T, RippleInsert> ||
                             std::is_same_v<T, AddGenerated> || std::is_same_v<T, ShiftClips> ||
                             std::is_same_v<T, RemoveTrack> || std::is_same_v<T, SetTrackEnabled> ||
                             std::is_same_v<T, SetTrackMuted> || std::is_same_v<T, SetTrackLocked>) {
          // ShiftClips belongs here despite its name: it addresses a track and a position, not
          // single clips.
          remap(c.track, tracks);
        } else if constexpr (std::is_same_v<T, MoveClip>) {
          remap(c.clip, clips);
          // The destination is a track id and needs the track map, while the clip being moved uses
          // the clip map.
          remap(c.to_track, tracks);
        } else if constexpr (std::is_same_v<T, Duck>) {
          // Both lists hold clip ids and are rewritten element by element, keeping their order,
          // their length and any repeated id.
          for (auto& id : c.voice) remap(id, clips);
          for (auto& id : c.music) remap(id, clips);
        } else if constexpr (std::is_same_v<T, LinkClips>) {
          for (auto& id : c.clips) remap(id, clips);
        } else if constexpr (std::is_same_v<T, RemoveMarker> || std::is_same_v<T, SetMarker>) {
          remap(c.marker, markers);
        } else {
          // Catch-all for commands whose one id is a clip. A new command without a clip member
          // fails to compile here, but one that has a clip and a further id would compile with the
          // further id left as it was, so it needs a branch of its own.
          remap(c.clip, clips);
        }
      },
      value);
}

// Specs come out in table order. describe_project is not among them, since it has no row in
// kTools; describe_project_spec() supplies it separately.
std::vector<ToolSpec> tool_specs() {
  std::vector<ToolSpec> out;
  // Reserves one slot more than the loop fills, so one further spec can be appended to the
  // returned vector without a reallocation.
  out.reserve(kEditToolCount + 1);
  for (std::size_t i = 0; i < kEditToolCount; ++i) out.push_back(spec_at(i));
  return out;
}

// Describes a query, not an edit: there is no WireCommand alternative for it, and
// parse_tool_call() would answer this name as an unknown tool. Its schema is an object with no
// properties, so it asks for no arguments.
ToolSpec describe_project_spec() {
  return ToolSpec{"describe_project",
                  "Get the current state of the project: tracks, clips with ids and times in seconds, "
                  "the media pool, and the user's selection and playhead. Call this whenever you are "
                  "unsure about ids or timing.",
                  nlohmann::json{{"type", "object"}, {"properties", nlohmann::json::object()}}};
}

namespace {

// Builds `source` as the document's root, with an explicit work list so that
// the depth of the value does not reach the stack. Each container's slots are
// made before its elements are filled in.
void copy_into(vantrel_models::persist::Document& doc, const nlohmann::json& source) {
  using vantrel_models::persist::Member;
  using vantrel_models::persist::Value;
  // One pending copy: a node of the source and the document slot that receives it. Neither pointer
  // owns anything, so the source must stay alive and unchanged until the list is empty.
  struct Task {
    const nlohmann::json* from;
    Value* to;
  };
  std::vector<Task> todo{{&source, &doc.root}};
  auto text = [&](std::string_view s) { return Value::string(doc.store(s), static_cast<uint32_t>(s.size())); };
  while (!todo.empty()) {
    // The task is taken by value before the pop, because the push_back calls below may reallocate
    // the list and would leave a reference dangling. Taking from the back handles the last child
    // first, which does not alter the result: each task already carries the address of its own
    // slot.
    const Task task = todo.back();
    todo.pop_back();
    const nlohmann::json& v = *task.from;
    switch (v.type()) {
      case nlohmann::json::value_t::object: {
        // The map keeps its keys in ascending byte order, one per key, as the
        // document's objects require.
        Member* members = doc.alloc_members(v.size());
        std::size_t i = 0;
        // The iterator and i advance together, so member i gets the key and the value of the same
        // source entry.
        for (auto it = v.begin(); it != v.end(); ++it, ++i) {
          members[i].key = std::string_view(doc.store(it.key()), it.key().size());
          // Only the address of the slot is queued. The enclosing object is complete as a
          // container before this value is written, and the slot is filled when its task comes up.
          todo.push_back({&it.value(), &members[i].value});
        }
        *task.to = Value::object(members, static_cast<uint32_t>(v.size()));
        break;
      }
      case nlohmann::json::value_t::array: {
        Value* items = doc.alloc_values(v.size());
        // Slot i is tied to element i here, so array order survives although the tasks are worked
        // off from the end. For [1, 2, 3] the 3 is written first, into slot 2.
        for (std::size_t i = 0; i < v.size(); ++i) todo.push_back({&v[i], &items[i]});
        *task.to = Value::array(items, static_cast<uint32_t>(v.size()));
        break;
      }
      case nlohmann::json::value_t::string: *task.to = text(v.get_ref<const std::string&>()); break;
      case nlohmann::json::value_t::boolean: *task.to = Value::boolean(v.get<bool>()); break;
      case nlohmann::json::value_t::number_unsigned: *task.to = Value::uint(v.get<std::uint64_t>()); break;
      // nlohmann::json can hold a non-negative number in its signed type too, for instance when it
      // is built from a C++ int. Such a value goes to uint, so 5 looks the same to the readers
      // whichever type it came in; -5 becomes negint.
      case nlohmann::json::value_t::number_integer: {
        const auto i = v.get<std::int64_t>();
        *task.to = i < 0 ? Value::negint(i) : Value::uint(static_cast<std::uint64_t>(i));
        break;
      }
      // A float stays a float even when it is whole: 2.0 is not turned into the integer 2 here.
      case nlohmann::json::value_t::number_float: *task.to = Value::floating(v.get<double>()); break;
      // Covers null, and also the library's binary and discarded kinds, which therefore arrive as
      // null.
      default: *task.to = Value::null(); break;
    }
  }
}

}  // namespace

// The list is built on the first call and kept for the rest of the program, so the returned
// reference stays valid. Initialization of a local static is thread-safe, so concurrent first
// calls build it once.
const std::vector<std::string_view>& tool_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> n;
    for (const auto& t : kTools) n.push_back(t.name);
    return n;
  }();
  return names;
}

// Failures come back as text in the Err side: an unmatched name lists the available tools, and bad
// arguments name the tool and the reader's complaint.
vantrel_common::Result<WireCommand, std::string> parse_tool_call(std::string_view name,
                                                                 const nlohmann::json& arguments) {
  // kEditToolCount is one past the last row and serves as the "not found" mark after the search.
  std::size_t index = kEditToolCount;
  for (std::size_t i = 0; i < kEditToolCount; ++i) {
    // The match is exact, including case: "Add_Clip" does not find add_clip.
    if (kTools[i].name == name) {
      index = i;
      break;
    }
  }
  if (index == kEditToolCount) {
    std::string list;
    for (std::size_t i = 0; i < kEditToolCount; ++i) {
      // Puts the separator before each name but the first, giving "add_track, add_clip, ..." with
      // no comma at either end.
      if (i) list += ", ";
      list += kTools[i].name;
    }
    // The name goes back to the model in the refusal, cut.
    return vantrel_common::Err{"unknown tool '" + providers::openai_compat::quoted_model_text(name) +
                               "'; available tools: " + list};
  }
  // The records read the project file's JSON values. The arguments are copied
  // into one node by node rather than written out and parsed again: nothing
  // recurses over their depth, members the record does not know are never
  // looked at, and a failure names a field, not a position in a text.
  vantrel_models::persist::Document doc;
  // Accepts JSON of whatever type, null included; whether it suits the command is left to the
  // record's reader, which works on the finished copy.
  copy_into(doc, arguments);
  std::string error;
  auto cmd = read_at(index, doc.root);
  if (cmd) return std::move(cmd).value();
  // The reader's message may quote a value the model sent.
  error = providers::openai_compat::quoted_model_text(cmd.error().message);
  // The name is put in whole here, unlike in the refusal above, because it has matched a table row
  // and so is one of the known spellings.
  std::string text = "invalid arguments for " + std::string(name) + ": " + error;
  // Other commands get the plain message, as the hint concerns the 'generator' argument alone.
  if (name == "add_generated" || name == "set_generator") {
    text += " (";
    text += kGeneratorHint;
    text += ")";
  }
  return vantrel_common::Err{std::move(text)};
}

}  // namespace vantrel_ai::wire
