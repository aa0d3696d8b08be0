#include "fixture.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

namespace vantrel_models {
namespace {

using namespace vantrel_models::testing;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(AddMediaClip, LengthAtTimelineRate) {
  Fixture f;  // 30/1
  const TrackId v = f.add_track(TrackKind::Video);
  const MediaId m = f.add_media({1000, 1}, 1'000'000);
  const std::pair<int64_t, int64_t> cases[] = {{2000, 60}, {10, 1}, {50, 2}, {17, 1}};
  int64_t pos = 0;
  for (auto [source_len, expected] : cases) {
    auto id = f.project.add_media_clip(v, m, range(0, source_len, {1000, 1}), f.at(pos));
    ASSERT_TRUE(id.ok()) << error_text(id);
    EXPECT_EQ(f.clip(*id).timeline, f.span(pos, expected));
    pos += 100;
  }
}

TEST(AddMediaClip, ChecksInOrder) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId t = f.add_track(TrackKind::Text);
  const MediaId m = f.add_media({1000, 1}, 5000);
  const MediaId still = f.add_media({1000, 1}, 1, true);
  struct Case {
    TrackId track;
    MediaId media;
    TimeRange source;
    RationalTime pos;
    const char* error;
  };
  const Rational mr{1000, 1};
  const Case cases[] = {
      {v, MediaId{0}, range(0, 10, {7, 1}), {0, {7, 1}}, "unknown media: MediaId#0"},
      {v, m, range(0, 10, {30, 1}), f.at(0),
       "rate mismatch: expected Rational { num: 1000, den: 1 }, got Rational { num: 30, den: 1 }"},
      {v, m, range(0, 10, mr), {0, {25, 1}},
       "rate mismatch: expected Rational { num: 30, den: 1 }, got Rational { num: 25, den: 1 }"},
      {v, m, range(0, 0, mr), f.at(0), "invalid time range (negative or zero duration where positive required)"},
      {v, m, range(-1, 10, mr), f.at(0), "source range is outside the media bounds"},
      {v, m, range(1, 5000, mr), f.at(0), "source range is outside the media bounds"},
      {v, still, range(-1, 10, mr), f.at(0), "source range is outside the media bounds"},
      {v, m, range(kMax - 5, 1, mr), f.at(0), "source range is outside the media bounds"},
      {v, m, range(0, 1000, mr), f.at(kMax - 3), "time arithmetic overflow"},
  };
  for (const auto& c : cases) {
    auto r = f.project.add_media_clip(c.track, c.media, c.source, c.pos);
    EXPECT_EQ(error_text(r), c.error);
  }
  EXPECT_EQ(error_text(f.project.add_media_clip(t, m, range(0, 10, mr), f.at(0))),
            "track TrackId#" + std::to_string(t.value) + " (Text) cannot hold this clip");
  EXPECT_TRUE(f.project.timeline.clip_index.empty());
  // Exactly the media's length, and any length of a still image.
  EXPECT_TRUE(f.project.add_media_clip(v, m, range(0, 5000, mr), f.at(0)).ok());
  EXPECT_TRUE(f.project.add_media_clip(v, still, range(0, 99999, mr), f.at(1000)).ok());
}

// A clip that cannot be placed leaves its id to the next clip made, so a copy
// of the project where an edit was refused goes on giving the ids the
// original gives.
TEST(AddMediaClip, AFailedPlacementLeavesItsIdForTheNextClip) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId t = f.add_track(TrackKind::Text);
  const MediaId m = f.add_media(f.rate, 100);
  const ClipId first = *f.project.add_media_clip(v, m, f.span(0, 10), f.at(0));
  EXPECT_FALSE(f.project.add_media_clip(v, MediaId{0}, f.span(0, 10), f.at(20)).ok());
  EXPECT_FALSE(f.project.add_media_clip(t, m, f.span(0, 10), f.at(20)).ok());
  EXPECT_FALSE(f.project.add_media_clip(v, m, f.span(0, 10), f.at(5)).ok());  // overlaps the first
  const ClipId next = *f.project.add_media_clip(v, m, f.span(0, 10), f.at(20));
  EXPECT_EQ(next.value, first.value + 1);
}

