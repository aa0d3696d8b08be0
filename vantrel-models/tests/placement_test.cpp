#include "fixture.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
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
  // Fades, link and speed ramp as before: the fade-out moves right, the ramp
  // stays with the left part.
  EXPECT_EQ(l.fade_in, 5);
  EXPECT_EQ(l.fade_out, 0);
  EXPECT_EQ(r.fade_in, 0);
  EXPECT_EQ(r.fade_out, 7);
  EXPECT_FALSE(r.link);
  EXPECT_EQ(l.link, whole.link);
  EXPECT_EQ(l.speed_curve, whole.speed_curve);
  EXPECT_EQ(r.speed_curve, ScalarParam::constant(1.0f));
  // Keyframes before the cut stay left, later ones move right by the cut.
  EXPECT_EQ(l.volume.keyframes()->front().t, 10);
  EXPECT_EQ(l.volume.keyframes()->back().t, 20);
  EXPECT_EQ(r.volume.keyframes()->front().t, 0);
  EXPECT_EQ(r.volume.keyframes()->back().t, 10);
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
