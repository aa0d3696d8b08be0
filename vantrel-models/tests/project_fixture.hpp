/*
 * Builds one project in memory by assigning record fields by hand, so nothing checks or adjusts
 * the values. Small helpers make a time range, wrap it in a clip and start an empty track;
 * rich_project inserts the clips and hands the track to put, which stores it and indexes its
 * clips. A track must therefore be complete before put receives it. Many values are awkward for a
 * text format, such as quotes, control characters, negative zero and the largest 64-bit integer.
 */
#pragma once
// A project that holds every record, every enumeration variant and every key
// a writer may leave out, built directly so that the file tests do not depend
// on the edit operations.

#include "vantrel_models/project.hpp"

namespace fixture {

using namespace vantrel_models;

inline TimeRange range(int64_t start, int64_t duration, Rational rate = {30, 1}) {
  return TimeRange{RationalTime{start, rate}, RationalTime{duration, rate}};
}

// The source range has as many ticks as the timeline range but counts them at 24000/1001, so the
// two do not last equally long: 150 ticks are 5 s on the 30/1 timeline and about 6.26 s in the
// source.
inline Clip media_clip(uint64_t id, uint64_t media, int64_t start, int64_t duration) {
  Clip c;
  c.id = ClipId{id};
  c.content = ClipSource::Media{MediaId{media}, range(0, duration, {24000, 1001})};
  c.timeline = range(start, duration);
  return c;
}

inline Clip generated_clip(uint64_t id, Generator g, int64_t start, int64_t duration) {
  Clip c;
  c.id = ClipId{id};
  c.content = ClipSource::Generated{std::move(g)};
  c.timeline = range(start, duration);
  return c;
}

inline Track track(uint64_t id, TrackKind kind, std::string name) {
  Track t;
  t.id = TrackId{id};
  t.kind = kind;
  t.name = std::move(name);
  return t;
}

inline void put(Project& p, Track t) {
  // The index is a snapshot of the clips present now; a clip inserted into the track later would
  // have no entry. The move comes last because the lines before it still read the track.
  for (const auto& [cid, c] : t.clips) p.timeline.clip_index[cid] = t.id;
  p.timeline.order.push_back(t.id);
  p.timeline.tracks[t.id] = std::move(t);
}

// Tracks are put with ids 20, 5, 6, 7, 8, 9 and 30, so the stored order differs from ascending id,
// and code that sorted the list would change the project.
inline Project rich_project() {
  Project p;
  p.schema = ProjectSchema::current();
  p.schema.extensions = {"a", "b"};
  p.id = 77;
  p.name = "Trip \"summer\" \xc3\xa9t\xc3\xa9";
  p.metadata = {"two days\nby the sea", std::string("")};
  p.timeline.frame_rate = {30, 1};

  MediaSource clip_file;
  clip_file.id = MediaId{3};
  // The literal is split because d and e are hex digits: unbroken, the second escape would swallow
  // them and no longer stand for one byte.
  clip_file.path = "/home/user/V\xc3\xad" "deos/beach.mp4";
  clip_file.width = 1920;
  clip_file.height = 1080;
  clip_file.frame_rate = {24000, 1001};
  clip_file.duration = {7200, {24000, 1001}};
  clip_file.has_audio = true;
  p.media[clip_file.id] = clip_file;
  MediaSource still;
  still.id = MediaId{9};
  still.path = "C:\\pictures\\logo.png";
  still.width = 512;
  still.height = 512;
  still.frame_rate = {25, 1};
  still.duration = {125, {25, 1}};
  still.is_image = true;
  p.media[still.id] = still;

  Track audio = track(20, TrackKind::Audio, "Music");
  audio.muted = true;
  audio.duck_source = true;
  Clip music = media_clip(10, 3, 0, 300);
  music.link = LinkId{4};
  music.volume = ScalarParam::keyframed({{0, 1.0f, {}}, {120, 1.0f, Easing::ease_out()}});
  music.fade_in = 15;
  music.fade_out = -3;
  music.preserve_pitch = false;
  music.denoise = true;
  // Unsorted and partly outside the source range of 0 to 300; direct assignment skips the
  // filtering that set_clip_beats does.
  music.beats = {0, 12, -5, INT64_MAX};
  audio.clips.insert(music);
  put(p, std::move(audio));

  Track video = track(5, TrackKind::Video, "Main");
  video.enabled = false;
  video.locked = true;
  Clip a = media_clip(11, 3, 0, 150);
  a.link = LinkId{4};
  a.transform.position = Vec2Param::keyframed({{0, {0.0f, 0.0f}, Easing::bezier(0.25f, 0.1f, 0.25f, 1.0f)},
                                               {30, {0.1f, -0.2f}, Easing::ease_in()}});
  a.transform.anchor_point = Vec2Param::constant({0.5f, 0.25f});
  a.transform.scale = ScalarParam::constant(1.5f);
  a.transform.rotation = ScalarParam::keyframed({{0, 0.0f, Easing::ease_in_out()}, {10, 90.0f, {}}});
  a.transform.opacity = ScalarParam::constant(0.8f);
  a.speed = {1, 2};
  a.reversed = true;
  a.speed_curve = ScalarParam::keyframed({{0, 1.0f, {}}, {1000, 2.0f, {}}});
  a.crop = {0.1f, -0.0f, 0.8f, 0.9f};
  a.flip_h = true;
  a.flip_v = true;
  EffectInstance blur;
  blur.effect_id = "blur";
  blur.params["radius"] = ScalarParam::constant(4.0f);
  blur.params["amount"] = ScalarParam::keyframed({{0, 0.0f, {}}, {5, 1.0f, Easing::ease_out()}});
  blur.params["a"] = ScalarParam::constant(0.0f);
  // The float nearest to 1e13 is 9999999827968, so the text needs enough digits to lead back to
  // the same float.
  blur.params["ab"] = ScalarParam::constant(1e13f);
  EffectInstance plain;
  plain.effect_id = "vignette";
  a.effects = {blur, plain};
  Clip b = media_clip(12, 9, 150, 60);
  b.speed = {1, 1};
  video.clips.insert(a);
  video.clips.insert(b);
  // Clip 11 ends at tick 0 + 150 = 150, just where clip 12 starts, so the two sides of the
  // transition touch.
  video.transitions.push_back(Transition{ClipId{11}, ClipId{12}, "cross_dissolve", 12});
  put(p, std::move(video));

  Track text = track(6, TrackKind::Text, "Titles");
  TextStyle style;
  style.font = "Noto Sans";
  style.size = 72.5f;
  style.bold = true;
  style.italic = true;
  style.underline = true;
  style.case_ = TextCase::Title;
  style.fill = {1, 2, 3, 4};
  style.letter_spacing = -0.5f;
  style.line_spacing = 1.2f;
  style.align_h = TextAlignH::Right;
  style.align_v = TextAlignV::Bottom;
  style.wrap = false;
  style.stroke = TextStroke{{0, 0, 0, 255}, 2.0f};
  style.background = TextBackground{{10, 20, 30, 128}, 8.0f};
  style.shadow = TextShadow{{0, 0, 0, 200}, 3.0f, 1.5f};
  text.clips.insert(generated_clip(13, Generator::Text{"Hello \"world\"\t\x01", style}, 0, 90));
  put(p, std::move(text));

  Track sticker = track(7, TrackKind::Sticker, "Shapes");
  sticker.clips.insert(generated_clip(14, Generator::SolidColor{{255, 0, 0, 255}}, 0, 30));
  sticker.clips.insert(
      generated_clip(15, Generator::Shape{Shape::Ellipse, {0, 255, 0, 128}, 320.0f, 240.5f}, 30, 30));
  sticker.clips.insert(generated_clip(16, Generator::Sticker{}, 60, 30));
  put(p, std::move(sticker));

  Track effect = track(8, TrackKind::Effect, "Effects");
  effect.clips.insert(generated_clip(17, Generator::Effect{}, 0, 30));
  put(p, std::move(effect));
  Track filter = track(9, TrackKind::Filter, "Filters");
  filter.clips.insert(generated_clip(18, Generator::Filter{}, 0, 30));
  put(p, std::move(filter));
  Track adjust = track(30, TrackKind::Adjustment, "Adjust");
  adjust.clips.insert(generated_clip(19, Generator::Adjustment{}, 0, 30));
  put(p, std::move(adjust));

  const MarkerColor colors[] = {MarkerColor::teal, MarkerColor::blue,   MarkerColor::purple, MarkerColor::pink,
                                MarkerColor::red,  MarkerColor::orange, MarkerColor::yellow, MarkerColor::green};
  uint64_t n = 1;
  for (MarkerColor c : colors) {
    // n * 10 is unsigned and braces reject a narrowing conversion, hence the cast. The first
    // marker is m1 at tick 10, the last m8 at tick 80.
    p.timeline.markers.push_back(Marker{MarkerId{n}, {static_cast<int64_t>(n * 10), {30, 1}}, "m" + std::to_string(n), c});
    ++n;
  }
  p.timeline.canvas = CanvasSettings{CanvasAspect::Tall9x16, {1, 2, 3}};
  return p;
}

}  // namespace fixture