TEST(AddGeneratedClip, ChecksAndNonFiniteSizes) {
  Fixture f;
  const TrackId t = f.add_track(TrackKind::Text);
  const TrackId s = f.add_track(TrackKind::Sticker);
  EXPECT_EQ(error_text(f.project.add_generated_clip(t, text_generator(), range(0, 5, {25, 1}))),
            "rate mismatch: expected Rational { num: 30, den: 1 }, got Rational { num: 25, den: 1 }");
  EXPECT_EQ(error_text(f.project.add_generated_clip(t, text_generator(), f.span(0, 0))),
            "invalid time range (negative or zero duration where positive required)");
  Generator nan_text = text_generator();
  nan_text.get_if<Generator::Text>()->style.size = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(error_text(f.project.add_generated_clip(t, nan_text, f.span(0, 5))),
            "invalid parameter: text size must be finite");
  Generator shape = Generator::Shape{Shape::Rectangle, {}, std::numeric_limits<float>::infinity(), 3};
  EXPECT_EQ(error_text(f.project.add_generated_clip(s, shape, f.span(0, 5))),
            "invalid parameter: shape size must be finite");
  auto ok = f.project.add_generated_clip(t, text_generator("words"), f.span(-5, 5));  // start not checked
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(f.clip(*ok).content.generated()->generator.get_if<Generator::Text>()->content, "words");
}

struct SplitFixture : Fixture {
  TrackId v;
  MediaId m;
  ClipId cid;
  SplitFixture(bool reversed) : Fixture({25, 1}) {
    v = add_track(TrackKind::Video);
    m = add_media({1000, 1}, 100000);
    cid = *project.add_media_clip(v, m, range(0, 4000, {1000, 1}), at(100));
    // 4000 source ticks at speed 2/1 fill 50 timeline ticks.
    Clip& c = *project.clip(cid);
    c.speed = {2, 1};
    c.reversed = reversed;
    project.timeline.track(v)->clips.set_range(cid, span(100, 50));
  }
};

TEST(SplitClip, SourceRangesForwardAndReversed) {
  for (bool reversed : {false, true}) {
    SplitFixture f(reversed);
    auto right = f.project.split_clip(f.cid, f.at(125));
    ASSERT_TRUE(right.ok()) << error_text(right);
    const Clip& l = f.clip(f.cid);
    const Clip& r = f.clip(*right);
    EXPECT_EQ(l.timeline, f.span(100, 25));
    EXPECT_EQ(r.timeline, f.span(125, 25));
    EXPECT_EQ(l.content.media()->source, range(reversed ? 2000 : 0, 2000, {1000, 1}));
    EXPECT_EQ(r.content.media()->source, range(reversed ? 0 : 2000, 2000, {1000, 1}));
    EXPECT_EQ(r.speed, (Rational{2, 1}));
    EXPECT_EQ(r.reversed, reversed);
  }
}

TEST(SplitClip, Refusals) {
  SplitFixture f(false);
  EXPECT_EQ(error_text(f.project.split_clip(ClipId{0}, f.at(120))), "unknown clip: ClipId#0");
  EXPECT_EQ(error_text(f.project.split_clip(f.cid, RationalTime{120, {30, 1}})),
            "rate mismatch: expected Rational { num: 25, den: 1 }, got Rational { num: 30, den: 1 }");
  for (int64_t at : {100, 150, 99, 151})
    EXPECT_EQ(error_text(f.project.split_clip(f.cid, f.at(at))),
              "invalid time range (negative or zero duration where positive required)");
  Clip& c = *f.project.clip(f.cid);
  c.content.media()->source.duration.value = 1;
  EXPECT_EQ(error_text(f.project.split_clip(f.cid, f.at(120))),
            "invalid time range (negative or zero duration where positive required)");
  c.content.media()->source.duration.value = 4000;
  // A speed that only a file can hold is refused, not divided by.
  c.speed = {1, 0};
  const Project before = f.project;
  EXPECT_EQ(error_text(f.project.split_clip(f.cid, f.at(120))), "invalid parameter: speed must be positive");
  EXPECT_EQ(f.project, before);
}

