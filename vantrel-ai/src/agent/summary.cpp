#include "vantrel_ai/agent.hpp"

#include "format.hpp"

#include "vantrel_ai/providers/openai_compat.hpp"
#include "vantrel_ai/validate.hpp"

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

// Under the magnet a clip put onto the main track goes in at a cut, and the
// clips after it make room: said where that is not the time asked for.
std::string at_a_cut(double asked, const std::optional<double>& landed) {
  if (!landed) return {};
  return " (asked for " + secs(asked) + "; the magnet put it in at a cut of the main track, and the clips after it moved)";
}

// "clip 3" or "clips 3, 4" (a long list cut short as the refusals cut it).
std::string clips_text(const std::vector<std::uint64_t>& ids) {
  return (ids.size() == 1 ? "clip " : "clips ") + validate::id_list_text(ids);
}

// The rest of what the edit did, after its line.
std::string aftermath_text(const Aftermath& a, const TrackTitles& titles) {
  std::string out;
  for (const auto& m : a.moved) out += "; " + clips_text(m.clips) + " moved by " + signed_secs(m.by_seconds);
  for (const auto& r : a.resized) out += "; clip " + id(r.clip) + " now lasts " + secs(r.seconds);
  if (!a.made.empty()) out += "; new " + clips_text(a.made) + " as well";
  if (!a.removed.empty()) out += "; " + clips_text(a.removed) + (a.removed.size() == 1 ? " was" : " were") + " removed with it";
  for (std::uint64_t track : a.tracks_removed) {
    out += "; track " + track_title(titles, track) + " was left empty and removed";
  }
  for (const auto& t : a.transitions) {
    out += "; the transition after clip " + id(t.after_clip);
    if (t.now_after) out += " now follows clip " + id(*t.now_after);
    else if (t.shortened_seconds) out += " was shortened to " + secs(*t.shortened_seconds) + " to fit its clips";
    else out += " is gone";
  }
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

// `landed`: where the magnet put the clip an add_clip or move_clip placed.
std::string phrase(const WireCommandVariant& v, const TrackTitles& titles, const std::optional<double>& landed) {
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
                 secs(c.source_start + c.source_duration) + " of source) at " + secs(landed.value_or(c.start)) +
                 " on track " + track(c.track) + at_a_cut(c.start, landed);
        } else if constexpr (std::is_same_v<T, AddGenerated>) {
          return "added " + generator_text(c.generator) + " at " + secs(c.start) + " for " + secs(c.duration) +
                 " on track " + track(c.track);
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
          return "added " + c.effect + " effect to clip " + id(c.clip);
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
          return "set clip " + id(c.clip) + " " + (l.empty() ? std::string("retiming unchanged") : join(l));
        } else if constexpr (std::is_same_v<T, SetSpeedCurve>) {
          return c.preset ? "applied " + *c.preset + " speed ramp to clip " + id(c.clip)
                          : "cleared speed ramp on clip " + id(c.clip);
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
          return "trimmed clip " + id(c.clip) + " to " + secs(c.start) + "\xE2\x80\x93" + secs(c.start + c.duration);
        } else if constexpr (std::is_same_v<T, MoveClip>) {
          return "moved clip " + id(c.clip) + " to " + secs(landed.value_or(c.start)) + " on track " +
                 track(c.to_track) + at_a_cut(c.start, landed);
        } else if constexpr (std::is_same_v<T, RemoveClip>) {
          return "removed clip " + id(c.clip);
        } else if constexpr (std::is_same_v<T, RemoveTrack>) {
          return "removed track " + track(c.track);
        } else if constexpr (std::is_same_v<T, SetTrackEnabled>) {
          return std::string(c.enabled ? "showed" : "hid") + " track " + track(c.track);
        } else if constexpr (std::is_same_v<T, SetTrackMuted>) {
          return std::string(c.muted ? "muted" : "unmuted") + " track " + track(c.track);
        } else if constexpr (std::is_same_v<T, SetTrackLocked>) {
          return std::string(c.locked ? "locked" : "unlocked") + " track " + track(c.track);
        } else if constexpr (std::is_same_v<T, RippleDelete>) {
          return "ripple-deleted clip " + id(c.clip) + " (later clips closed the gap)";
        } else if constexpr (std::is_same_v<T, ShiftClips>) {
          return "shifted clips on track " + track(c.track) + " from " + secs(c.from) + " by " + signed_secs(c.delta);
        } else if constexpr (std::is_same_v<T, RippleInsert>) {
          return "ripple-inserted media " + id(c.media) + " at " + secs(c.at) + " on track " + track(c.track) +
                 " (later clips moved right)";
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
  std::string s = phrase(command.value, tracks, aftermath.landed_seconds);
  if (change) {
    using TC = vantrel_engine::TimelineChange;
    if (change->is<TC::Created>()) {
      s += " (new clip " + id(change->as<TC::Created>().clip.value) + ")";
    } else if (change->is<TC::CreatedTrack>()) {
      // A named track is named by the phrase already.
      const auto* add = std::get_if<AddTrack>(&command.value);
      if (!add || blank(add->name)) s += " " + track_title(tracks, change->as<TC::CreatedTrack>().track.value);
    } else if (change->is<TC::CreatedMarker>()) s += " (marker " + id(change->as<TC::CreatedMarker>().marker.value) + ")";
  }
  return s + aftermath_text(aftermath, tracks);
}

}  // namespace vantrel_ai::agent
