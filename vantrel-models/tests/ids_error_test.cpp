/*
 * Checks the id counters, the names of track kinds and lanes, the schema value, the error texts
 * and the plain decimal form of floats. Most tests run a table of inputs and exact expected texts
 * through one loop, so a new case is usually one more row. The id counters are shared by the whole
 * process and keep their position between tests, so the id tests compare against a number drawn
 * first and not against fixed ones.
 */
#include <vantrel_models/error.hpp>
#include <vantrel_models/ids.hpp>
#include <vantrel_models/schema.hpp>
#include <vantrel_models/timeline.hpp>
#include <vantrel_models/track_kind.hpp>

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace vantrel_models {
namespace {

TEST(Ids, DrawnIdsIncreaseAndCountersAreSeparate) {
  const ClipId a = ClipId::next();
  const TrackId t = TrackId::next();
  // The track id drawn in between must not use up a clip number, so this draw is exactly one above
  // the first. The same holds the other way round for the track counter.
  const ClipId b = ClipId::next();
  EXPECT_GT(a.value, 0u);
  EXPECT_EQ(b.value, a.value + 1);
  EXPECT_EQ(TrackId::next().value, t.value + 1);
  // These ids are built from a given number, which draws nothing and leaves the counters where
  // they are.
  EXPECT_EQ((ClipId{12}.display()), "ClipId#12");
  EXPECT_EQ((TrackId{12}.display()), "TrackId#12");
  EXPECT_EQ((MediaId{12}.display()), "MediaId#12");
  EXPECT_EQ((MarkerId{12}.display()), "MarkerId#12");
}

TEST(Ids, AdvancePastRaisesEachCounterOnlyForward) {
  const MediaId drawn = MediaId::next();
  // The id passed counts as taken, so the next draw is one above it: if 5 was drawn, raising past
  // 1005 makes the next id 1006.
  MediaId::advance_past(MediaId{drawn.value + 1000});
  EXPECT_EQ(MediaId::next().value, drawn.value + 1001);
  // A lower id does not move the counter back.
  MediaId::advance_past(MediaId{1});
  EXPECT_EQ(MediaId::next().value, drawn.value + 1002);
  // Other kinds are untouched.
  const MarkerId m = MarkerId::next();
  // The link counter is raised well beyond the marker just drawn, so a counter shared by both
  // kinds would show up as a jump in the next marker id.
  LinkId::advance_past(LinkId{m.value + 5000});
  EXPECT_EQ(MarkerId::next().value, m.value + 1);
  // Only a lower bound is checked here, because links may already have been drawn past this number
  // earlier in the process.
  EXPECT_GT(LinkId::next().value, m.value + 5000);
  const uint64_t p = next_project_id();
  advance_project_id_past(p + 50);
  EXPECT_EQ(next_project_id(), p + 51);
}

TEST(Ids, ConcurrentDrawsAndRaisesNeverRepeat) {
  // The outer vector gets its full size before any thread starts, and each thread appends only to
  // its own inner vector. The id counter is thus the only thing the threads contend for, and no
  // lock is needed around the results.
  std::vector<std::vector<uint64_t>> drawn(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 2000; ++k) {
        drawn[i].push_back(ClipId::next().value);
        // Each thread raises the counter 20 times, to 3 past its own last draw. Another thread may
        // already have drawn beyond that point, and then the raise must leave the counter alone,
        // or numbers would be handed out twice.
        if (k % 100 == 0) ClipId::advance_past(ClipId{drawn[i].back() + 3});
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<uint64_t> all;
  for (auto& v : drawn) all.insert(v.begin(), v.end());
  // The set drops duplicates, so 4 threads with 2000 draws each give 8000 entries only if no id
  // came up twice. Gaps left by the raises do not matter.
  EXPECT_EQ(all.size(), 8000u);
}

TEST(TrackKind, StoredValuesAndNames) {
  const std::pair<TrackKind, const char*> kinds[] = {
      {TrackKind::Video, "Video"},     {TrackKind::Audio, "Audio"},   {TrackKind::Text, "Text"},
      {TrackKind::Sticker, "Sticker"}, {TrackKind::Effect, "Effect"}, {TrackKind::Filter, "Filter"},
      {TrackKind::Adjustment, "Adjustment"}};
  // The kinds must fit one byte and keep their numbers, from Video at 0 to Adjustment at 6. The
  // table is in that order because the loop compares each value with its row index, so inserting
  // or reordering a kind fails here.
  static_assert(sizeof(TrackKind) == 1);
  for (size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(static_cast<uint8_t>(kinds[i].first), i);
    EXPECT_EQ(track_kind_name(kinds[i].first), kinds[i].second);
  }
}

// A name reads as the lane whose word or letters and number it spells, on
// a track of any kind; a name that spells no lane reads as itself.
TEST(TrackKind, ANameReadsAsTheLaneItSpells) {
  // Word and letters lead to the same lane, with at most one space before the number. The match is
  // case sensitive, and the number may not be zero or start with a zero, so "Audio 01" comes back
  // unchanged while "Audio 1" becomes A1.
  const std::pair<const char*, const char*> cases[] = {
      {"A1", "A1"},         {"Audio 1", "A1"},    {"Audio1", "A1"},       {"A 1", "A1"},
      {"Video 12", "V12"},  {"V3", "V3"},         {"Text 2", "T2"},       {"Sticker 1", "ST1"},
      {"Effect 4", "FX4"},  {"FX4", "FX4"},       {"Filter 1", "F1"},     {"Adjustment 2", "ADJ2"},
      {"ADJ2", "ADJ2"},
      // Not a lane's number, or more than a word and a number.
      {"Audio 01", "Audio 01"}, {"A0", "A0"},     {"Audio  1", "Audio  1"}, {"Audio", "Audio"},
      {"Audio 1b", "Audio 1b"}, {"My Audio 1", "My Audio 1"}, {"audio 1", "audio 1"}, {"Titles", "Titles"},
      {"", ""},
  };
  for (const auto& [name, reads] : cases) EXPECT_EQ(lane_reading(name), reads) << name;
}

TEST(ProjectSchema, CurrentValuesAreIndependent) {
  auto a = ProjectSchema::current();
  auto b = ProjectSchema::current();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.version, 2u);
  EXPECT_EQ(a.kind, "vantrel.project");
  // Changing one copy must not show in the other, which would happen if current() handed out
  // shared state.
  a.extensions.push_back("x");
  EXPECT_TRUE(b.extensions.empty());
  EXPECT_NE(a, b);
}

TEST(ProjectError, DisplayTexts) {
  ProjectSchema v3{3, "vantrel.project", {}};
  // The texts are matched to the letter. A schema error puts the found value first and the
  // expected one second, while a rate mismatch starts with the expected rate. An unusable rate
  // such as -1/0 is printed as it stands, without being reduced or refused.
  const std::pair<ProjectError, std::string> cases[] = {
      {ProjectError::UnsupportedSchema{v3, ProjectSchema::current()},
       "unsupported project schema (found ProjectSchema { version: 3, kind: \"vantrel.project\", "
       "extensions: [] }, expected ProjectSchema { version: 2, kind: \"vantrel.project\", extensions: [] })"},
      {ProjectError::InvalidProjectFile{"missing field `timeline`"},
       "invalid project file: missing field `timeline`"},
      {ProjectError::UnknownTrack{TrackId{3}}, "unknown track: TrackId#3"},
      {ProjectError::UnknownMedia{MediaId{7}}, "unknown media: MediaId#7"},
      {ProjectError::UnknownClip{ClipId{12}}, "unknown clip: ClipId#12"},
      {ProjectError::UnknownMarker{MarkerId{9}}, "unknown marker: MarkerId#9"},
      {ProjectError::ClipOverlap{TrackId{2}}, "clip overlaps an existing clip on TrackId#2"},
      {ProjectError::TrackKindMismatch{TrackId{4}, TrackKind::Audio}, "track TrackId#4 (Audio) cannot hold this clip"},
      {ProjectError::MediaInUse{MediaId{5}}, "media MediaId#5 is still referenced by one or more clips"},
      {ProjectError::SourceOutOfBounds{}, "source range is outside the media bounds"},
      {ProjectError::InvalidTimeRange{}, "invalid time range (negative or zero duration where positive required)"},
      {ProjectError::InvalidTransform{"scale must be positive"}, "invalid transform: scale must be positive"},
      {ProjectError::InvalidParameter{"speed must be positive"}, "invalid parameter: speed must be positive"},
      {ProjectError::RateMismatch{{30, 1}, {25, 1}},
       "rate mismatch: expected Rational { num: 30, den: 1 }, got Rational { num: 25, den: 1 }"},
      {ProjectError::RateMismatch{{30000, 1001}, {-1, 0}},
       "rate mismatch: expected Rational { num: 30000, den: 1001 }, got Rational { num: -1, den: 0 }"},
      {ProjectError::TimeOverflow{}, "time arithmetic overflow"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.to_string(), text);
}

// What a user or the model reads names a track as its header does, a
// nameless one as the program names a track of its kind at its place, and
// any other id by its number: never an id's internal spelling.
TEST(ProjectError, ReadTextsNameTracksAsTheirHeadersShowThem) {
  // The ids are set by hand so that the errors below can name them. Push order matters, because a
  // nameless track is numbered among tracks of its own kind: the third track is the second audio
  // one and reads as A2, the fourth is the second video one and reads as V2. A name of one space
  // counts as nameless too.
  Timeline tl = Timeline::new_(30, 1);
  auto add = [&](std::uint64_t id, TrackKind kind, std::string name) {
    Track t;
    t.id = TrackId{id};
    t.kind = kind;
    t.name = std::move(name);
    tl.push_track(std::move(t));
  };
  add(1, TrackKind::Video, "V1");
  add(2, TrackKind::Audio, "Music");
  add(3, TrackKind::Audio, " ");
  add(4, TrackKind::Video, "");
  const std::pair<ProjectError, std::string> cases[] = {
      {ProjectError::ClipOverlap{TrackId{1}}, "clip overlaps an existing clip on track V1"},
      {ProjectError::TrackKindMismatch{TrackId{2}, TrackKind::Audio}, "track Music (Audio) cannot hold this clip"},
      {ProjectError::TrackKindMismatch{TrackId{3}, TrackKind::Audio}, "track A2 (Audio) cannot hold this clip"},
      {ProjectError::ClipOverlap{TrackId{4}}, "clip overlaps an existing clip on track V2"},
      {ProjectError::UnknownTrack{TrackId{9}}, "unknown track: 9"},
      {ProjectError::UnknownClip{ClipId{12}}, "unknown clip: 12"},
      {ProjectError::UnknownMedia{MediaId{7}}, "unknown media: 7"},
      {ProjectError::UnknownMarker{MarkerId{5}}, "unknown marker: 5"},
      {ProjectError::MediaInUse{MediaId{5}}, "media 5 is still referenced by one or more clips"},
      {ProjectError::InvalidParameter{"speed must be positive"}, "invalid parameter: speed must be positive"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(error.to_string(tl), text);
    // The other form spells ids as "TrackId#3", so a '#' in this text would mean that an id
    // slipped through in that spelling.
    EXPECT_EQ(error.to_string(tl).find('#'), std::string::npos) << text;
  }
}

TEST(ProjectSchema, DebugFormEscapesExtensions) {
  // The explicit length 5 keeps the zero byte and the x after it; built from the bare literal, the
  // string would end at "nul". The bytes CC 81 are the combining accent U+0301, which is escaped,
  // whereas the ready-made letter é is printed as it is.
  ProjectSchema s{1, "k", {"say \"hi\"", "a\\b", "t\tn\nr\r", std::string("nul\0x", 5), "e\xCC\x81", "\x01", "é ü"}};
  EXPECT_EQ(debug_string(s),
            "ProjectSchema { version: 1, kind: \"k\", extensions: [\"say \\\"hi\\\"\", \"a\\\\b\", "
            "\"t\\tn\\nr\\r\", \"nul\\0x\", \"e\\u{301}\", \"\\u{1}\", \"é ü\"] }");
}

TEST(FormatF32, ShortestPlainDecimal) {
  // No exponent is ever expected, however small or large the value. The digits are the fewest that
  // identify the float, filled up with zeros: 3e10f really holds 30000001024, yet it prints as
  // 30000000000.
  const std::pair<float, const char*> cases[] = {
      {100.0f, "100"}, {0.05f, "0.05"}, {250.5f, "250.5"}, {0.01f, "0.01"}, {10.0f, "10"},
      {-1.5f, "-1.5"}, {0.04f, "0.04"}, {1e-7f, "0.0000001"}, {3e10f, "30000000000"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(format_f32(v), text);
}

}  // namespace
}  // namespace vantrel_models