TEST(SplitClip, BothSidesKeepLookAndSound) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const ClipId id = f.media_clip(v, 100, 50);
  Clip& c = *f.project.clip(id);
  c.transform.opacity = ScalarParam::keyframed({{0, 0.0f, Easing::linear()}, {40, 1.0f, Easing::ease_in()}});
  c.transform.position = Vec2Param::constant({10, 20});
  c.volume = ScalarParam::keyframed({{10, 2.0f, Easing::linear()}, {20, 4.0f, Easing::linear()}, {30, 0.0f, Easing::linear()}});
  c.crop = CropRect{0.1f, 0.1f, 0.5f, 0.5f};
  c.flip_h = true;
  c.preserve_pitch = false;
  c.denoise = true;
  c.fade_in = 5;
  c.fade_out = 7;
  c.link = LinkId::next();
  c.speed_curve = *speed_curve_preset("hero");
  c.effects.push_back(EffectInstance{"vignette", {{"amount", ScalarParam::keyframed({{0, 0.0f, {}}, {50, 1.0f, {}}})}}});
  const Clip whole = c;

  auto right_id = f.project.split_clip(id, f.at(120));  // local cut at 20
  ASSERT_TRUE(right_id.ok());
  const Clip& l = f.clip(id);
  const Clip& r = f.clip(*right_id);
  // Both sides show what the whole clip showed at every tick.
  for (int64_t t = 100; t < 150; ++t) {
    const Clip& part = t < 120 ? l : r;
    const double local = static_cast<double>(t - part.timeline.start.value);
    const double whole_local = static_cast<double>(t - 100);
    EXPECT_FLOAT_EQ(part.transform.sample(local).opacity, whole.transform.sample(whole_local).opacity) << t;
    EXPECT_EQ(part.transform.sample(local).position_x, 10.0f);
    EXPECT_FLOAT_EQ(part.volume.value_at(local), whole.volume.value_at(whole_local)) << t;
    EXPECT_FLOAT_EQ(*part.effects[0].param_value_at("amount", local), *whole.effects[0].param_value_at("amount", whole_local));
  }
  EXPECT_TRUE(r.transform.position.is_constant());
  EXPECT_EQ(r.crop, whole.crop);
  EXPECT_TRUE(r.flip_h);
  EXPECT_FALSE(r.preserve_pitch);
  EXPECT_TRUE(r.denoise);
  // Fades and link as before: the fade-out moves right.
  EXPECT_EQ(l.fade_in, 5);
  EXPECT_EQ(l.fade_out, 0);
  EXPECT_EQ(r.fade_in, 0);
  EXPECT_EQ(r.fade_out, 7);
  EXPECT_FALSE(r.link);
  EXPECT_EQ(l.link, whole.link);
  // Keyframes before the cut stay left, later ones move right by the cut.
  EXPECT_EQ(l.volume.keyframes()->front().t, 10);
  EXPECT_EQ(l.volume.keyframes()->back().t, 20);
  EXPECT_EQ(r.volume.keyframes()->front().t, 0);
  EXPECT_EQ(r.volume.keyframes()->back().t, 10);
}

// Speed ramps of each shape: the presets, a constant other than 1, a curve
// with Bézier easings and one whose keyframes start and end inside the clip.
struct Ramp {
  const char* name;
  ScalarParam curve;
};
std::vector<Ramp> ramps() {
  std::vector<Ramp> out;
  for (const char* name : {"ramp_up", "ramp_down", "montage", "hero", "bullet"})
    out.push_back({name, *speed_curve_preset(name)});
  out.push_back({"constant 2", ScalarParam::constant(2.0f)});
  out.push_back({"bezier", ScalarParam::keyframed({{0, 0.5f, Easing::bezier(0.42f, 0.0f, 0.58f, 1.0f)},
                                                   {333, 3.0f, Easing::bezier(0.1f, 0.9f, 0.2f, 1.0f)},
                                                   {1000, 0.8f, Easing::linear()}})});
  out.push_back({"keys inside", ScalarParam::keyframed({{250, 0.5f, Easing::ease_in()}, {750, 2.0f, Easing::linear()}})});
  return out;
}

// A ramped clip at 100 on a 30 fps timeline, its source at `source_rate`
// starting 5 s in; its source range lasts 20 s.
struct RampFixture : Fixture {
  TrackId v;
  ClipId cid;
  bool reversed;
  RampFixture(const ScalarParam& curve, bool reversed_, Rational source_rate) : reversed(reversed_) {
    v = add_track(TrackKind::Video);
    const MediaId m = add_media(source_rate, 100 * source_rate.num / source_rate.den);
    cid = *project.add_media_clip(v, m, range(5 * source_rate.num / source_rate.den, 20 * source_rate.num / source_rate.den, source_rate), at(100));
    EXPECT_TRUE(project.set_clip_speed(cid, {1, 1}, reversed).ok());
    EXPECT_TRUE(project.set_speed_curve(cid, curve).ok());
  }
};

// The largest distance, in source ticks, between what a part shows at each
// of its ticks and what the whole clip showed there.
int64_t drift(const Clip& whole, const std::vector<const Clip*>& parts) {
  int64_t worst = 0;
  for (const Clip* part : parts) {
    for (int64_t t = part->timeline.start.value; t < part->timeline.end_value(); ++t) {
      const RationalTime at{t, part->timeline.start.rate};
      const auto a = part->source_time_at(at);
      const auto b = whole.source_time_at(at);
      EXPECT_TRUE(a.ok() && a->has_value() && b.ok() && b->has_value()) << t;
      if (!a.ok() || !a->has_value() || !b.ok() || !b->has_value()) return -1;
      worst = std::max<int64_t>(worst, std::llabs((*a)->value - (*b)->value));
    }
  }
  return worst;
}

// What a ramp's cut may move the picture by: a tick of the source's rounding,
// and for a finely counted source what the 32-bit solving of a Bézier
// easing gives (a hundred-thousandth of the source).
bool within_rounding(int64_t drift, const Clip& whole) {
  const int64_t length = whole.content.media()->source.duration.value;
  return drift >= 0 && drift <= std::max<int64_t>(1, length / 100000);
}

