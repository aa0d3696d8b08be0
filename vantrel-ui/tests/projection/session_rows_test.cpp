/*
 * Checks how a vm::Project is turned into the plain rows the interface shows: tracks, clips,
 * media, markers, transitions and their texts. Small builders make a 30/1 project, put() stores
 * tracks in it, and the tests pass it to to_session_record, or to narrower functions such as
 * clip_row and media_rows, then compare fields. Rows run from the last stored track to the first,
 * so the order of the put() calls decides the indexes used below. The edge room tests go further
 * and run the program's own trims to confirm the numbers in the rows.
 */
#include "vantrel_ui/projection/session_rows.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vm = vantrel_models;
namespace pj = vantrel_ui::projection;

namespace {

// Start and duration share one rate. The default of 30/1 is that of project_at_30, so bare numbers
// in the tests are timeline ticks unless a rate is given.
vm::TimeRange range(int64_t start, int64_t duration, vm::Rational rate = {30, 1}) {
  return vm::TimeRange{vm::RationalTime{start, rate}, vm::RationalTime{duration, rate}};
}

// The duration counts ticks of the media's own rate, not the timeline's: 48000 * 5 at 48000/1 is 5
// s. Passing a width and height of 0 with audio left on makes a sound-only item.
vm::MediaSource media(uint64_t id, std::string path, vm::Rational rate, int64_t duration, uint32_t w = 1920,
                      uint32_t h = 1080, bool audio = true) {
  vm::MediaSource m;
  m.id = vm::MediaId{id};
  m.path = std::move(path);
  m.width = w;
  m.height = h;
  m.frame_rate = rate;
  m.duration = {duration, rate};
  m.has_audio = audio;
  return m;
}

// The source range is in media ticks while start and duration are in 30/1 timeline ticks. Nothing
// here checks that the two lengths agree, so a caller with media at another rate must convert the
// length first.
vm::Clip media_clip(uint64_t id, uint64_t media_id, vm::TimeRange source, int64_t start, int64_t duration) {
  vm::Clip c;
  c.id = vm::ClipId{id};
  c.content = vm::ClipSource::Media{vm::MediaId{media_id}, source};
  c.timeline = range(start, duration);
  return c;
}

vm::Clip generated(uint64_t id, vm::Generator g, int64_t start = 0, int64_t duration = 30) {
  vm::Clip c;
  c.id = vm::ClipId{id};
  c.content = vm::ClipSource::Generated{std::move(g)};
  c.timeline = range(start, duration);
  return c;
}

// The list is taken by value so that its clips can be moved into the track's own container.
vm::Track track(uint64_t id, vm::TrackKind kind, std::string name, std::vector<vm::Clip> clips = {}) {
  vm::Track t;
  t.id = vm::TrackId{id};
  t.kind = kind;
  t.name = std::move(name);
  for (auto& c : clips) t.clips.insert(std::move(c));
  return t;
}

// Keeps the timeline's three structures in step: the clip index, the stacking order and the track
// map. The index and the order must be filled before the last line, which moves the track and its
// clips away. Each call adds a track above the earlier ones as the rows show them.
void put(vm::Project& p, vm::Track t) {
  for (const auto& [cid, c] : t.clips) p.timeline.clip_index[cid] = t.id;
  p.timeline.order.push_back(t.id);
  p.timeline.tracks[t.id] = std::move(t);
}

// The id is used twice in the record: both project_id and timeline_id come out as the text 42.
vm::Project project_at_30() {
  vm::Project p;
  p.id = 42;
  p.name = "Holiday";
  p.timeline.frame_rate = {30, 1};
  return p;
}

// An empty map stands for clips whose drawn size is not known; a test that needs a size passes its
// own map.
const pj::GeneratorSizes kNoSizes;
const pj::MissingMedia kNoneMissing;

}  // namespace

// With no clip to take a shape from, the canvas is still given a size, 1920 x 1080, and the
// sequence a default name.
TEST(SessionRecord, EmptyProject) {
  vm::Project p = project_at_30();
  put(p, track(1, vm::TrackKind::Audio, "A1"));
  put(p, track(2, vm::TrackKind::Video, "V1"));
  const pj::ProjectRows r = pj::to_session_record(p, kNoSizes, kNoneMissing);
  EXPECT_TRUE(r.media.empty());
  EXPECT_TRUE(r.audio_media.empty());
  EXPECT_TRUE(r.timeline.markers.empty());
  EXPECT_EQ(r.project_id, "42");
  EXPECT_EQ(r.project_name, "Holiday");
  EXPECT_EQ(r.timeline.timeline_id, "42");
  EXPECT_EQ(r.timeline.timeline_name, "Sequence 1");
  EXPECT_EQ(r.timeline.rate_num, 30);
  EXPECT_EQ(r.timeline.rate_den, 1);
  EXPECT_EQ(r.timeline.canvas_width, 1920.0f);
  EXPECT_EQ(r.timeline.canvas_height, 1080.0f);
  EXPECT_FALSE(r.timeline.drop_frame);
  ASSERT_EQ(r.timeline.tracks.size(), 2u);
  // The track stored first is the bottom row.
  EXPECT_EQ(r.timeline.tracks[0].name, "V1");
  EXPECT_EQ(r.timeline.tracks[1].name, "A1");
  EXPECT_TRUE(r.timeline.tracks[0].clips.empty());
}

