#include "vantrel_ai/agent.hpp"

#include "format.hpp"

#include "vantrel_ai/providers/openai_compat.hpp"
#include "vantrel_ai/validate.hpp"

#include <algorithm>
#include <map>

namespace vantrel_ai::agent {
namespace {
using namespace wire;
using detail::fixed;
using detail::plain_number;

std::string secs(double v) { return fixed(v, 2) + "s"; }
std::string signed_secs(double v) { return fixed(v, 2, true) + "s"; }
std::string percent(double v) { return fixed(v * 100.0, 0) + "%"; }
std::string degrees(double v) { return fixed(v, 0) + "\xC2\xB0"; }
std::string id(std::uint64_t v) { return std::to_string(v); }
// A name or text the model sent, as the step's line quotes it (in the panel,
// the plan and the answer to the model).
std::string cut_quote(std::string_view text) { return providers::openai_compat::quoted_model_text(text); }
// A track as its header shows it, or by its number when `titles` has none.
std::string track_title(const TrackTitles& titles, std::uint64_t track) {
  const auto found = titles.find(track);
  return found == titles.end() ? id(track) : cut_quote(found->second);
}

std::string colour(const std::array<std::uint8_t, 4>& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", c[0], c[1], c[2], c[3]);
  return buf;
}

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out;
}

// Where the edit left the clip, when that is not the place asked for: the
// line gives the place the project holds, then what was asked and why.
// `pushed`: clips after it moved right to make room (at the end of the main
// track none do, and the line does not say they did).
std::string where_it_went(const std::string& asked, const Aftermath::Place& placed, bool pushed) {
  switch (placed.why) {
    case Aftermath::Place::Why::AtACut:
      return " (asked for " + asked + "; the magnet put it in at a cut of the main track" +
             (pushed ? ", and the clips after it moved)" : ")");
    case Aftermath::Place::Why::GapClosed:
      return " (asked for " + asked + "; the magnet closed the gap on the main track)";
    case Aftermath::Place::Why::Other: break;
  }
  return " (asked for " + asked + ")";
}
std::string span(double start, double end) { return secs(start) + "\xE2\x80\x93" + secs(end); }
// The start of a placed clip as the project holds it, and why it differs.
std::string start_text(double asked, const std::optional<Aftermath::Place>& placed) {
  return secs(placed ? placed->start : asked);
}
std::string start_why(double asked, const std::optional<Aftermath::Place>& placed, bool pushed) {
  return placed ? where_it_went(secs(asked), *placed, pushed) : std::string();
}

// What a sound an edit kept in sync with its picture was cut for: where it
// would run onto the clip beside it, to the span of its ramped picture, or to
// the whole ticks of a retimed lead.
constexpr const char* kCutInSync = " (cut to keep in sync with its picture)";

// Where a retimed clip lies now that its length changed.
std::string now_at(const std::optional<Aftermath::Place>& placed) {
  return placed ? " (it now lies at " + span(placed->start, placed->end) + ")" : std::string();
}

// "clip 3" or "clips 3, 4" (a long list cut short as the refusals cut it).
std::string clips_text(const std::vector<std::uint64_t>& ids) {
  return (ids.size() == 1 ? "clip " : "clips ") + validate::id_list_text(ids);
}

// The rest of what the edit did, after its line.
std::string aftermath_text(const Aftermath& a, const TrackTitles& titles) {
  std::string out;
  // A track the edit made is named by its id, which the next call uses, and
  // by the name its header will show.
  const auto made_track = [&](std::uint64_t track) {
    return std::find_if(a.tracks_made.begin(), a.tracks_made.end(),
                        [&](const Aftermath::MadeTrack& m) { return m.track == track; });
  };
  const auto made_text = [](const Aftermath::MadeTrack& m) {
    std::string s = "track " + id(m.track);
    if (!m.header.empty()) s += ", to be shown as " + cut_quote(m.header);
    return s;
  };
  std::vector<std::uint64_t> told_tracks;
  for (const auto& r : a.relaid) {
    out += "; " + clips_text(r.clips);
    if (const auto m = made_track(r.track); m != a.tracks_made.end()) {
      out += " moved to a new track (" + made_text(*m) + ")";
      told_tracks.push_back(r.track);
    } else {
      out += " moved to track " + track_title(titles, r.track);
    }
  }
  for (const auto& m : a.tracks_made) {
    if (std::find(told_tracks.begin(), told_tracks.end(), m.track) == told_tracks.end()) {
      out += "; new " + made_text(m) + " as well";
    }
  }
  for (const auto& m : a.moved) out += "; " + clips_text(m.clips) + " moved by " + signed_secs(m.by_seconds);
  for (const auto& r : a.resized) {
    out += "; clip " + id(r.clip) + " now lasts " + secs(r.seconds);
    if (r.cut) out += kCutInSync;
  }
  if (!a.made.empty()) out += "; new " + clips_text(a.made) + " as well";
  if (!a.removed.empty()) out += "; " + clips_text(a.removed) + (a.removed.size() == 1 ? " was" : " were") + " removed with it";
  for (std::uint64_t track : a.tracks_removed) {
    out += "; track " + track_title(titles, track) + " was left empty and removed";
  }
  for (const auto& t : a.transitions) {
    out += "; the transition after clip " + id(t.after_clip);
    if (t.now_after) {
      out += " now follows clip " + id(*t.now_after);
      if (t.shortened_seconds) out += " and was shortened to " + secs(*t.shortened_seconds) + " to fit its clips";
    } else if (t.shortened_seconds) out += " was shortened to " + secs(*t.shortened_seconds) + " to fit its clips";
    else out += " is gone";
  }
  if (a.magnet_off) out += "; the Magnet is off: the main track has a gap";
  return out;
}

std::string generator_text(const WireGenerator& g) {
  if (const auto* t = std::get_if<WireGenerator::Text>(&g.content)) return "text '" + cut_quote(t->content) + "'";
  if (const auto* s = std::get_if<WireGenerator::Solid>(&g.content)) return "solid " + colour(s->rgba);
  const auto& sh = std::get<WireGenerator::Shape>(g.content);
  std::string out = std::string(sh.shape.spelling()) + " " + colour(sh.rgba);
  if (sh.width && sh.height) out += " " + fixed(*sh.width, 0) + "\xC3\x97" + fixed(*sh.height, 0) + " ref px";
  return out;
}

std::string value_text(WireClipParam p, const std::optional<double>& value,
                       const std::optional<std::array<double, 2>>& position) {
  switch (p.value) {
    case WireClipParam::position:
      return position ? "[" + fixed((*position)[0], 2) + ", " + fixed((*position)[1], 2) + "]" : "?";
    case WireClipParam::rotation: return value ? degrees(*value) : "?";
    default: return value ? percent(*value) : "?";
  }
}

// A name that holds nothing but blanks: its header shows the track's kind
// and place instead.
bool blank(std::string_view name) { return name.find_first_not_of(" \t") == std::string_view::npos; }

// `placed`: where the clip the command placed, trimmed or moved lies after
// the edit, when not where it was asked for; `track_clips`: the clips a
// removed track took with it.
std::string phrase(const WireCommandVariant& v, const TrackTitles& titles, const Aftermath& after) {
  const std::optional<Aftermath::Place>& placed = after.placed;
  const bool pushed = std::any_of(after.moved.begin(), after.moved.end(),
                                  [](const Aftermath::Moved& m) { return m.by_seconds > 0.0; });
  const bool pulled = std::any_of(after.moved.begin(), after.moved.end(),
                                  [](const Aftermath::Moved& m) { return m.by_seconds < 0.0; });
  const auto track = [&](std::uint64_t track_id) { return track_title(titles, track_id); };
  return std::visit(
      [&](const auto& c) -> std::string {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, AddTrack>) {
          // The name as the user will see it on the track; a track without
          // one is named by the change, as its header names it.
          std::string s = "added " + std::string(c.kind.spelling()) + " track";
          if (!blank(c.name)) s += " '" + cut_quote(c.name) + "'";
          return s;
        } else if constexpr (std::is_same_v<T, AddClip>) {
          return "placed media " + id(c.media) + " (" + secs(c.source_start) + "\xE2\x80\x93" +
                 secs(c.source_start + c.source_duration) + " of source) at " + start_text(c.start, placed) +
                 " on track " + track(c.track) + start_why(c.start, placed, pushed);
        } else if constexpr (std::is_same_v<T, AddGenerated>) {
          return "added " + generator_text(c.generator) + " at " + start_text(c.start, placed) + " for " +
                 secs(placed ? placed->end - placed->start : c.duration) + " on track " + track(c.track) +
                 (placed ? where_it_went(secs(c.start) + " for " + secs(c.duration), *placed, pushed) : std::string());
        } else if constexpr (std::is_same_v<T, SetGenerator>) {
          return "changed clip " + id(c.clip) + " to " + generator_text(c.generator);
        } else if constexpr (std::is_same_v<T, SetClipTransform>) {
          std::vector<std::string> l;
          if (c.position_x || c.position_y) l.push_back("position");
          if (c.scale) l.push_back("scale " + percent(*c.scale));
          if (c.rotation) l.push_back("rotation " + degrees(*c.rotation));
          if (c.opacity) l.push_back("opacity " + percent(*c.opacity));
          return "set clip " + id(c.clip) + " " + join(l);
        } else if constexpr (std::is_same_v<T, SetClipCrop>) {
          std::vector<std::string> edges, l;
          if (c.left) edges.push_back("left " + percent(*c.left));
          if (c.top) edges.push_back("top " + percent(*c.top));
          if (c.right) edges.push_back("right " + percent(*c.right));
          if (c.bottom) edges.push_back("bottom " + percent(*c.bottom));
          if (!edges.empty()) l.push_back("cropped " + join(edges));
          if (c.flip_h) l.push_back(*c.flip_h ? "flipped horizontally" : "unflipped horizontally");
          if (c.flip_v) l.push_back(*c.flip_v ? "flipped vertically" : "unflipped vertically");
          return "set clip " + id(c.clip) + " " + (l.empty() ? std::string("framing unchanged") : join(l));
        } else if constexpr (std::is_same_v<T, AddEffect>) {
          std::string s = "added " + c.effect + " effect to clip " + id(c.clip);
          if (after.effect_index) s += " (effect index " + id(*after.effect_index) + ")";
          return s;
        } else if constexpr (std::is_same_v<T, RemoveEffect>) {
          return "removed effect " + id(c.index) + " from clip " + id(c.clip);
        } else if constexpr (std::is_same_v<T, SetEffectParam>) {
          return "set clip " + id(c.clip) + " effect " + id(c.index) + " " + c.param + " = " + plain_number(c.value);
        } else if constexpr (std::is_same_v<T, AddTransition>) {
          return "added " + c.transition + " transition after clip " + id(c.clip);
        } else if constexpr (std::is_same_v<T, RemoveTransition>) {
          return "removed transition after clip " + id(c.clip);
        } else if constexpr (std::is_same_v<T, SetTransition>) {
          return "set transition after clip " + id(c.clip) + " to " + plain_number(c.seconds) + "s";
        } else if constexpr (std::is_same_v<T, SetParamKeyframe>) {
          return "keyframed clip " + id(c.clip) + " " + std::string(c.param.spelling()) + " = " +
                 value_text(c.param, c.value, c.position) + " at " + secs(c.at);
        } else if constexpr (std::is_same_v<T, RemoveParamKeyframe>) {
          return "removed clip " + id(c.clip) + " " + std::string(c.param.spelling()) + " keyframe at " + secs(c.at);
        } else if constexpr (std::is_same_v<T, SetParamConstant>) {
          return "set clip " + id(c.clip) + " " + std::string(c.param.spelling()) + " to " +
                 value_text(c.param, c.value, c.position) + " (animation cleared)";
        } else if constexpr (std::is_same_v<T, SetClipSpeed>) {
          std::vector<std::string> l;
          if (c.speed) l.push_back("speed " + plain_number(*c.speed) + "x");
          if (c.reversed) l.push_back(*c.reversed ? "reversed" : "forward");
          return "set clip " + id(c.clip) + " " + (l.empty() ? std::string("retiming unchanged") : join(l)) +
                 now_at(placed) + (after.own_cut ? kCutInSync : "");
        } else if constexpr (std::is_same_v<T, SetSpeedCurve>) {
          return (c.preset ? "applied " + *c.preset + " speed ramp to clip " + id(c.clip)
                           : "cleared speed ramp on clip " + id(c.clip)) +
                 now_at(placed);
        } else if constexpr (std::is_same_v<T, SetClipPitch>) {
          return "set clip " + id(c.clip) + " pitch to " + (c.preserve_pitch ? "preserved" : "follow speed");
        } else if constexpr (std::is_same_v<T, SetClipAudio>) {
          std::vector<std::string> l;
          if (c.volume) l.push_back(*c.volume == 0.0 ? std::string("muted") : "volume " + percent(*c.volume));
          if (c.fade_in) l.push_back("fade in " + secs(*c.fade_in));
          if (c.fade_out) l.push_back("fade out " + secs(*c.fade_out));
          return "set clip " + id(c.clip) + " " + (l.empty() ? std::string("audio unchanged") : join(l));
        } else if constexpr (std::is_same_v<T, SetDenoise>) {
          return std::string("turned noise reduction ") + (c.denoise ? "on" : "off") + " on clip " + id(c.clip);
        } else if constexpr (std::is_same_v<T, Duck>) {
          return "ducked " + id(c.music.size()) + " music clip(s) under " + id(c.voice.size()) + " voice clip(s)";
        } else if constexpr (std::is_same_v<T, DetectBeats>) {
          return "detected beats on clip " + id(c.clip);
        } else if constexpr (std::is_same_v<T, SplitClip>) {
          return "split clip " + id(c.clip) + " at " + secs(c.at);
        } else if constexpr (std::is_same_v<T, TrimClip>) {
          const std::string asked = span(c.start, c.start + c.duration);
          return "trimmed clip " + id(c.clip) + " to " + (placed ? span(placed->start, placed->end) : asked) +
                 (placed ? where_it_went(asked, *placed, pushed) : std::string());
        } else if constexpr (std::is_same_v<T, MoveClip>) {
          return "moved clip " + id(c.clip) + " to " + start_text(c.start, placed) + " on track " + track(c.to_track) +
                 start_why(c.start, placed, pushed);
        } else if constexpr (std::is_same_v<T, RemoveClip>) {
          return "removed clip " + id(c.clip);
        } else if constexpr (std::is_same_v<T, RemoveTrack>) {
          // What goes with the track is said, so that the user reading the
          // plan knows which of their clips it takes.
          std::string s = "removed track " + track(c.track);
          if (!after.track_clips.empty()) s += " and its " + clips_text(after.track_clips);
          return s;
        } else if constexpr (std::is_same_v<T, SetTrackEnabled>) {
          return std::string(c.enabled ? "showed" : "hid") + " track " + track(c.track);
        } else if constexpr (std::is_same_v<T, SetTrackMuted>) {
          return std::string(c.muted ? "muted" : "unmuted") + " track " + track(c.track);
        } else if constexpr (std::is_same_v<T, SetTrackLocked>) {
          return std::string(c.locked ? "locked" : "unlocked") + " track " + track(c.track);
        } else if constexpr (std::is_same_v<T, RippleDelete>) {
          // What moved is what the project holds after the edit: at the end
          // of a track nothing closes up.
          return "ripple-deleted clip " + id(c.clip) + (pulled ? " (later clips closed the gap)" : "");
        } else if constexpr (std::is_same_v<T, ShiftClips>) {
          if (after.moved.empty()) {
            return "shifted no clips on track " + track(c.track) + ": none starts at or after " + secs(c.from);
          }
          return "shifted clips on track " + track(c.track) + " from " + secs(c.from) + " by " + signed_secs(c.delta);
        } else if constexpr (std::is_same_v<T, RippleInsert>) {
          // At the end of a track, or on an empty one, nothing moves.
          return "ripple-inserted media " + id(c.media) + " at " + start_text(c.at, placed) + " on track " +
                 track(c.track) + (pushed ? " (later clips moved right)" : "") + start_why(c.at, placed, pushed);
        } else if constexpr (std::is_same_v<T, LinkClips>) {
          std::vector<std::string> l;
          for (auto v : c.clips) l.push_back(id(v));
          return "linked clips " + join(l);
        } else if constexpr (std::is_same_v<T, AddMarker>) {
          std::string s = "added marker";
          if (c.name && !c.name->empty()) s += " '" + cut_quote(*c.name) + "'";
          s += " at " + secs(c.at);
          if (c.color) s += " (" + std::string(c.color->spelling()) + ")";
          return s;
        } else if constexpr (std::is_same_v<T, RemoveMarker>) {
          return "removed marker " + id(c.marker);
        } else if constexpr (std::is_same_v<T, SetMarker>) {
          std::vector<std::string> l;
          if (c.at) l.push_back("moved to " + secs(*c.at));
          if (c.name) l.push_back("named '" + cut_quote(*c.name) + "'");
          if (c.color) l.push_back("colored " + std::string(c.color->spelling()));
          return "set marker " + id(c.marker) + " " + (l.empty() ? std::string("unchanged") : join(l));
        } else {
          static_assert(std::is_same_v<T, SetCanvas>);
          std::vector<std::string> l;
          if (c.aspect) l.push_back("aspect " + std::string(c.aspect->spelling()));
          if (c.background)
            l.push_back("background rgb(" + id((*c.background)[0]) + ", " + id((*c.background)[1]) + ", " +
                        id((*c.background)[2]) + ")");
          return "set canvas " + (l.empty() ? std::string("unchanged") : join(l));
        }
      },
      v);
}

}  // namespace

