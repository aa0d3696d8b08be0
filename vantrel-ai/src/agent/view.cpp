/*
 * Turns the project and the editor's selection into one compact JSON text and puts it behind a
 * fixed prompt, as the system message for the model. ProjectView::capture walks the tracks in the
 * timeline's order, then the media, markers and canvas, and builds a JSON tree; clip_json and
 * content_keys fill in the entry of each clip. state_text writes that tree and the editor's own
 * through write_compact, and system_message joins the result to the prompt. Many settings are
 * written only when they differ from their default, so a missing key has a meaning of its own.
 */
#include "vantrel_ai/agent.hpp"
#include "vantrel_ai/wire_view.hpp"

#include "format.hpp"

#include "vantrel_models/effects.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vantrel_ai::agent {
namespace vm = vantrel_models;
using json = nlohmann::json;

namespace {

using detail::seconds;

// The switch has no default label, so a compiler that checks enum switches can point out a kind
// added later. A value outside the enum falls through to the last return and reads as "video".
std::string_view kind_word(vm::TrackKind kind) {
  switch (kind) {
    case vm::TrackKind::Video: return "video";
    case vm::TrackKind::Audio: return "audio";
    case vm::TrackKind::Text: return "text";
    case vm::TrackKind::Sticker: return "sticker";
    case vm::TrackKind::Effect: return "effect";
    case vm::TrackKind::Filter: return "filter";
    case vm::TrackKind::Adjustment: return "adjustment";
  }
  return "video";
}

// Indexed by the numeric value of a marker's colour in capture, so the order matters, and the mask
// used there relies on there being exactly eight words.
constexpr std::string_view kColorWords[] = {"teal", "blue", "purple", "pink", "red", "orange", "yellow", "green"};

json rgba_json(const std::array<uint8_t, 4>& c) { return json::array({c[0], c[1], c[2], c[3]}); }

// Makes any byte string fit to be JSON text by writing it out and reading it back: the replace
// handler puts U+FFFD where the bytes are not UTF-8, so "a\xFFb" comes back as a, U+FFFD, b. It is
// used for file names, which a file system may let hold arbitrary bytes.
std::string clean_utf8(const std::string& s) {
  std::string dumped = json(s).dump(-1, ' ', false, json::error_handler_t::replace);
  return json::parse(dumped).get<std::string>();
}

// Adds the keys that say what a clip shows to the object clip_json is building. "content" is set
// on every path and tells the reader which other keys to expect.
void content_keys(json& o, const vm::Clip& clip, const vm::Project& project) {
  if (const auto* m = clip.content.media()) {
    const vm::MediaSource* media = project.media_source(m->media);
    // Source times count in the media's own frame rate, not the timeline's. When the media entry
    // is gone there is no such rate, so 24/1 stands in and the clip is still listed, with
    // "<missing>" as its file.
    vm::Rational rate = media ? media->frame_rate : vm::Rational{24, 1};
    o["content"] = "media";
    o["media"] = m->media.value;
    o["file"] = media ? clean_utf8(media->path.filename().empty() ? media->path.string()
                                                                   : media->path.filename().string())
                      : std::string("<missing>");
    o["source_start_seconds"] = seconds(m->source.start.value, rate);
    o["source_duration_seconds"] = seconds(m->source.duration.value, rate);
    return;
  }
  // A clip that is not media must hold generated content: the pointer is followed here without a
  // check.
  const auto& g = clip.content.generated()->generator;
  if (const auto* t = g.get_if<vm::Generator::Text>()) {
    o["content"] = "text";
    o["text"] = t->content;
  } else if (const auto* s = g.get_if<vm::Generator::SolidColor>()) {
    o["content"] = "solid";
    o["rgba"] = rgba_json(s->rgba);
  } else if (const auto* sh = g.get_if<vm::Generator::Shape>()) {
    o["content"] = "shape";
    o["shape"] = sh->shape == vm::Shape::Rectangle ? "rectangle" : "ellipse";
    o["rgba"] = rgba_json(sh->rgba);
    o["width"] = static_cast<double>(sh->width);
    o["height"] = static_cast<double>(sh->height);
  } else {
    // Generators without details of their own share this form. Whatever is not a sticker, effect
    // or filter is called an adjustment, so a new generator type needs its own arm here.
    o["content"] = "other";
    o["kind"] = g.is<vm::Generator::Sticker>() ? "sticker"
                : g.is<vm::Generator::Effect>() ? "effect"
                : g.is<vm::Generator::Filter>() ? "filter"
                                                 : "adjustment";
  }
}

// Builds the entry of one clip. The track is passed along because a transition is looked up there
// and not in the clip; the project gives the frame rate and the media table.
json clip_json(const vm::Clip& clip, const vm::Track& track, const vm::Project& project) {
  const vm::Rational rate = project.timeline.frame_rate;
  json o = json::object();
  o["id"] = clip.id.value;
  o["start_seconds"] = seconds(clip.timeline.start.value, rate);
  o["duration_seconds"] = seconds(clip.timeline.duration.value, rate);
  // The stored whole frame counts stand beside the seconds, so an exact position can be read
  // without converting back.
  o["start_frames"] = clip.timeline.start.value;
  o["duration_frames"] = clip.timeline.duration.value;
  content_keys(o, clip, project);
  if (clip.link) o["link"] = clip.link->value;
  // Compares the two parts instead of dividing, so 3/3 counts as normal speed and gets no key,
  // while 3/2 is written as 1.5. A zero denominator is written as 0.0 and never divided by.
  if (clip.speed.num != clip.speed.den)
    o["speed"] = clip.speed.den == 0 ? 0.0 : static_cast<double>(clip.speed.num) / clip.speed.den;
  if (clip.reversed) o["reversed"] = true;
  // is_constant() is asked first because the value is dereferenced right after it. A constant
  // curve at anything but 1.0 is marked as a ramp too.
  if (!(clip.speed_curve.is_constant() && *clip.speed_curve.constant_value() == 1.0f)) o["speed_ramp"] = true;
  if (!clip.preserve_pitch) o["pitch_follows_speed"] = true;
  // A volume that has no single constant value gives a null pointer and so no "volume" key, the
  // same as a plain volume of 1.0.
  if (const float* v = clip.volume.constant_value(); v && *v != 1.0f) o["volume"] = static_cast<double>(*v);
  if (clip.fade_in >= 1) o["fade_in"] = seconds(clip.fade_in, rate);
  if (clip.fade_out >= 1) o["fade_out"] = seconds(clip.fade_out, rate);
  if (!(clip.crop == vm::CropRect{})) {
    const auto& c = clip.crop;
    // The crop is stored as a corner and a size but written as the share cut from the left, top,
    // right and bottom edges. With x = 0.25 and w = 0.5 the right share is 1 - 0.25 - 0.5 = 0.25.
    const float right = 1.0f - c.x - c.w;
    const float bottom = 1.0f - c.y - c.h;
    o["crop"] = json::array({static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(right),
                             static_cast<double>(bottom)});
  }
  if (clip.flip_h) o["flip_h"] = true;
  if (clip.flip_v) o["flip_v"] = true;
  if (!clip.effects.empty()) {
    json effects = json::array();
    for (const auto& e : clip.effects) {
      json ev = json::object();
      ev["effect"] = e.effect_id;
      // Parameters can be read only with the effect's definition. An effect whose id has no
      // definition is still listed, by its id alone.
      if (const vm::EffectDef* def = vm::effect_def(e.effect_id)) {
        json params = json::object();
        for (const auto& [id, value] : wire::effect_param_values(e, def->params))
          params[id] = value;
        if (!params.empty()) ev["params"] = std::move(params);
      }
      effects.push_back(std::move(ev));
    }
    o["effects"] = std::move(effects);
  }
  if (const vm::Transition* t = track.transition_from(clip.id)) o["transition"] = t->transition_id;
  return o;
}

}  // namespace