// A curve an edit could set: keyframe ticks 0..1000, values a ramp allows.
void expect_settable(const ScalarParam& curve) {
  EXPECT_TRUE(curve.validate().ok());
  if (const auto* keys = curve.keyframes()) {
    for (const auto& k : *keys) {
      EXPECT_GE(k.t, 0);
      EXPECT_LE(k.t, 1000);
      EXPECT_GE(k.v, 0.05f);
      EXPECT_LE(k.v, 100.0f);
    }
  }
}

// Runs `check` on a fresh ramped clip of each ramp, forwards and reversed,
// for picture (30 fps) and finely counted sources, named for a trace.
void for_each_ramped(const std::function<void(const std::string& name, RampFixture& f)>& check) {
  for (const Ramp& ramp : ramps()) {
    for (bool reversed : {false, true}) {
      for (Rational rate : {Rational{30, 1}, Rational{48000, 1}}) {
        RampFixture f(ramp.curve, reversed, rate);
        check(std::string(ramp.name) + (reversed ? " reversed" : "") + " at " + std::to_string(rate.num) + "/s", f);
      }
    }
  }
}

// Each part of a split ramped clip plays what that stretch of the whole clip
// played: the source is cut where the ramp's map puts the cut and each part
// keeps its stretch of the ramp, forwards and reversed, for picture (30 fps)
// and finely counted sources alike.
TEST(SplitClip, EachPartOfARampedClipPlaysWhatItsStretchPlayed) {
  for_each_ramped([](const std::string& name, RampFixture& f) {
    const bool reversed = f.reversed;
    const Clip whole = f.clip(f.cid);
    const int64_t length = whole.timeline.duration.value;
    for (int64_t cut : {int64_t{1}, length / 7, length * 2 / 5, length / 2, length - 1}) {
      SCOPED_TRACE(name + ", cut at " + std::to_string(cut) + " of " + std::to_string(length));
      Project p = f.project;
      auto right = p.split_clip(f.cid, f.at(100 + cut));
      ASSERT_TRUE(right.ok()) << error_text(right);
      const Clip& l = *p.clip(f.cid);
      const Clip& r = *p.clip(*right);
      const int64_t d = drift(whole, {&l, &r});
      EXPECT_TRUE(within_rounding(d, whole)) << d;
      // Together the parts hold the whole source range, each what it plays.
      const auto& ls = l.content.media()->source;
      const auto& rs = r.content.media()->source;
      EXPECT_EQ(ls.duration.value + rs.duration.value, whole.content.media()->source.duration.value);
      EXPECT_EQ(reversed ? rs.start.value : ls.start.value, whole.content.media()->source.start.value);
      expect_settable(l.speed_curve);
      expect_settable(r.speed_curve);
      // A retime of a part keeps its length: its ramp and source agree.
      for (const Clip* part : {&l, &r}) {
        auto again = p.reramped_clip(part->id, part->speed_curve);
        ASSERT_TRUE(again.ok());
        EXPECT_NEAR(static_cast<double>(again->timeline.duration.value),
                    static_cast<double>(part->timeline.duration.value), 1.0);
      }
    }
  });
}