std::string summarize_applied(const WireCommand& command, const std::optional<vantrel_engine::TimelineChange>& change,
                              const TrackTitles& tracks, const Aftermath& aftermath) {
  std::string s = phrase(command.value, tracks, aftermath);
  // A clip moved onto a track of another kind went to a new track of its own.
  const auto* moved = std::get_if<MoveClip>(&command.value);
  if (moved && change && change->is<vantrel_engine::TimelineChange::CreatedTrack>()) {
    s = "moved clip " + id(moved->clip) + " to a new track, not onto track " + track_title(tracks, moved->to_track) +
        ", which takes no clip of its kind";
  }
  if (change) {
    using TC = vantrel_engine::TimelineChange;
    if (change->is<TC::Created>()) {
      s += " (new clip " + id(change->as<TC::Created>().clip.value) + ")";
    } else if (change->is<TC::CreatedTrack>()) {
      // The id the model goes on with; a track without a name of its own is
      // named by its kind and place, which its header shows once the plan is
      // in the project (until then another track's header may show it).
      s += " (track " + id(change->as<TC::CreatedTrack>().track.value);
      if (!aftermath.made_track_header.empty()) s += ", to be shown as " + cut_quote(aftermath.made_track_header);
      s += ")";
    } else if (change->is<TC::CreatedMarker>()) s += " (marker " + id(change->as<TC::CreatedMarker>().marker.value) + ")";
  }
  return s + aftermath_text(aftermath, tracks);
}

