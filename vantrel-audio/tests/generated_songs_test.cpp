#include "generated_songs.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

// The corpus the beat detection's weights are fitted on and judged by: a
// seed always writes the same song, every style has songs both to fit on
// and held out, and each song's beats and notes agree with its choices.
TEST(GeneratedSongs, ASeedAlwaysWritesTheSameSong) {
  for (uint64_t seed : {0u, 7u, 41u, 250u}) {
    const generated_songs::Generated a = generated_songs::generate(seed), b = generated_songs::generate(seed);
    EXPECT_EQ(a.song.name, b.song.name);
    EXPECT_EQ(rendered_tracks::midi_file(a.song), rendered_tracks::midi_file(b.song)) << seed;
    EXPECT_EQ(a.beats, b.beats);
    EXPECT_EQ(a.rate, b.rate);
  }
}

// The weights are fitted on one half of the songs and judged on the other:
// over any whole number of pairs of rounds through the styles, each style
// has as many songs in either half.
TEST(GeneratedSongs, EveryStyleIsFittedOnAndHeldOutInEqualHalves) {
  const std::size_t styles = generated_songs::styles().size();
  EXPECT_GE(styles, 30u);
  for (uint64_t rounds : {2u, 4u, 8u}) {
    std::map<std::string, int> fitted, held_out;
    for (uint64_t seed = 0; seed < rounds * styles; ++seed) {
      ++(generated_songs::training(seed) ? fitted : held_out)[generated_songs::styles()[seed % styles].name];
    }
    SCOPED_TRACE(rounds);
    EXPECT_EQ(fitted.size(), styles);
    EXPECT_EQ(held_out, fitted);
    for (const auto& [style, songs] : fitted) EXPECT_EQ(songs, static_cast<int>(rounds / 2)) << style;
  }
  // The style a seed's song is written in is the one the halves count.
  for (uint64_t seed : {3u, 40u, 77u}) {
    EXPECT_EQ(generated_songs::generate(seed).style, generated_songs::styles()[seed % styles].name);
  }
}

TEST(GeneratedSongs, BeatsAndNotesFollowTheSongsChoices) {
  std::set<uint32_t> rates;
  for (uint64_t seed = 0; seed < 3 * generated_songs::styles().size(); ++seed) {
    const generated_songs::Generated g = generated_songs::generate(seed);
    const generated_songs::Style& style = generated_songs::styles()[seed % generated_songs::styles().size()];
    SCOPED_TRACE(g.song.name);
    rates.insert(g.rate);
    EXPECT_GE(g.song.bpm, style.slowest);
    EXPECT_LE(g.song.bpm, style.fastest + 1.0);
    ASSERT_EQ(g.beats.size(), static_cast<std::size_t>(g.song.beats));
    EXPECT_EQ(g.song.beats % style.bar, 0);
    EXPECT_NEAR(g.beats.front(), g.lead, 1e-9);
    for (std::size_t i = 1; i < g.beats.size(); ++i) EXPECT_NEAR(g.beats[i] - g.beats[i - 1], 60.0 / g.song.bpm, 1e-9);
    ASSERT_FALSE(g.accepted.empty());
    EXPECT_EQ(g.accepted.front(), g.beats);
    // Nothing sounds in the silence before the first beat, nor after the last bar.
    const double lead_beats = g.lead * g.song.bpm / 60.0;
    for (const rendered_tracks::Note& n : g.song.notes) {
      EXPECT_GE(n.at, lead_beats - 1e-9);
      EXPECT_LT(n.at, lead_beats + g.song.beats);
    }
    if (!style.pulses.empty()) {
      ASSERT_EQ(g.accepted.size(), 2u);
      EXPECT_EQ(g.accepted[1].size(), g.beats.size() / static_cast<std::size_t>(style.bar) * style.pulses.size());
    }
  }
  EXPECT_EQ(rates, (std::set<uint32_t>{44100, 48000}));
}