// A trim of a ramped clip at either edge, inwards or outwards, keeps what the
// kept ticks played: the source edge comes from the ramp's map and the ramp
// is cut to the kept stretch; past the clip's old ends the speed holds the
// ramp's first or last value.
TEST(TrimClip, TheKeptPartOfARampedClipPlaysWhatItPlayed) {
  for_each_ramped([](const std::string& name, RampFixture& f) {
    const bool reversed = f.reversed;
    const Clip whole = f.clip(f.cid);
    const int64_t length = whole.timeline.duration.value;
    const std::pair<int64_t, int64_t> trims[] = {
        {100 + length / 3, length - length / 3},  // left edge in
        {100, length * 3 / 5},                    // right edge in
        {100 + 7, length / 2},                    // both in
        {60, length + 40},                        // left edge out
        {100, length + 45},                       // right edge out
    };
    for (auto [start, duration] : trims) {
      SCOPED_TRACE(name + ", trimmed to " + std::to_string(start) + "+" + std::to_string(duration) +
                   " from 100+" + std::to_string(length));
      Project p = f.project;
      auto done = p.trim_clip(f.cid, f.span(start, duration));
      ASSERT_TRUE(done.ok()) << error_text(done);
      const Clip& kept = *p.clip(f.cid);
      expect_settable(kept.speed_curve);
      // Over the ticks the clip had before, it shows what it showed.
      const int64_t from = std::max<int64_t>(start, 100), to = std::min(start + duration, 100 + length);
      Project cut = p;
      if (from > start) {
        ASSERT_TRUE(cut.trim_clip(f.cid, f.span(from, start + duration - from)).ok());
      }
      if (to < start + duration) {
        ASSERT_TRUE(cut.trim_clip(f.cid, f.span(from, to - from)).ok());
      }
      const int64_t d = drift(whole, {cut.clip(f.cid)});
      EXPECT_TRUE(within_rounding(d, whole)) << d;
      // Past its old ends it plays on at the ramp's edge speed, from
      // where the whole clip's source began or ended.
      const auto& source = whole.content.media()->source;
      const double per_tick = static_cast<double>(source.duration.value) / whole.speed_curve_area() /
                              static_cast<double>(length);
      auto expect_at = [&](int64_t t, double moved) {
        const double want = reversed ? static_cast<double>(source.start.value + source.duration.value - 1) - moved
                                     : static_cast<double>(source.start.value) + moved;
        EXPECT_NEAR(static_cast<double>((*kept.source_time_at({t, kept.timeline.start.rate}))->value), want, 1.0)
            << t;
      };
      if (start < 100) expect_at(start, whole.speed_curve.value_at(0.0) * per_tick * static_cast<double>(start - 100));
      if (start + duration > 100 + length) {
        const int64_t last = start + duration - 1;
        expect_at(last, static_cast<double>(source.duration.value) +
                            whole.speed_curve.value_at(1000.0) * per_tick * static_cast<double>(last - 100 - length));
      }
    }
  });
}

// A clip at 1x split, or its start trimmed in or out, where its source lies
// between two whole ticks of the file's rate (a variable-rate file's
// average, 29.97 or 25 fps on a 30 fps timeline): each part keeps the source
// time it had. Its frames are the
// clip's at every tick, its sound begins where the clip's was at its start
// and its beats stay where they were. Where the cut meets a whole source
// tick the parts keep no whole.
TEST(SplitClip, ACutBetweenTwoSourceTicksKeepsTheSourceTimeOfEachPart) {
  struct Case {
    Rational media_rate;
    const char* edit;  // "split", "trim" (its start moved on) or "trim earlier"
    bool keeps_whole;
  };
  const Case cases[] = {
      {{5100, 239}, "split", true},        {{35000, 3211}, "split", true},   {{30000, 1001}, "split", true},
      {{25, 1}, "split", true},            {{30, 1}, "split", false},        {{1000, 1}, "split", true},
      {{5100, 239}, "trim", true},         {{30000, 1001}, "trim", true},    {{30, 1}, "trim", false},
      {{5100, 239}, "trim earlier", true}, {{25, 1}, "trim earlier", true}, {{1000, 1}, "trim earlier", true},
      {{30, 1}, "trim earlier", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.media_rate.num) + "/" + std::to_string(c.media_rate.den) + " " + c.edit);
    Fixture f;
    const TrackId v = f.add_track(TrackKind::Video);
    const MediaId m = f.add_media(c.media_rate, RationalTime{600, {1, 1}}.rescale(c.media_rate).value);
    // Ten seconds of the file from its second 20, placed at 10 s.
    const RationalTime from = RationalTime{20, {1, 1}}.rescale(c.media_rate);
    const RationalTime length = RationalTime{10, {1, 1}}.rescale(c.media_rate);
    auto added = f.project.add_media_clip(v, m, {from, length}, f.at(300));
    ASSERT_TRUE(added.ok()) << error_text(added);
    const ClipId id = *added;
    for (int64_t b = from.value; b < from.value + length.value; b += length.value / 7) {
      f.project.clip(id)->beats.push_back(b);
    }
    const Clip whole = f.clip(id);
    const auto whole_beats = whole.beat_positions();
    // 5 s into the clip, as in a screen recording cut at 5 s; a tick later
    // where 5 s is a whole source tick (at 25 fps, and in milliseconds,
    // where the tick after it lies a third of a millisecond past one).
    const bool whole_at_5s = c.media_rate == Rational{25, 1} || c.media_rate == Rational{1000, 1};
    const int64_t cut = whole_at_5s ? 151 : 150;
    std::vector<ClipId> parts;
    const std::string edit = c.edit;
    if (edit == "split") {
      auto right = f.project.split_clip(id, f.at(300 + cut));
      ASSERT_TRUE(right.ok()) << error_text(right);
      parts = {id, *right};
    } else {
      const int64_t shift = edit == "trim" ? cut : -cut;
      auto trimmed = f.project.trim_clip(id, f.span(300 + shift, whole.timeline.duration.value - shift));
      ASSERT_TRUE(trimmed.ok()) << error_text(trimmed);
      parts = {id};
    }
    std::vector<int64_t> beats;
    for (ClipId p : parts) {
      const Clip& part = f.clip(p);
      EXPECT_EQ(part.origin.has_value(), c.keeps_whole);
      // Where its sound begins, in seconds of the file.
      const auto begins = part.recorded_start();
      ASSERT_TRUE(begins.has_value());
      const double at = static_cast<double>(begins->ticks) * c.media_rate.den / c.media_rate.num + begins->lead / 30.0;
      const double due = static_cast<double>(from.value) * c.media_rate.den / c.media_rate.num +
                         (part.timeline.start.value - 300) / 30.0;
      EXPECT_NEAR(at, due, 1e-9) << "part at tick " << part.timeline.start.value;
      // Its frames are the clip's, where the clip was.
      for (int64_t t = part.timeline.start.value; t < part.timeline.end_value(); ++t) {
        const auto shown = part.source_time_at(f.at(t));
        ASSERT_TRUE(shown.ok());
        ASSERT_TRUE(shown->has_value());
        if (t < whole.timeline.start.value) continue;
        const auto was = whole.source_time_at(f.at(t));
        ASSERT_TRUE(was.ok() && was->has_value());
        ASSERT_EQ(**shown, **was) << "at tick " << t;
      }
      for (int64_t b : part.beat_positions()) beats.push_back(b);
    }
    // The beats the parts play lie where the clip played them.
    std::vector<int64_t> kept;
    const int64_t first = f.clip(parts.front()).timeline.start.value;
    for (int64_t b : whole_beats)
      if (b >= first) kept.push_back(b);
    std::sort(beats.begin(), beats.end());
    EXPECT_EQ(beats, kept);
  }
}