std::string refusal_text(std::string_view tool, const WireCommand* command, std::string_view reason) {
  // The openings the window gives its own refusals of the same edits.
  static const std::map<std::string_view, std::string_view> kOpenings{
      {"add_track", "Couldn't add the track"},
      {"add_clip", "Couldn't add the clip"},
      {"add_generated", "Couldn't add the clip"},
      {"ripple_insert", "Couldn't add the clip"},
      {"set_generator", "Couldn't change the clip"},
      {"set_clip_transform", "Couldn't change the clip's position and size"},
      {"set_clip_crop", "Couldn't crop the clip"},
      {"add_effect", "Couldn't add the effect"},
      {"remove_effect", "Couldn't remove the effect"},
      {"set_effect_param", "Couldn't change the effect"},
      {"add_transition", "Couldn't add the transition"},
      {"remove_transition", "Couldn't remove the transition"},
      {"set_transition", "Couldn't change the transition"},
      {"set_param_keyframe", "Couldn't set the keyframe"},
      {"remove_param_keyframe", "Couldn't remove the keyframe"},
      {"set_param_constant", "Couldn't change the clip"},
      {"set_clip_speed", "Couldn't change the speed"},
      {"set_speed_curve", "Couldn't change the speed ramp"},
      {"set_clip_pitch", "Couldn't change the pitch"},
      {"set_clip_audio", "Couldn't change the sound"},
      {"set_denoise", "Couldn't change the noise reduction"},
      {"duck", "Couldn't duck the music"},
      {"detect_beats", "Couldn't detect the beats"},
      {"split_clip", "Couldn't split"},
      {"trim_clip", "Couldn't trim the clip"},
      {"move_clip", "Couldn't move the clip"},
      {"remove_clip", "Couldn't delete"},
      {"ripple_delete", "Couldn't delete"},
      {"remove_track", "Couldn't remove the track"},
      {"set_track_enabled", "Couldn't change the track"},
      {"set_track_muted", "Couldn't change the track"},
      {"set_track_locked", "Couldn't change the track"},
      {"shift_clips", "Couldn't move the clips"},
      {"link_clips", "Couldn't link the clips"},
      {"add_marker", "Couldn't add the marker"},
      {"remove_marker", "Couldn't remove the marker"},
      {"set_marker", "Couldn't change the marker"},
      {"set_canvas", "Couldn't change the canvas"},
  };
  const auto found = kOpenings.find(tool);
  if (found == kOpenings.end()) {
    return "The assistant asked for an edit the editor does not have ('" + cut_quote(tool) + "')";
  }
  std::string opening(found->second);
  if (command) {
    // A crop call that only flips, or a speed call that only reverses, is
    // said as the window says those.
    if (const auto* crop = std::get_if<SetClipCrop>(&command->value)) {
      if (!crop->left && !crop->top && !crop->right && !crop->bottom && (crop->flip_h || crop->flip_v))
        opening = "Couldn't flip the clip";
    }
    if (const auto* speed = std::get_if<SetClipSpeed>(&command->value)) {
      if (!speed->speed && speed->reversed) opening = "Couldn't reverse the clip";
    }
  }
  if (!command || reason.empty()) return opening + ": the assistant's request could not be read";
  return opening + ": " + std::string(reason);
}

}  // namespace vantrel_ai::agent
