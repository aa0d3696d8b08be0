#pragma once
// The stages of beat estimation, each in a file of its own: the onsets
// (onsets.cpp), the tempo that seeds the tracker (tempo.cpp), the tracking
// of beats and where their marks are kept (tracking.cpp), and the choice of
// the metrical level the tracker follows (level.cpp); beats.cpp runs them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vantrel_audio::beats::detail {

// The samples of one spectrum frame.
constexpr std::size_t kFrame = 1024;

// Analysis frames: centred every 256 samples (about 11.6 ms at 22050 Hz), so
// that an onset's strength hardly depends on where it falls between two
// frames, and beats can be placed well within a frame at 24 fps.

constexpr std::size_t kStep = 256;

// The regions of the spectrum whose sound the metrical level compares: low
// (kicks and bass), middle, high (hi-hats and cymbals).
constexpr std::size_t kRegions = 3;

// What the beat tracker reads of the sound, one value per analysis frame.
struct Analysis {
  // The onset strength: the summed rise of the bands' log magnitudes, less
  // its running mean over half a second either side, at least 0.
  std::vector<float> onset;
  // Each region's linear magnitude (kRegions values a frame): how loud a hit
  // is in each part of the spectrum.
  std::vector<float> region_level;
  // Whether the frame holds sound at all (above -60 dB of the loudest frame).
  std::vector<bool> sounding;
};

// The onset strength of the samples and the regions' loudness, frame by
// frame.
Analysis analyse(std::span<const float> samples, uint32_t sample_rate);

// The tempo range, in beats a minute. A ballad's beat below kSlowest that
// nothing lies between (clicks, a brush on every beat) has no level within
// the range: the tracker lays a beat in the silence between each two, and
// the beat itself, down to kSlowestHeld, is kept.
constexpr double kSlowest = 60.0, kFastest = 200.0;
constexpr double kSlowestHeld = 40.0;

// Analysis frames a minute.
double frames_per_minute(uint32_t sample_rate);
// The prior over the tempo, centred on 120 beats a minute.
double tempo_prior(double bpm);
// The tempo search's period in frames, between lags.
double estimate_period(const std::vector<float>& o, double per_minute);
// Whether the period found is a beat and its swung upbeat read as two beats.
bool swung_upbeat_read_as_beat(const std::vector<float>& o, double period);
// How strongly the onsets from frame lo to hi repeat at `lag` and its next
// five multiples.
double repeats(const std::vector<float>& o, std::size_t lo, std::size_t hi, double lag);

// What the tracker expects of each interval.
struct Expected {
  std::vector<float> period;  // frames, at each frame
  double reach;
  double away;
};

// The best sequence of beats through the onsets `o`, as frames.
std::vector<std::size_t> track(const std::vector<float>& o, const Expected& x);
// The frame of the strongest onset within two frames of x.
std::size_t onset_near(const std::vector<float>& o, std::size_t x);
// The median interval between the beats, in frames; 0 for fewer than two.
double median_interval(const std::vector<std::size_t>& beats);
// The beats kept where there is sound.
std::vector<std::size_t> where_sounding(const Analysis& a, const std::vector<float>& o,
                                        const std::vector<std::size_t>& beats);
// The beats laid on the grid of the beats either side where the tracker
// took a few unlike intervals off it and back onto it (a bar where the
// drums rest and an off-beat part leads it).
std::vector<std::size_t> through_detours(const std::vector<float>& o, const std::vector<std::size_t>& beats);
// The beats kept where the onsets repeat at the beat.
std::vector<std::size_t> where_periodic(const std::vector<float>& o, const std::vector<std::size_t>& beats);
// The tracker ends its sequence on the first and last onsets it can reach,
// where nothing after them pulls it back to the beat: a fill's or a
// syncopated bar's last hits, off the beat. The beats before the first
// steady run and after the last, laid again on its grid where onsets lie
// on it.
std::vector<std::size_t> held_at_the_ends(const std::vector<float>& o, const std::vector<std::size_t>& beats);
// Where beat frame b's onset peaks between frames.
double refined(const std::vector<float>& o, std::size_t b);