// A track without a name (a project file's, or one the assistant made) is
// headed as everything the user reads names it: its kind's letter and its
// place among the tracks of that kind.
TEST(SessionRecord, ANamelessTrackIsHeadedAsMessagesNameIt) {
  // A name of one space counts as no name, like an empty one. The number counts tracks of the same
  // kind in stored order, named ones included: Interview is the first video track, so track 3 is
  // V2, while track 2 is the first audio track and so A1.
  vm::Project p = project_at_30();
  put(p, track(1, vm::TrackKind::Video, "Interview"));
  put(p, track(2, vm::TrackKind::Audio, ""));
  put(p, track(3, vm::TrackKind::Video, " "));
  put(p, track(4, vm::TrackKind::Audio, "Music"));
  const pj::ProjectRows r = pj::to_session_record(p, kNoSizes, kNoneMissing);
  ASSERT_EQ(r.timeline.tracks.size(), 4u);
  // Rows from the last track stored to the first.
  std::vector<std::string> headers;
  for (const auto& t : r.timeline.tracks) headers.push_back(t.name);
  EXPECT_EQ(headers, (std::vector<std::string>{"Music", "V2", "A1", "Interview"}));
  // The row header and track_title must agree, since messages use the second and the user matches
  // them against the first.
  EXPECT_EQ(p.timeline.track_title(vm::TrackId{3}), "V2");
  EXPECT_EQ(p.timeline.track_title(vm::TrackId{2}), "A1");
}