TEST(SplitClip, GeneratedRightPartCopiesGenerator) {
  Fixture f;
  const TrackId t = f.add_track(TrackKind::Text);
  const ClipId id = f.text_clip(t, 0, 30);
  auto r = f.project.split_clip(id, f.at(10));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(f.clip(*r).content, f.clip(id).content);
  EXPECT_EQ(f.clip(*r).timeline, f.span(10, 20));
  EXPECT_EQ(f.clip(id).timeline, f.span(0, 10));
}

TEST(TrimClip, SourceFollowsForwardAndReversed) {
  for (bool reversed : {false, true}) {
    Fixture f({25, 1});
    const TrackId v = f.add_track(TrackKind::Video);
    const MediaId m = f.add_media({1000, 1}, 100000);
    const ClipId id = *f.project.add_media_clip(v, m, range(1000, 2000, {1000, 1}), f.at(100));
    f.project.clip(id)->reversed = reversed;
    ASSERT_TRUE(f.project.trim_clip(id, f.span(90, 60)).ok());
    EXPECT_EQ(f.clip(id).timeline, f.span(90, 60));
    EXPECT_EQ(f.clip(id).content.media()->source, range(reversed ? 1000 : 600, 2400, {1000, 1}));
  }
}

TEST(TrimClip, Refusals) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const MediaId m = f.add_media(f.rate, 100);
  const ClipId a = *f.project.add_media_clip(v, m, f.span(10, 50), f.at(0));
  const ClipId b = f.media_clip(v, 60, 10);
  const Project before = f.project;
  EXPECT_EQ(error_text(f.project.trim_clip(ClipId{0}, f.span(0, 0))),
            "invalid time range (negative or zero duration where positive required)");
  EXPECT_EQ(error_text(f.project.trim_clip(ClipId{0}, f.span(0, 5))), "unknown clip: ClipId#0");
  EXPECT_EQ(error_text(f.project.trim_clip(a, f.span(0, 61))),
            "clip overlaps an existing clip on TrackId#" + std::to_string(v.value));
  EXPECT_EQ(error_text(f.project.trim_clip(a, f.span(-11, 40))), "source range is outside the media bounds");
  EXPECT_EQ(error_text(f.project.trim_clip(a, f.span(0, 91))), "clip overlaps an existing clip on TrackId#" + std::to_string(v.value));
  f.project.clip(a)->speed = {-1, 1};
  EXPECT_EQ(error_text(f.project.trim_clip(a, f.span(0, 5))), "invalid parameter: speed must be positive");
  f.project.clip(a)->speed = {1, 1};
  EXPECT_EQ(f.project, before);
  // Overlapping only its own old place is fine.
  ASSERT_TRUE(f.project.trim_clip(a, f.span(5, 55)).ok());
  EXPECT_EQ(f.clip(a).content.media()->source, f.span(15, 55));
  (void)b;
}