// The in and out points are written only when set, so a missing key means no point and cannot be
// mistaken for 0. The selection and the playhead are always there.
json EditorView::to_json() const {
  json o = json::object();
  if (in_point_seconds) o["in_point_seconds"] = *in_point_seconds;
  if (out_point_seconds) o["out_point_seconds"] = *out_point_seconds;
  o["selected_clips"] = selected_clips;
  o["playhead_seconds"] = playhead_seconds;
  return o;
}

// Copies what the model needs out of the project into a JSON tree, so the view keeps its values
// when the project is edited later; a new capture is needed to see such edits.
ProjectView ProjectView::capture(const vm::Project& project) {
  const vm::Timeline& tl = project.timeline;
  const vm::Rational rate = tl.frame_rate;
  json o = json::object();
  json tracks = json::array();
  int64_t end = 0;
  for (vm::TrackId id : tl.order) {
    const vm::Track* track = tl.track(id);
    // The order list may name a track the timeline does not hold; such an id is skipped and does
    // not count towards the duration.
    if (!track) continue;
    // The project lasts as long as its longest track. Starting from 0 gives an empty timeline a
    // duration of zero.
    end = std::max(end, track->end());
    json t = json::object();
    t["id"] = id.value;
    t["kind"] = kind_word(track->kind);
    // As its header shows it, and as every refusal the model is told names it.
    t["name"] = tl.track_title(id);
    t["enabled"] = track->enabled;
    t["muted"] = track->muted;
    t["locked"] = track->locked;
    json clips = json::array();
    for (const vm::Clip* clip : track->sorted_clips()) clips.push_back(clip_json(*clip, *track, project));
    t["clips"] = std::move(clips);
    tracks.push_back(std::move(t));
  }
  o["tracks"] = std::move(tracks);

  // Holds a media entry until the rows are in order. The id is kept beside the JSON value for
  // order_media_by_id, and the values are moved into the array only afterwards.
  struct MediaRow {
    uint64_t id;
    json value;
  };
  std::vector<MediaRow> media;
  media.reserve(project.media.size());
  for (const auto& [id, m] : project.media) {
    json v = json::object();
    v["id"] = id.value;
    v["file"] = clean_utf8(m.path.filename().empty() ? m.path.string() : m.path.filename().string());
    v["duration_seconds"] = seconds(m.duration.value, m.frame_rate);
    v["fps"] = m.frame_rate.den == 0 ? 0.0 : static_cast<double>(m.frame_rate.num) / m.frame_rate.den;
    v["width"] = m.width;
    v["height"] = m.height;
    v["has_audio"] = m.has_audio;
    media.push_back({id.value, std::move(v)});
  }
  wire::order_media_by_id(media);
  json media_json = json::array();
  for (auto& m : media) media_json.push_back(std::move(m.value));
  o["media"] = std::move(media_json);

  if (!tl.markers.empty()) {
    json markers = json::array();
    for (const auto& m : tl.markers) {
      json v = json::object();
      v["id"] = m.id.value;
      if (!m.name.empty()) v["name"] = m.name;
      // The mask keeps the index within the eight words whatever number the colour holds: 9 & 7 is
      // 1, which gives "blue".
      v["color"] = kColorWords[static_cast<int>(m.color) & 7];
      v["at_seconds"] = seconds(m.tick.value, rate);
      v["at_frames"] = m.tick.value;
      markers.push_back(std::move(v));
    }
    o["markers"] = std::move(markers);
  }
  if (!(tl.canvas == vm::CanvasSettings{})) {
    o["canvas"] = json{{"aspect", std::string(vm::canvas_aspect_name(tl.canvas.aspect))},
                       {"background", json::array({tl.canvas.background[0], tl.canvas.background[1],
                                                   tl.canvas.background[2]})}};
  }
  o["name"] = project.name;
  o["frame_rate_fps"] = rate.den == 0 ? 0.0 : static_cast<double>(rate.num) / rate.den;
  o["duration_seconds"] = seconds(end, rate);
  return ProjectView{std::move(o)};
}