// The canvas's ratio is named as the canvas dialog names the preset, even when
// its rounded size reduces to other terms; an automatic canvas by the preset
// whose shape it has, else by its size.
TEST(SessionRecord, TheCanvasRatioIsNamedAsThePreset) {
  // The wanted names rest on canvas sizes being even. A 480 high 16:9 canvas is 853.3 wide, so 854
  // x 480 still counts as 16:9. The clip of 853 x 481 gives 854 x 482, where 16:9 would need about
  // 857, so it is named by its reduced size, 427:241. Likewise 2560 x 1080 is near 21:9, which
  // would be 2520 wide, but keeps its own 64:27.
  struct Case {
    vm::CanvasAspect aspect;
    std::uint32_t clip_w, clip_h;
    const char* want;
  } cases[] = {{vm::CanvasAspect::Cinema21x9, 1280, 720, "21:9"},   // 1680 x 720 reduces to 7:3
               {vm::CanvasAspect::Cinema21x9, 1920, 1280, "21:9"},  // 2986 x 1280 to 1493:640
               {vm::CanvasAspect::Tall9x16, 1280, 720, "9:16"},     {vm::CanvasAspect::Portrait4x5, 1920, 1080, "4:5"},
               {vm::CanvasAspect::Auto, 1280, 720, "16:9"},         {vm::CanvasAspect::Auto, 720, 1280, "9:16"},
               {vm::CanvasAspect::Auto, 853, 481, "427:241"},
               // An automatic canvas of a preset's shape, whatever its size
               // reduces to: a 21:9 clip (7:3) or a 480p one (427:240).
               {vm::CanvasAspect::Auto, 2520, 1080, "21:9"},        {vm::CanvasAspect::Auto, 1680, 720, "21:9"},
               {vm::CanvasAspect::Auto, 854, 480, "16:9"},          {vm::CanvasAspect::Auto, 480, 854, "9:16"},
               {vm::CanvasAspect::Auto, 1080, 1350, "4:5"},         {vm::CanvasAspect::Auto, 2560, 1080, "64:27"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    vm::Project p = project_at_30();
    // The canvas takes its size from this one clip, so the media's width and height drive each
    // case.
    p.media[vm::MediaId{7}] = media(7, "/clips/b.mp4", {30, 1}, 300, c.clip_w, c.clip_h);
    put(p, track(2, vm::TrackKind::Video, "V1", {media_clip(12, 7, range(0, 30), 0, 30)}));
    p.timeline.canvas.aspect = c.aspect;
    EXPECT_EQ(pj::to_session_record(p, kNoSizes, kNoneMissing).timeline.aspect_name, c.want);
  }
  // A canvas without a size has no ratio to reduce, and gets an empty name.
  EXPECT_EQ(pj::canvas_ratio_name(vm::CanvasAspect::Auto, 0, 0), "");
}

TEST(SessionRecord, TracksMediaMarkersAndTransitions) {
  vm::Project p = project_at_30();
  // Ids are added as 7, 3, 5 so that the order by id checked below cannot be mistaken for the
  // order of adding.
  p.media[vm::MediaId{7}] = media(7, "/clips/b.mp4", {30, 1}, 300);
  p.media[vm::MediaId{3}] = media(3, "/clips/song.wav", {48000, 1}, 48000 * 5, 0, 0);
  p.media[vm::MediaId{5}] = media(5, "/clips/unused.mp4", {30, 1}, 90);
  p.timeline.canvas.aspect = vm::CanvasAspect::Square1x1;
  p.timeline.canvas.background = {10, 20, 30};

  put(p, track(1, vm::TrackKind::Audio, "A1", {media_clip(11, 3, range(0, 48000, {48000, 1}), 0, 30)}));
  vm::Track v1 = track(2, vm::TrackKind::Video, "V1",
                       {media_clip(12, 7, range(0, 30), 0, 30), media_clip(13, 7, range(30, 30), 30, 30)});
  // Both clips lie on this track and meet at tick 30, which is the tick the transition's row
  // reports. The next entry names a left clip that is not on the track, so it yields no row, and
  // the size check of 1 below depends on that.
  v1.transitions.push_back({vm::ClipId{12}, vm::ClipId{13}, "crossfade", 10});
  v1.transitions.push_back({vm::ClipId{99}, vm::ClipId{13}, "no_such_transition", 5});  // left clip elsewhere
  v1.locked = true;
  put(p, std::move(v1));
  // The clip uses media 7 on a track that gets no row, so it tells counting over the stored tracks
  // apart from counting over the shown ones.
  put(p, track(3, vm::TrackKind::Effect, "FX", {media_clip(14, 7, range(0, 10), 0, 10)}));
  put(p, track(4, vm::TrackKind::Filter, "F"));
  put(p, track(5, vm::TrackKind::Adjustment, "Adj"));

  vm::Marker far;
  far.id = vm::MarkerId{8};
  far.tick = {int64_t{1} << 40, {30, 1}};
  far.name = "end";
  far.color = vm::MarkerColor::purple;
  p.timeline.markers.push_back(far);

  // Being missing is told by this set, not looked up on disk: none of the paths in the test need
  // exist.
  pj::MissingMedia missing{vm::MediaId{5}};
  const pj::ProjectRows r = pj::to_session_record(p, kNoSizes, missing);

  // Effect and filter tracks are not shown; adjustment tracks are; top row is the last stored.
  ASSERT_EQ(r.timeline.tracks.size(), 3u);
  EXPECT_EQ(r.timeline.tracks[0].name, "Adj");
  EXPECT_EQ(r.timeline.tracks[1].name, "V1");
  EXPECT_EQ(r.timeline.tracks[2].name, "A1");
  const pj::TrackRow& v = r.timeline.tracks[1];
  EXPECT_EQ(v.id, "2");
  EXPECT_TRUE(v.locked);
  EXPECT_EQ(v.color, (pj::Colour{0x4A, 0x6F, 0xA5, 255}));
  EXPECT_EQ(r.timeline.tracks[2].color, (pj::Colour{0xC9, 0x98, 0x46, 255}));
  EXPECT_EQ(r.timeline.tracks[0].kind, vm::TrackKind::Adjustment);
  ASSERT_EQ(v.clips.size(), 2u);
  EXPECT_EQ(v.clips[0].id, "12");
  EXPECT_EQ(v.clips[1].id, "13");
  ASSERT_EQ(v.transitions.size(), 1u);
  // In order: the shown label, the left clip's id, the transition's id, the tick of the cut and
  // the length in ticks.
  EXPECT_EQ(v.transitions[0], (pj::TransitionRow{"Cross Fade", "12", "crossfade", 30, 10}));

  // Media by id; use counts over every track, effect tracks included; sound-only rows again in the audio list.
  ASSERT_EQ(r.media.size(), 3u);
  EXPECT_EQ(r.media[0].id, "3");
  EXPECT_EQ(r.media[1].id, "5");
  EXPECT_EQ(r.media[2].id, "7");
  // Clips 12 and 13 on V1 plus clip 14 on the effect track.
  EXPECT_EQ(r.media[2].clip_count, 3);
  EXPECT_EQ(r.media[0].clip_count, 1);
  EXPECT_EQ(r.media[1].clip_count, 0);
  EXPECT_TRUE(r.media[1].missing);
  EXPECT_FALSE(r.media[2].missing);
  EXPECT_EQ(r.media[2].name, "b.mp4");
  EXPECT_EQ(r.media[2].path, "/clips/b.mp4");
  EXPECT_TRUE(r.media[0].audio_only);
  EXPECT_FALSE(r.media[2].audio_only);
  // The stored 240000 ticks at 48000/1 are 5 s, and 5 * 30 is 150.
  EXPECT_EQ(r.media[0].duration_ticks, 150);  // 5 s at 30/1
  ASSERT_EQ(r.audio_media.size(), 1u);
  EXPECT_EQ(r.audio_media[0], r.media[0]);

  ASSERT_EQ(r.timeline.markers.size(), 1u);
  EXPECT_EQ(r.timeline.markers[0],
            (pj::MarkerRow{"8", "end", {0xA7, 0x7B, 0xF5, 255}, int64_t{1} << 40}));  // whole, not cut to 32 bits
  // The row holds the aspect as a plain number, so this pins the one that Square1x1 is sent as.
  EXPECT_EQ(r.timeline.aspect, 3);
  EXPECT_EQ(r.timeline.background, (pj::Colour{10, 20, 30, 255}));
}

TEST(SessionRecord, MediaDurationTexts) {
  // Whole seconds, with minutes padded to two digits under an hour and hours left unpadded: 3723 s
  // is 1 h, 2 min and 3 s, so 1:02:03. A negative length reads as zero, while a rate of 0 gives no
  // length at all and so an empty text.
  struct Case {
    int64_t value;
    vm::Rational rate;
    const char* text;
  };
  const Case cases[] = {
      {119, {2, 1}, "01:00"},  // 59.5 s rounds half up
      {3601, {1, 1}, "1:00:01"}, {0, {30, 1}, "00:00"},   {5, {1, 1}, "00:05"},
      {3723, {1, 1}, "1:02:03"}, {-40, {30, 1}, "00:00"}, {100, {0, 1}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pj::media_duration_text({c.value, c.rate}), c.text) << c.value;
  }
}

// A media item's length at the timeline rate, past 2^31 ticks included, is
// the length a drop of it lands with.
TEST(SessionRecord, MediaLengthsInTimelineTicks) {
  // Lengths are rescaled from the media's rate to 30/1: 600 ticks at 60/1 last 10 s, which is 300
  // ticks. The two large cases would lose their value if any step went through 32 bits.
  struct Case {
    const char* what;
    vm::Rational rate;
    int64_t value, ticks;
  };
  const Case cases[] = {
      {"same rate", {30, 1}, 150, 150},
      {"60 fps media", {60, 1}, 600, 300},
      {"2^33 ticks", {30, 1}, int64_t{1} << 33, int64_t{1} << 33},
      {"2^34 ticks at 60 fps", {60, 1}, int64_t{1} << 34, int64_t{1} << 33},
  };
  for (const auto& c : cases) {
    vm::Project p = project_at_30();
    p.media[vm::MediaId{1}] = media(1, "/long.mp4", c.rate, c.value);
    const auto rows = pj::media_rows(p, {}, {});
    ASSERT_EQ(rows.size(), 1u) << c.what;
    EXPECT_EQ(rows[0].duration_ticks, c.ticks) << c.what;
  }
}

// A file of more sound tracks than it plays says which one plays, by its
// title where it has one; a file of one sound track says nothing of it.
TEST(SessionRecord, MediaOfSeveralSoundTracksSaysWhichPlays) {
  // The used track is numbered from 1, as the texts show it. The title goes into the note in curly
  // quotes when there is one and is left out, brackets and all, when it is empty. The short badge
  // never carries it.
  struct Case {
    std::uint32_t tracks, used;
    const char* title;
    const char* note;
    const char* badge;
  };
  const Case cases[] = {
      {2, 1, "system", "Plays sound track 1 of 2 (\u201csystem\u201d); the others are not heard.", "Sound 1 of 2"},
      {3, 2, "", "Plays sound track 2 of 3; the others are not heard.", "Sound 2 of 3"},
      {0, 0, "", "", ""},
  };
  for (const auto& c : cases) {
    vm::Project p = project_at_30();
    auto m = media(1, "/rec.mkv", {30, 1}, 90);
    m.sound_tracks = c.tracks;
    m.sound_track = c.used;
    m.sound_track_title = c.title;
    p.media[vm::MediaId{1}] = m;
    const auto rows = pj::media_rows(p, {}, {});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sound_note, c.note);
    EXPECT_EQ(rows[0].sound_badge, c.badge);
  }
}