TEST(MoveClip, SameAndOtherTrack) {
  Fixture f;
  const TrackId v1 = f.add_track(TrackKind::Video);
  const TrackId v2 = f.add_track(TrackKind::Video);
  const TrackId t = f.add_track(TrackKind::Text);
  const ClipId a = f.media_clip(v1, 0, 10);
  const ClipId b = f.media_clip(v2, 20, 10);
  ASSERT_TRUE(f.project.move_clip(a, v1, f.at(5)).ok());
  EXPECT_EQ(f.start_of(a), 5);
  EXPECT_EQ(error_text(f.project.move_clip(a, v1, f.at(-1))),
            "invalid time range (negative or zero duration where positive required)");
  EXPECT_EQ(error_text(f.project.move_clip(a, t, f.at(0))),
            "track TrackId#" + std::to_string(t.value) + " (Text) cannot hold this clip");
  EXPECT_EQ(error_text(f.project.move_clip(a, v2, f.at(25))),
            "clip overlaps an existing clip on TrackId#" + std::to_string(v2.value));
  EXPECT_EQ(error_text(f.project.move_clip(a, TrackId{0}, f.at(25))), "unknown track: TrackId#0");
  EXPECT_EQ(error_text(f.project.move_clip(ClipId{0}, v2, f.at(25))), "unknown clip: ClipId#0");
  ASSERT_TRUE(f.project.move_clip(a, v2, f.at(30)).ok());
  EXPECT_EQ(f.project.timeline.track_of_clip(a), v2);
  EXPECT_EQ(f.project.timeline.track(v1)->clips.size(), 0u);
  EXPECT_EQ(f.start_of(a), 30);
  (void)b;
}

TEST(RippleDelete, ClosesTheGap) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const ClipId a = f.media_clip(v, 0, 10);
  const ClipId b = f.media_clip(v, 15, 10);
  const ClipId c = f.media_clip(v, 30, 10);
  auto removed = f.project.ripple_delete(b);
  ASSERT_TRUE(removed.ok());
  EXPECT_EQ(removed->id, b);
  EXPECT_EQ(f.start_of(a), 0);
  EXPECT_EQ(f.start_of(c), 20);
  EXPECT_FALSE(f.project.clip(b));
  EXPECT_EQ(error_text(f.project.ripple_delete(b)), "unknown clip: ClipId#" + std::to_string(b.value));
}

TEST(RippleDelete, LateFailureChangesNothing) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const ClipId b = f.media_clip(v, 15, 10);
  f.media_clip(v, 30, 10);
  // A later clip at another rate (only a file can hold one) makes the whole
  // edit fail before anything moves or is removed.
  Clip odd = f.clip(f.media_clip(v, 50, 10));
  f.project.timeline.track(v)->clips.find(odd.id)->timeline = range(50, 10, {25, 1});
  const Project before = f.project;
  EXPECT_EQ(error_text(f.project.ripple_delete(b)),
            "rate mismatch: expected Rational { num: 30, den: 1 }, got Rational { num: 25, den: 1 }");
  EXPECT_EQ(f.project, before);

  Fixture g;
  const TrackId w = g.add_track(TrackKind::Video);
  const ClipId first = g.media_clip(w, 0, 10);
  const ClipId last = g.media_clip(w, 100, 10);
  g.project.timeline.track(w)->clips.find(first)->timeline = g.span(std::numeric_limits<int64_t>::min() + 5, 5);
  g.project.timeline.track(w)->clips.find(last)->timeline = g.span(std::numeric_limits<int64_t>::min() + 20, 10);
  g.project.timeline.track(w)->clips.find(first)->timeline.duration.value = kMax;
  const Project g_before = g.project;
  EXPECT_EQ(error_text(g.project.ripple_delete(first)), "time arithmetic overflow");
  EXPECT_EQ(g.project, g_before);
}

TEST(ShiftClips, Cases) {
  struct Case {
    int64_t at;
    int64_t delta;
    bool only_last_two;
    std::string result;  // "none", a start, or an error text
    std::vector<int64_t> starts;
  };
  const Case cases[] = {
      {20, -10, false, "10", {0, 10, 20}},
      {20, -11, false, "overlap", {0, 20, 30}},
      {20, -25, true, "invalid time range (negative or zero duration where positive required)", {20, 30}},
      {20, 0, false, "invalid time range (negative or zero duration where positive required)", {0, 20, 30}},
      {50, 5, false, "none", {0, 20, 30}},
      {0, 7, false, "7", {7, 27, 37}},
      {25, 100, false, "130", {0, 20, 130}},
  };
  for (const auto& c : cases) {
    Fixture f;
    const TrackId v = f.add_track(TrackKind::Video);
    std::vector<ClipId> ids;
    if (!c.only_last_two) ids.push_back(f.media_clip(v, 0, 10));
    ids.push_back(f.media_clip(v, 20, 10));
    ids.push_back(f.media_clip(v, 30, 10));
    auto r = f.project.shift_clips(v, f.at(c.at), f.at(c.delta));
    std::string got = !r.ok() ? r.error().to_string() : (*r ? std::to_string((*r)->value) : "none");
    const std::string want =
        c.result == "overlap" ? "clip overlaps an existing clip on TrackId#" + std::to_string(v.value) : c.result;
    EXPECT_EQ(got, want) << c.at << " " << c.delta;
    std::vector<int64_t> starts;
    for (ClipId id : ids) starts.push_back(f.start_of(id));
    EXPECT_EQ(starts, c.starts) << c.at << " " << c.delta;
  }
}