namespace {

// The compact writer of the state text: the same text as the JSON library's
// own compact form, written in one pass into one buffer, since the view of a
// large project is written at every request and every describe_project call.
void write_string(const std::string& s, std::string& out) {
  out += '"';
  // Start of the stretch not yet copied. Plain characters only move i on; the stretch is appended
  // in one piece when a character needs an escape, and once more after the loop for the tail.
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The cast to unsigned matters here: bytes of 0x80 and above, the parts of longer UTF-8
    // characters, would be negative as a signed char and be taken for control characters. They are
    // copied as they are.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      }
    }
  }
  out.append(s, run, std::string::npos);
  out += '"';
}

// Appends a value to the buffer, calling itself for each member and element, so the stack used
// grows with the nesting. Object keys come in the library's sorted order, not in the order they
// were set.
void write_compact(const json& v, std::string& out) {
  switch (v.type()) {
    case json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : v.items()) {
        if (!first) out += ',';
        first = false;
        write_string(key, out);
        out += ':';
        write_compact(item, out);
      }
      out += '}';
      break;
    }
    case json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        write_compact(item, out);
      }
      out += ']';
      break;
    }
    case json::value_t::string: write_string(v.get_ref<const std::string&>(), out); break;
    case json::value_t::number_integer: out += std::to_string(v.get<int64_t>()); break;
    case json::value_t::number_unsigned: out += std::to_string(v.get<uint64_t>()); break;
    case json::value_t::number_float: {
      const double d = v.get<double>();
      // JSON has no way to write infinity or NaN, and the library writes null for them as well.
      if (!std::isfinite(d)) {
        out += "null";
        break;
      }
      // Left to the library because std::to_string would give six fixed decimals: 2.0 must come
      // out as 2.0, not 2.000000, and small differences must survive.
      out += v.dump();
      break;
    }
    case json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
    default: out += "null"; break;
  }
}

}  // namespace

