// The ordered index of ClipMap against a plain walk over the clips, under a
// random mix of changes, including changes made through mutable access that
// the index only learns about later.

#include "fixture.hpp"

#include <algorithm>
#include <random>

namespace vantrel_models {
namespace {

using namespace vantrel_models::testing;

const Rational k30{30, 1};
// The odd rate out, used to provoke rate mismatches among clips and queries at 30.
const Rational k25{25, 1};

// Walks the map through const references, since a mutable walk would mark all clips loose and
// change the state under test.
struct Reference {
  static bool intersects(const Clip& c, int64_t rs, int64_t re) {
    return c.timeline.duration.value > 0 && c.timeline.start.value < re && rs < c.timeline.end_value();
  }
  // Overlap answer of a plain walk: nullopt for a rate mismatch.
  static std::optional<bool> overlaps(const ClipMap& m, const TimeRange& r, std::optional<ClipId> ignore) {
    bool hit = false;
    for (const auto& [id, c] : m) {
      if (ignore && id == *ignore) continue;
      if (c.timeline.start.rate != r.start.rate) return std::nullopt;
      // The walk goes on after a hit, because a clip of another rate further along must still turn
      // the answer into nullopt.
      if (r.duration.value > 0 && intersects(c, r.start.value, r.end_value())) hit = true;
    }
    return hit;
  }
  // Gives all covering clips, as overlapping ones leave clip_at more than one right answer.
  static std::optional<std::vector<ClipId>> covering(const ClipMap& m, const RationalTime& t) {
    std::vector<ClipId> out;
    for (const auto& [id, c] : m) {
      if (c.timeline.start.rate != t.rate) return std::nullopt;
      if (c.timeline.duration.value > 0 && c.timeline.start.value <= t.value && t.value < c.timeline.end_value())
        out.push_back(id);
    }
    return out;
  }
};

// Takes the track as const, so the queries leave loose clips loose and the index is tested while
// it lags behind the map.
void check_queries(const Track& track, std::mt19937& rng, const std::string& step) {
  std::uniform_int_distribution<int64_t> pos(-10, 260);
  // Includes zero and negative lengths, which must overlap nothing.
  std::uniform_int_distribution<int64_t> len(-2, 30);
  std::uniform_int_distribution<int> coin(0, 9);
  std::vector<ClipId> ids;
  for (const auto& [id, c] : track.clips) ids.push_back(id);
  for (int q = 0; q < 30; ++q) {
    const Rational rate = coin(rng) == 0 ? k25 : k30;
    const TimeRange r{{pos(rng), rate}, {len(rng), rate}};
    std::optional<ClipId> ignore;
    if (!ids.empty() && coin(rng) < 4) ignore = ids[static_cast<size_t>(rng() % ids.size())];
    auto want = Reference::overlaps(track.clips, r, ignore);
    auto got = track.overlaps(r, ignore);
    ASSERT_EQ(got.ok(), want.has_value()) << step;
    if (want) {
      ASSERT_EQ(*got, *want) << step << " range " << r.start.value << "+" << r.duration.value;
    } else {
      ASSERT_TRUE(got.error().is<ProjectError::RateMismatch>());
      // Which offending clip gets reported is left open; its rate just has to differ from the one
      // asked for.
      EXPECT_NE(got.error().as<ProjectError::RateMismatch>().got, rate);
    }

    const RationalTime t{pos(rng), rate};
    auto cover = Reference::covering(track.clips, t);
    auto at = track.clip_at(t);
    ASSERT_EQ(at.ok(), cover.has_value()) << step;
    if (cover) {
      if (cover->empty()) {
        ASSERT_EQ(*at, nullptr) << step << " t " << t.value;
      } else {
        ASSERT_NE(*at, nullptr) << step << " t " << t.value;
        EXPECT_NE(std::find(cover->begin(), cover->end(), (*at)->id), cover->end()) << step;
      }
    }
  }
  std::vector<const Clip*> sorted;
  int64_t end = 0;
  for (const auto& [id, c] : track.clips) {
    sorted.push_back(&c);
    // The first clip sets the end rather than competing with 0, because a clip at 0 of length -1
    // ends at -1.
    end = sorted.size() == 1 ? c.timeline.end_value() : std::max(end, c.timeline.end_value());
  }
  std::sort(sorted.begin(), sorted.end(), [](const Clip* a, const Clip* b) {
    return a->timeline.start.value != b->timeline.start.value ? a->timeline.start.value < b->timeline.start.value
                                                              : a->id < b->id;
  });
  ASSERT_EQ(track.sorted_clips(), sorted) << step;
  ASSERT_EQ(track.end(), end) << step;
}

// The parameter is the random seed, so a failing run can be repeated.
class ClipIndex : public ::testing::TestWithParam<int> {};

TEST_P(ClipIndex, AgreesWithPlainWalk) {
  std::mt19937 rng(static_cast<unsigned>(GetParam()));
  std::uniform_int_distribution<int64_t> pos(0, 250);
  std::uniform_int_distribution<int64_t> len(-1, 20);
  std::uniform_int_distribution<int> op(0, 99);
  // Seeds below 3 keep the clips apart, as the edits do; the others let them
  // overlap, as a damaged file could.
  const bool apart = GetParam() < 3;
  Track track = make_track(TrackKind::Video);
  auto any_id = [&]() -> std::optional<ClipId> {
    // as_const avoids the mutable begin, which would mark all clips loose before the chosen edit
    // runs.
    if (track.clips.empty()) return std::nullopt;
    auto it = std::as_const(track.clips).begin();
    std::advance(it, static_cast<long>(rng() % track.clips.size()));
    return it->first;
  };
  auto random_range = [&]() {
    const Rational rate = op(rng) < 3 ? k25 : k30;
    return TimeRange{{pos(rng), rate}, {len(rng), rate}};
  };
  for (int step = 0; step < 400; ++step) {
    const int o = op(rng);
    std::string what;
    if (o < 35) {
      what = "insert";
      Clip c;
      c.id = ClipId::next();
      c.timeline = random_range();
      // The rate test has to come first: in these runs the clips are all at 30, so a range at 30
      // cannot yield an error and the result can be dereferenced.
      if (apart && (c.timeline.start.rate != k30 || *track.overlaps(c.timeline) )) continue;
      track.clips.insert(std::move(c));
    } else if (o < 45) {
      what = "erase";
      if (auto id = any_id()) track.clips.erase(*id);
    } else if (o < 60) {
      what = "set_range";
      if (auto id = any_id()) {
        TimeRange r = random_range();
        if (apart && (r.start.rate != k30 || *track.overlaps(r, *id))) continue;
        track.clips.set_range(*id, r);
      }
    } else if (o < 80) {
      what = "mutable find";
      if (auto id = any_id()) {
        TimeRange r = random_range();
        if (apart && (r.start.rate != k30 || *track.overlaps(r, *id))) continue;
        // The index is not told of this change. The clip stays loose through the queries until a
        // later edit settles it.
        track.clips.find(*id)->timeline = r;
      }
    } else if (o < 85) {
      what = "mutable walk";
      // Marks all clips loose even when no start is changed, so the runs with separate clips take
      // this path too.
      for (auto& [id, c] : track.clips)
        if (!apart && op(rng) < 10) c.timeline.start.value += 3;
    } else if (o < 90) {
      what = "shift";
      // Deltas run from -50 to 49 and may push clips onto each other, so the separated runs leave
      // this out.
      if (!apart) track.clips.shift_from(pos(rng), op(rng) - 50, k30);
    } else if (o < 95) {
      what = "keep range";
      // Only the fade changes, which the index does not hold, so the clip need not become loose.
      if (auto id = any_id()) track.clips.find_keeping_range(*id)->fade_in += 1;
    } else {
      what = "copy";
      Track copy = track;
      track = std::move(copy);
    }
    check_queries(track, rng, "step " + std::to_string(step) + " " + what);
    // A fatal assertion only leaves check_queries, so the loop has to stop itself.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ClipIndex, ::testing::Range(0, 8));

// Clips of 10 sit every 15 ticks, leaving gaps of 5. Deleting number 100, at 1500, moves the later
// ones back by 10. Number 200 then starts at 2990 and escapes the shift, while 201 goes from 3005
// to 3000 and just touches its end.
TEST(ClipIndexEdits, RippleAndShiftOnLargeTrackKeepOrder) {
  Fixture f;
  const TrackId v = f.add_track(TrackKind::Video);
  std::vector<ClipId> ids;
  for (int i = 0; i < 300; ++i) ids.push_back(f.media_clip(v, i * 15, 10));
  ASSERT_TRUE(f.project.ripple_delete(ids[100]).ok());
  ASSERT_TRUE(f.project.shift_clips(v, f.at(3000), f.at(-5)).ok());
  const Track& t = *f.project.timeline.track(v);
  auto sorted = t.sorted_clips();
  ASSERT_EQ(sorted.size(), 299u);
  for (size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LE(sorted[i - 1]->timeline.end_value(), sorted[i]->timeline.start.value);
  EXPECT_EQ(f.start_of(ids[101]), 1505);  // 1515 closed up by the removed 10
  EXPECT_EQ(f.start_of(ids[200]), 2990);  // before the shift position
  EXPECT_EQ(f.start_of(ids[201]), 3000);  // 3015, then -10, then -5
  EXPECT_EQ((*t.clip_at(f.at(1510)))->id, ids[101]);
  // Clip 99 ends at 1495 and clip 101 now starts at 1505, so 1500 lies in the gap.
  EXPECT_EQ(*t.clip_at(f.at(1500)), nullptr);
}

}  // namespace
}  // namespace vantrel_models