TEST(ClipRow, NamesAndKinds) {
  vm::Project p = project_at_30();
  p.media[vm::MediaId{7}] = media(7, "/clips/beach.mp4", {30, 1}, 300);
  // The bytes FF and FE cannot occur in UTF-8, so the file name cannot be shown and the row falls
  // back to the media's id.
  p.media[vm::MediaId{8}] = media(8, "/clips/\xff\xfe.mp4", {30, 1}, 300);
  vm::Generator::Text text;
  text.content = "Hello";
  text.style.font = "Serif";
  text.style.size = 48;
  text.style.case_ = vm::TextCase::Upper;
  text.style.align_h = vm::TextAlignH::Right;
  text.style.fill = {1, 2, 3, 4};
  text.style.stroke = vm::TextStroke{{9, 9, 9, 100}, 3.0f};
  // An alpha of 51 is chosen because 51 / 255 is exactly 0.2, the background opacity expected
  // below.
  text.style.background = vm::TextBackground{{5, 6, 7, 51}, 2.0f};
  vm::Generator::Shape ellipse{vm::Shape::Ellipse, {200, 100, 50, 128}, 320.0f, 240.0f};

  struct Case {
    vm::Clip clip;
    const char* name;
    const char* kind;
  };
  // The checks after the loop pick cases by position (0, 2, 3 and 5), so a new case belongs at the
  // end.
  const Case cases[] = {
      {media_clip(1, 7, range(0, 30), 0, 30), "beach.mp4", ""},
      {media_clip(2, 8, range(0, 30), 0, 30), "Media 8", ""},  // not text
      {media_clip(3, 99, range(0, 30), 0, 30), "Clip 3", ""},  // removed from the pool
      {generated(4, text), "Text", "text"},
      {generated(5, vm::Generator::SolidColor{{30, 30, 30, 255}}), "Solid", "solid"},
      {generated(6, ellipse), "Shape", "ellipse"},
      {generated(7, vm::Generator::Shape{}), "Shape", "rect"},
      {generated(8, vm::Generator::Sticker{}), "Sticker", ""},
      {generated(9, vm::Generator::Adjustment{}), "Adjustment", ""},
  };
  for (const auto& c : cases) {
    const pj::ClipRow row = pj::clip_row(c.clip, p, kNoSizes);
    EXPECT_EQ(row.name, c.name) << c.clip.id.value;
    EXPECT_EQ(row.kind, c.kind) << c.clip.id.value;
  }

  const pj::ClipRow t = pj::clip_row(cases[3].clip, p, kNoSizes);
  EXPECT_EQ(t.text, "Hello");
  EXPECT_EQ(t.text_style.font, "Serif");
  EXPECT_EQ(t.text_style.size, 48.0f);
  // Letter case and alignment reach the row as numbers; this line and the next pin the ones for
  // Upper and Right.
  EXPECT_EQ(t.text_style.text_case, 1);
  EXPECT_EQ(t.text_style.align_h, 2);
  EXPECT_EQ(t.text_style.fill, (pj::Colour{1, 2, 3, 4}));
  EXPECT_TRUE(t.text_style.stroke_on);
  EXPECT_EQ(t.text_style.stroke_color, (pj::Colour{9, 9, 9, 100}));  // alpha kept
  EXPECT_TRUE(t.text_style.background_on);
  EXPECT_FLOAT_EQ(t.text_style.background_opacity, 0.2f);
  EXPECT_FALSE(t.text_style.shadow_on);
  EXPECT_FLOAT_EQ(t.text_style.shadow_opacity, 230.0f / 255.0f);  // off: the default
  // A generated clip has no media that could run out, so neither edge is bounded.
  EXPECT_EQ(t.head_room, pj::kUnlimitedRoom);
  EXPECT_EQ(t.tail_room, pj::kUnlimitedRoom);

  // Clips other than text carry the default style.
  EXPECT_EQ(pj::clip_row(cases[0].clip, p, kNoSizes).text_style, pj::TextStyleRow{});

  // The footprint gives the layer's size, the ink's corner, then the ink's size. The numbers are
  // those of a centred ellipse: (1920 - 320) / 2 is 800 and (1080 - 240) / 2 is 420. The ink's
  // size becomes the row's content size.
  const pj::ClipRow e = pj::clip_row(cases[5].clip, p, {{vm::ClipId{6}, {1920, 1080, 800, 420, 320, 240}}});
  EXPECT_EQ(e.shape_width, 320.0f);
  EXPECT_EQ(e.shape_height, 240.0f);
  EXPECT_EQ(e.generator_color, (pj::Colour{200, 100, 50, 128}));
  EXPECT_EQ(e.content_width, 320);
  EXPECT_EQ(e.content_height, 240);
  EXPECT_EQ(e.layer_width, 1920);
  EXPECT_EQ(e.layer_height, 1080);
  EXPECT_EQ(e.ink_x, 800);
  EXPECT_EQ(e.ink_y, 420);

  // The clip's media 99 is not in the pool, so there is no length to trim into: the room is 0, not
  // unlimited as for generated clips. The id is kept so that the row still says which media it
  // wants.
  const pj::ClipRow gone = pj::clip_row(cases[2].clip, p, kNoSizes);
  EXPECT_EQ(gone.head_room, 0);
  EXPECT_EQ(gone.tail_room, 0);
  EXPECT_FALSE(gone.has_audio);
  EXPECT_EQ(gone.content_width, 0);
  EXPECT_EQ(gone.media_id, "99");
}