// Writes the outer object by hand so that neither tree has to be copied into a third one. "editor"
// comes before "project", as sorted keys would. The reserve is only a starting size.
std::string state_text(const ProjectView& project, const EditorView& editor) {
  std::string out;
  out.reserve(4096);
  out += "{\"editor\":";
  write_compact(editor.to_json(), out);
  out += ",\"project\":";
  write_compact(project.to_json(), out);
  out += '}';
  return out;
}

namespace {
// The text must end right where the state begins, and it names the 'editor' key that state_text
// writes. A hex escape such as \x94 takes in every hex digit after it, so the character that
// follows must not be one; here it is a space.
constexpr std::string_view kSystemPrompt =
    "You are the editing agent inside Vantrel, a video editor. You edit the user's timeline by calling tools; you never invent state.\n"
    "\n"
    "Rules:\n"
    "- All times are in seconds; they snap to whole frames at the project frame rate.\n"
    "- Ids (clips, tracks, media) are integers from the project state below. Never guess an id; call describe_project if unsure.\n"
    "- trim_clip sets a clip's new timeline start and duration. To cut the FIRST N seconds of a clip, INCREASE start by N and DECREASE duration by N (the source advances automatically). To cut the last N seconds, keep start and decrease duration.\n"
    "- Tracks stack bottom-to-top; later (higher) tracks composite on top. Media clips need video/audio tracks; titles need a text track; solids and shapes need a sticker track.\n"
    "- If a tool call is rejected, read the error and correct course; do not repeat the identical call.\n"
    "- The state below is a fresh snapshot of the project as it is now: it already reflects every edit applied so far, including ones made earlier in this conversation. Trust it over anything said earlier; use the conversation only to understand what the user is referring to.\n"
    "- describe_project returns this same state, kept current as you edit. When the user only asks a question, answer directly from the state below \xE2\x80\x94 do not call describe_project first. But once you have applied edits that move, resize, split, add, or remove clips this turn, call describe_project to read the new positions and ids before any further edit that depends on them: recompute, do not assume, and do not give up. Name clips and tracks by id and content so answers stay checkable; if the state cannot answer a question, say what is missing instead of guessing.\n"
    "- Clips on one track can never overlap, and a clip can only grow into free space. To lengthen a clip or insert into a packed track, first make room: move or shift the later clips on that track to the right (shift_clips, move_clip, or ripple_insert), then resize. If a tool call is rejected for an overlap or for exceeding the source media, read the error, re-inspect the current state, and adjust the plan \xE2\x80\x94 never abandon the task for lack of state you can fetch.\n"
    "\n"
    "Current state (the user's selection and playhead are in 'editor'):\n";
}  // namespace

std::string system_message(const ProjectView& project, const EditorView& editor) {
  std::string out(kSystemPrompt);
  out += state_text(project, editor);
  return out;
}

}  // namespace vantrel_ai::agent