// What the rule for the metrical level and the phase measures, frame by
// frame: the rise of the low, middle and high regions' loudness (each
// compressed), the whole onset strength and the low region's rise
// uncompressed, each in units of its own mean.
constexpr std::size_t kBands = kRegions + 2;
struct Rises {
  std::array<std::vector<float>, kBands> band;
};
Rises rises(const Analysis& a, const std::vector<float>& o);

// What the rule weighs for a candidate grid of beats: for each band, how
// strongly it rises on the grid's points against the frames about them
// (the logarithm of the ratio of the means), against the points halfway
// between them (their difference over their sum), the share of its rises
// within a frame of the points, and how every other point differs from the
// rest (their difference over their sum), and how much more it rises a
// sixteenth before the points than a sixteenth after them (their
// difference over the points' and theirs together); and the logarithm of
// the tempo prior at the grid's tempo.
constexpr std::size_t kFeatures = 5 * kBands + 1;
using Features = std::array<double, kFeatures>;
using Weights = std::array<double, kFeatures>;
// The candidate grid `grid` (frames), `period` frames apart, in the
// stretch of frames [lo, hi).
Features measure(const Rises& rs, std::size_t lo, std::size_t hi, const std::vector<double>& grid, double period,
                 double per_minute);
double score(const Features& f, const Weights& w);
// The measurements that tell the phases of one level apart and say nothing
// of the level (the anticipation of the points, kBands of them from
// kPhaseFeatures): the rule chooses the level by the rest, then that
// level's phase by them all.
constexpr std::size_t kPhaseFeatures = 4 * kBands;
// The candidate the rule chooses among candidates at the levels `levels`
// (the factors of the tracked period) measured `features`.
std::size_t pick(const std::vector<double>& levels, const std::vector<Features>& features, const Weights& w);
// The weights the detection uses.
extern const Weights kWeights;

// One choice the rule made: each candidate's measurements and points.
struct Decision {
  struct Candidate {
    Features features;
    std::vector<double> points;
    double level;
  };
  std::vector<Candidate> candidates;
};
// The rule's weights, and where its choices are recorded (for fitting the
// weights), if anywhere.
struct Rule {
  Weights weights = kWeights;
  std::vector<Decision>* record = nullptr;
};

// The period of the music's beat at each frame, at the metrical level the
// rule chooses for each stretch of steady tempo, from beats tracked at any
// level.
std::vector<float> beat_period(const Rule& rule, const Rises& rs, const std::vector<float>& o,
                               const std::vector<std::size_t>& beats, double per_minute, double seed);

// The tempo search's period, or half or a third of it (within the tempo
// range) where the rule prefers that grid, laid on the onsets through the
// clip, to the period's own: the tempo search's prior leans to a slower
// level, and from a seed of two beats (or an uneven bar's three eighths)
// the tracker can follow neither a fast beat nor an uneven bar's pulses,
// only every other beat, one and a half, or a grid that drifts across the
// bar.
// Where the tracker, from the seed, held it through most of the clip
// (`beats`), the seed stands.
double seed_level(const Rule& rule, const Rises& rs, const std::vector<float>& o, const std::vector<std::size_t>& beats,
                  double seed, double per_minute);

// The beats themselves where the rule finds the tracker followed the
// off-beats between them (the hits halfway between each two, and half a
// beat before the first and after the last); else `beats`.
std::vector<std::size_t> on_the_beat(const Rule& rule, const Rises& rs, const std::vector<float>& o,
                                     const std::vector<std::size_t>& beats, double per_minute);

// The beats of the samples, in seconds, as estimate_beats finds them, by
// the rule given.
std::vector<double> estimate_beats_by(std::span<const float> samples, uint32_t sample_rate, const Rule& rule);

}  // namespace vantrel_audio::beats::detail