TEST(ClipRow, DurationTexts) {
  // The form is chosen by the exact length, before rounding. 1799 ticks are 59.97 s, still under a
  // minute, so they take the form with one decimal and print as 60.0s, while 1800 ticks print as
  // 1:00. A rate of 0 reads as no time here, where media_duration_text gives an empty text.
  struct Case {
    int64_t ticks;
    vm::Rational rate;
    const char* text;
  };
  const Case cases[] = {
      {45, {30, 1}, "1.5s"},      {0, {30, 1}, "0.0s"},       {1800, {30, 1}, "1:00"},
      {1950, {30, 1}, "1:05"},    {108000, {30, 1}, "1:00:00"}, {108150, {30, 1}, "1:00:05"},
      {1799, {30, 1}, "60.0s"},   // 59.97 s prints with one decimal
      {90, {0, 1}, "0.0s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pj::clip_duration_text(range(0, c.ticks, c.rate)), c.text) << c.ticks;
  }
}

TEST(ClipRow, SpeedBadges) {
  // The badge goes by the value, not the way the fraction is written: 2/2 is normal speed and
  // shows nothing. Direction is told apart from speed, so a reversed clip at normal speed shows
  // the R alone.
  struct Case {
    vm::Rational speed;
    bool reversed;
    std::string badge;
  };
  const Case cases[] = {
      {{1, 1}, false, ""},   {{1, 1}, true, "R"},   {{3, 2}, false, "1.5x"},
      {{2, 1}, true, "2x R"}, {{1, 2}, false, "0.5x"}, {{2, 2}, false, ""},
      {{0, 1}, false, ""},  // a speed that is not positive reads as 1
  };
  for (const auto& c : cases) {
    vm::Clip clip = generated(1, vm::Generator::Sticker{});
    clip.speed = c.speed;
    clip.reversed = c.reversed;
    EXPECT_EQ(pj::speed_badge(clip), c.badge) << c.speed.num << "/" << c.speed.den;
  }
  vm::Clip ramp = generated(1, vm::Generator::Sticker{});
  // A preset whose factor changes along the clip, so the badge can give just one approximate
  // figure, marked by the tilde.
  ramp.speed_curve = *vm::speed_curve_preset("ramp_up");
  const std::string badge = pj::speed_badge(ramp);
  ASSERT_FALSE(badge.empty());
  EXPECT_EQ(badge[0], '~');
  EXPECT_EQ(badge.back(), 'x');
  const pj::ClipRow row = pj::clip_row(ramp, project_at_30(), kNoSizes);
  EXPECT_TRUE(row.has_speed_ramp);
  // Samples are made for clips with a speed curve; the sticker without one, checked below, has an
  // empty list.
  EXPECT_EQ(row.speed_samples.size(), 49u);
  EXPECT_FALSE(row.speed_points.empty());
  // Speed points keep their 0..1000 positions.
  EXPECT_EQ(row.speed_points.front().tick, 0);
  // These positions are fractions of the clip in thousandths, unlike the other keyframe rows,
  // whose ticks are moved onto the timeline.
  EXPECT_EQ(row.speed_points.back().tick, 1000);
  EXPECT_TRUE(pj::clip_row(generated(2, vm::Generator::Sticker{}), project_at_30(), kNoSizes).speed_samples.empty());

  // A curve held at one factor reads as that factor times the rate, without
  // the ramp's tilde.
  struct CurveCase {
    float factor;
    vm::Rational speed;
    bool reversed;
    std::string badge;
  };
  // The curve's factor and the clip's rate multiply: 2 * 3/2 is 3, and 2 * 1/2 is 1. That last
  // case still shows 1x, where a clip without a curve at normal speed shows no badge.
  const CurveCase constant[] = {
      {2.0f, {1, 1}, false, "2x"}, {0.5f, {1, 1}, false, "0.5x"}, {2.0f, {3, 2}, true, "3x R"},
      {2.0f, {1, 2}, false, "1x"},
  };
  for (const auto& c : constant) {
    vm::Clip clip = generated(1, vm::Generator::Sticker{});
    clip.speed_curve = vm::ScalarParam::constant(c.factor);
    clip.speed = c.speed;
    clip.reversed = c.reversed;
    EXPECT_EQ(pj::speed_badge(clip), c.badge) << c.factor << " at " << c.speed.num << "/" << c.speed.den;
  }
}

// The row carries the stored fraction itself, so the inspector can flip the
// direction of a 1/3 clip without turning it into 0.33.
TEST(ClipRow, SpeedFractionIsExact) {
  // A fraction that is not positive, whether 0/1 or 5/-2, comes out as 1/1, so a reader of the row
  // never meets a zero or negative speed.
  struct Case {
    vm::Rational speed;
    std::int32_t num, den;
  };
  const Case cases[] = {{{1, 3}, 1, 3}, {{3, 2}, 3, 2}, {{0, 1}, 1, 1}, {{5, -2}, 1, 1}};
  for (const auto& c : cases) {
    vm::Clip clip = generated(1, vm::Generator::Sticker{});
    clip.speed = c.speed;
    const pj::ClipRow row = pj::clip_row(clip, project_at_30(), kNoSizes);
    EXPECT_EQ(row.speed_num, c.num) << c.speed.num << "/" << c.speed.den;
    EXPECT_EQ(row.speed_den, c.den) << c.speed.num << "/" << c.speed.den;
  }
}

// The room the record gives an edge is the trim the program takes: through
// the clip's speed, direction, ramp and the whole it was cut from, the edge
// pulled out by the room is trimmed, one tick more runs past the media.
TEST(ClipRow, EdgeRoomIsTheTrimTheProgramTakes) {
  using Retime = std::function<std::vector<vm::ClipId>(vm::Project&)>;
  const auto speed = [](vm::Rational s, bool reversed) {
    // The inner function runs later, from the case table, so it must capture by copy: the outer
    // call's arguments are gone by then.
    return [=](vm::Project& p) {
      EXPECT_TRUE(p.set_clip_speed(vm::ClipId{1}, s, reversed).ok());
      return std::vector<vm::ClipId>{vm::ClipId{1}};
    };
  };
  const auto ramp = [](const char* preset, bool reversed) {
    return [=](vm::Project& p) {
      // The direction is set before the curve, through the same calls the program offers, so the
      // clip ends up both reversed and ramped.
      if (reversed) {
        EXPECT_TRUE(p.set_clip_speed(vm::ClipId{1}, {1, 1}, true).ok());
      }
      EXPECT_TRUE(p.set_speed_curve(vm::ClipId{1}, vm::speed_curve_preset(preset)).ok());
      return std::vector<vm::ClipId>{vm::ClipId{1}};
    };
  };
  // The clip retimed, then cut in three: each part's edges inside the whole
  // and out at its ends.
  const auto parts = [](Retime retime) {
    return [=](vm::Project& p) {
      (void)retime(p);
      const vm::Clip& c = *p.clip(vm::ClipId{1});
      // Start and length are copied out before the first split, as c refers to the clip that the
      // split is about to shorten. An uncut clip of 90 ticks from 1000 is split at 1030 and 1060.
      const int64_t a = c.timeline.start.value, d = c.timeline.duration.value;
      auto right = p.split_clip(vm::ClipId{1}, {a + d / 3, {30, 1}});
      EXPECT_TRUE(right.ok());
      // The second cut lies in what the first one left on the right, so it is that clip which is
      // split again.
      auto last = p.split_clip(*right, {a + 2 * d / 3, {30, 1}});
      EXPECT_TRUE(last.ok());
      return std::vector<vm::ClipId>{vm::ClipId{1}, *right, *last};
    };
  };
  const Retime as_it_is = [](vm::Project&) { return std::vector<vm::ClipId>{vm::ClipId{1}}; };
  struct Case {
    const char* what;
    vm::Rational media_rate;
    int64_t media_duration;
    vm::TimeRange source;
    Retime retime;
  };
  // Most sources leave media on both sides of the clip. The last one ends at tick 150 of 150, so
  // before the ramp there is nothing left past its tail.
  const Case cases[] = {
      {"1x", {30, 1}, 300, range(60, 90), as_it_is},
      {"2x", {30, 1}, 300, range(60, 90), speed({2, 1}, false)},
      {"0.5x", {30, 1}, 300, range(60, 90), speed({1, 2}, false)},
      {"reversed", {30, 1}, 300, range(60, 90), speed({1, 1}, true)},
      {"reversed 2x", {30, 1}, 300, range(60, 90), speed({2, 1}, true)},
      {"ramped", {30, 1}, 300, range(60, 90), ramp("montage", false)},
      {"ramped up", {30, 1}, 300, range(60, 90), ramp("ramp_up", false)},
      {"ramped, reversed", {30, 1}, 300, range(60, 90), ramp("montage", true)},
      {"parts at 1x", {30, 1}, 300, range(60, 90), parts(as_it_is)},
      {"parts at 2x", {30, 1}, 300, range(60, 90), parts(speed({2, 1}, false))},
      {"parts reversed at 0.5x", {30, 1}, 300, range(60, 90), parts(speed({1, 2}, true))},
      {"parts of a ramp", {30, 1}, 300, range(60, 90), parts(ramp("montage", false))},
      {"60 fps at 2x", {60, 1}, 600, range(61, 120), speed({2, 1}, false)},
      {"24000/1001 ramped", {24000, 1001}, 7200, range(100, 2400, {24000, 1001}), ramp("ramp_down", false)},
      {"near the end", {30, 1}, 150, range(60, 90), ramp("montage", false)},
  };
  for (const auto& c : cases) {
    vm::Project p = project_at_30();
    p.media[vm::MediaId{1}] = media(1, "/m.mp4", c.media_rate, c.media_duration);
    // The clip's length must match its source in time: 2400 ticks at 24000/1001 last 100.1 s,
    // which makes 3003 ticks at 30/1.
    const int64_t length = *vm::rescale_ticks(c.source.duration.value, c.media_rate, {30, 1});
    // Starting at tick 1000 leaves empty timeline before the clip, so its head can be pulled out
    // without its start going below zero.
    put(p, track(1, vm::TrackKind::Video, "V1", {media_clip(1, 1, c.source, 1000, length)}));
    const std::vector<vm::ClipId> ids = c.retime(p);
    for (const vm::ClipId id : ids) {
      const vm::Clip clip = *p.clip(id);
      const std::string what = std::string(c.what) + ", clip " + std::to_string(id.value);
      for (const bool head : {true, false}) {
        const int64_t room = head ? pj::head_room(clip, p) : pj::tail_room(clip, p);
        // Media that is not a still has an end, so unlimited room would be wrong here and there
        // would be no tick past it to try.
        ASSERT_LT(room, pj::kUnlimitedRoom) << what << (head ? " head" : " tail");
        // Pulls the edge out by e ticks in a copy of the project, so one trial does not affect the
        // next. For the head the start moves back and the length grows by the same amount, which
        // keeps the tail in place; for the tail the length alone grows.
        const auto pulled = [&](int64_t e) {
          // The clip alone on its track: only its media bounds it.
          vm::Project q = p;
          for (const vm::ClipId other : ids) {
            // The parts of a cut clip touch each other, so the neighbours are taken away to leave
            // room for the edge.
            if (other != id) q.remove_clip(other);
          }
          const vm::TimeRange at = clip.timeline;
          return q.trim_clip(id, range(head ? at.start.value - e : at.start.value, at.duration.value + e));
        };
        // With a room of 0 there is no trim to try, and the check of one tick more still shows
        // that the edge cannot move.
        if (room > 0) {
          EXPECT_TRUE(pulled(room).ok()) << what << (head ? " head" : " tail") << " by " << room;
        }
        const auto past = pulled(room + 1);
        if (past.ok()) {
          ADD_FAILURE() << what << (head ? " head" : " tail") << " pulled by " << room + 1 << " is trimmed too";
          // A trim that went through holds no error to read, so the check below must be skipped.
          continue;
        }
        // The trim has to fail because the media ran out; failing for another reason would not
        // confirm the room.
        EXPECT_TRUE(past.error().is<vm::ProjectError::SourceOutOfBounds>()) << what << ": " << past.error().to_string();
      }
    }
  }
}

TEST(ClipRow, HeadAndTailRoom) {
  struct Case {
    const char* what;
    vm::Rational media_rate;
    int64_t media_duration;
    vm::TimeRange source;
    int64_t head, tail;
  };
  // At the same rate the room is the plain remainder: a source of 60 to 150 in 300 ticks leaves 60
  // and 150. At 60/1 one tick is held back and the rest halved: before 61 that is (61 - 1) / 2 =
  // 30, and after 181 of 600 it is (419 - 1) / 2 = 209. A source that already runs past the
  // media's end gives 0, not a negative room.
  const Case cases[] = {
      {"same rate", {30, 1}, 300, range(60, 90), 60, 150},
      {"same rate, source past the end", {30, 1}, 100, range(0, 150), 0, 0},
      // 60 fps media on a 30 fps timeline: one source tick held back, never more than exists.
      {"double rate", {60, 1}, 600, range(61, 120), 30, 209},
      {"double rate, one tick", {60, 1}, 600, range(1, 120), 0, 239},
      // A long recording: room beyond 2^31 ticks stays whole.
      {"long, same rate", {30, 1}, (int64_t{1} << 33) + 300, range(int64_t{1} << 33, 90), int64_t{1} << 33, 210},
      {"long, double rate", {60, 1}, int64_t{1} << 34, range((int64_t{1} << 34) - 120 - 61, 120),
       (int64_t{1} << 33) - 91, 30},
  };
  for (const auto& c : cases) {
    vm::Project p = project_at_30();
    p.media[vm::MediaId{1}] = media(1, "/m.mp4", c.media_rate, c.media_duration);
    const int64_t length = *vm::rescale_ticks(c.source.duration.value, c.media_rate, {30, 1});
    // The clip is not put on a track: its room follows from the clip and the project's media
    // alone, with no regard to neighbours.
    const vm::Clip clip = media_clip(1, 1, c.source, 0, length);
    EXPECT_EQ(pj::head_room(clip, p), c.head) << c.what;
    EXPECT_EQ(pj::tail_room(clip, p), c.tail) << c.what;
  }
  vm::Project p = project_at_30();
  vm::MediaSource still = media(1, "/logo.png", {25, 1}, 125);
  // A still can be held for any time, so its stored 125 ticks must not bound the edges.
  still.is_image = true;
  p.media[still.id] = still;
  const vm::Clip clip = media_clip(1, 1, range(0, 30, {25, 1}), 0, 30);
  EXPECT_EQ(pj::head_room(clip, p), pj::kUnlimitedRoom);
  EXPECT_EQ(pj::tail_room(clip, p), pj::kUnlimitedRoom);
}

TEST(ClipRow, KeyframesEnvelopeAndEffects) {
  vm::Project p = project_at_30();
  // The clip starts at tick 100 and lasts 49 ticks, so its last tick is 48, where the second
  // volume key sits. Keys are stored relative to the clip's start.
  vm::Clip clip = generated(1, vm::Generator::SolidColor{{1, 1, 1, 255}}, 100, 49);
  clip.transform.position = vm::Vec2Param::keyframed(
      {{0, {0.1f, 0.2f}, vm::Easing::bezier(0.25f, 0.1f, 0.75f, 0.9f)}, {30, {0.3f, 0.4f}, {}}});
  clip.transform.opacity = vm::ScalarParam::keyframed({{5, 0.5f, vm::Easing::ease_in()}});
  clip.volume = vm::ScalarParam::keyframed({{0, 1.0f, {}}, {48, 2.0f, {}}});
  clip.fade_in = 15;
  vm::EffectInstance unknown;
  unknown.effect_id = "no_such_effect";
  vm::EffectInstance glitch;
  glitch.effect_id = "glitch";
  glitch.params["seed"] = vm::ScalarParam::constant(12.0f);
  clip.effects = {unknown, glitch};

  const pj::ClipRow row = pj::clip_row(clip, p, kNoSizes);
  ASSERT_EQ(row.position_keyframes.size(), 2u);
  // The curve's four numbers come in another order than bezier() takes them: first, third, second,
  // fourth. After them come the easing's number, the timeline tick and the two values.
  const pj::KeyframeRow first{0.25f, 0.75f, 0.1f, 0.9f, 4, 100, 0.1f, 0.2f};
  EXPECT_EQ(row.position_keyframes[0], first);  // timeline tick: clip start added
  // Tick 30 of the clip is 130 on the timeline. A key with the default easing has zeros for its
  // curve.
  EXPECT_EQ(row.position_keyframes[1], (pj::KeyframeRow{0, 0, 0, 0, 0, 130, 0.3f, 0.4f}));
  ASSERT_EQ(row.opacity_keyframes.size(), 1u);
  EXPECT_EQ(row.opacity_keyframes[0].easing, 1);
  // Opacity has one value, so the second slot, which position uses, stays 0.
  EXPECT_EQ(row.opacity_keyframes[0].second_value, 0.0f);
  EXPECT_TRUE(row.scale_keyframes.empty());
  // The fade is stored in ticks and shown in seconds: 15 / 30 is 0.5.
  EXPECT_FLOAT_EQ(row.fade_in, 0.5f);

  EXPECT_TRUE(row.volume_keyframed);
  // The envelope is drawn in a box of 1000 units with y running downwards: volume 1.0 lies at 500
  // and 2.0 at the top, 0. The last tick, 48, lands on x = 1000. Calling rfind with position 0
  // tests the start of the string.
  EXPECT_EQ(row.volume_path.rfind("M 0.0 500.0 L ", 0), 0u) << row.volume_path;
  EXPECT_NE(row.volume_path.find(" L 1000.0 0.0"), std::string::npos);
  const pj::ClipRow plain = pj::clip_row(generated(2, vm::Generator::Sticker{}), p, kNoSizes);
  EXPECT_TRUE(plain.volume_path.empty());
  EXPECT_FALSE(plain.volume_keyframed);

  ASSERT_EQ(row.effects.size(), 2u);
  // An effect the catalogue does not know keeps its row, with its id as the label and no
  // parameters, so it does not vanish from the clip.
  EXPECT_EQ(row.effects[0], (pj::ClipEffectRow{"no_such_effect", "no_such_effect", {}}));
  EXPECT_EQ(row.effects[1].label, "Glitch");
  // The clip sets the seed alone, yet both parameters are listed: the one it leaves unset appears
  // with its default value.
  ASSERT_EQ(row.effects[1].params.size(), 2u);
  EXPECT_EQ(row.effects[1].params[0], (pj::ClipEffectParamRow{"Amount", "amount", 1.0f, 0.0f, 0.5f}));  // default
  EXPECT_EQ(row.effects[1].params[1].value, 12.0f);
}