TEST(ShiftClips, RefusalsBeforeAnyMove) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const TrackId empty = f.add_track(TrackKind::Video);
  f.media_clip(v, 0, 10);
  const ClipId b = f.media_clip(v, 20, 10);
  f.media_clip(v, 40, 10);
  EXPECT_EQ(error_text(f.project.shift_clips(TrackId{0}, f.at(0), f.at(1))), "unknown track: TrackId#0");
  EXPECT_EQ(error_text(f.project.shift_clips(v, RationalTime{0, {1, 1}}, f.at(1))),
            "rate mismatch: expected Rational { num: 30, den: 1 }, got Rational { num: 1, den: 1 }");
  EXPECT_FALSE(*f.project.shift_clips(empty, f.at(0), f.at(5)));
  // One moving clip at another rate: nothing moves.
  f.project.timeline.track(v)->clips.find(b)->timeline.start.rate = {60, 2};
  const Project before = f.project;
  EXPECT_EQ(error_text(f.project.shift_clips(v, f.at(10), f.at(5))),
            "rate mismatch: expected Rational { num: 30, den: 1 }, got Rational { num: 60, den: 2 }");
  EXPECT_EQ(f.project, before);
  f.project.timeline.track(v)->clips.find(b)->timeline.start.rate = f.rate;
  // A tick overflow on the last clip: nothing moves either.
  f.project.timeline.track(v)->clips.find(b)->timeline.start.value = kMax - 100;
  const Project before2 = f.project;
  EXPECT_EQ(error_text(f.project.shift_clips(v, f.at(10), f.at(200))), "time arithmetic overflow");
  EXPECT_EQ(f.project, before2);
}

TEST(Media, InsertRemoveInUse) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  const MediaId m = f.add_media(f.rate, 100);
  const ClipId c = *f.project.add_media_clip(v, m, f.span(0, 10), f.at(0));
  EXPECT_EQ(error_text(f.project.remove_media(m)), "media MediaId#" + std::to_string(m.value) + " is still referenced by one or more clips");
  f.project.media.erase(m);
  EXPECT_EQ(error_text(f.project.remove_media(m)), "media MediaId#" + std::to_string(m.value) + " is still referenced by one or more clips");
  f.project.remove_clip(c);
  EXPECT_EQ(error_text(f.project.remove_media(m)), "unknown media: MediaId#" + std::to_string(m.value));
  const MediaId n = f.add_media(f.rate, 100);
  EXPECT_EQ(f.project.remove_media(n)->id, n);
  EXPECT_FALSE(f.project.remove_clip(c));
}

TEST(Media, FindByPathComponentsAndCanonicalForms) {
  namespace fs = std::filesystem;
  // A folder of this run's own: a name made from an id counter is the same in
  // every run, so runs at once would remove each other's file.
  std::string name = (fs::temp_directory_path() / "vantrel-models-find-XXXXXX").string();
  const fs::path dir = ::mkdtemp(name.data());
  fs::create_directories(dir / "sub");
  const fs::path file = dir / "clip.mp4";
  std::ofstream(file) << "x";
  Fixture f;
  MediaSource src = make_media(f.rate, 10);
  src.path = file;
  const MediaId id = f.project.insert_media(src);
  MediaSource win = make_media(f.rate, 10);
  win.path = "C:\\Media\\clip.mp4";
  const MediaId win_id = f.project.insert_media(win);

  const std::pair<fs::path, std::optional<MediaId>> cases[] = {
      {file, id},
      {dir.string() + "//clip.mp4", id},
      {dir.string() + "/./clip.mp4", id},
      {dir / "sub" / ".." / "clip.mp4", id},           // through the canonical form
      {dir / "missing.mp4", std::nullopt},
      {"C:\\Media\\clip.mp4", win_id},                 // the same text
      {"C:/Media//clip.mp4", std::nullopt},            // a backslash is an ordinary character here
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(f.project.find_media_by_path(query), expected) << query;
  fs::remove_all(dir);
  // Once the file is gone only the exact components match.
  EXPECT_EQ(f.project.find_media_by_path(file), id);
  EXPECT_EQ(f.project.find_media_by_path(dir / "sub" / ".." / "clip.mp4"), std::nullopt);
}

}  // namespace
}  // namespace vantrel_models
