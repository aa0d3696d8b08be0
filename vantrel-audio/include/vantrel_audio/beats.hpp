#pragma once
// Beat estimation from mono sound: the onsets (spectral flux of log band
// magnitudes), a tempo from their autocorrelation weighted towards 120 beats
// a minute, then beats tracked by dynamic programming, which follows the
// tempo where it changes, at the metrical level the music holds (the beat,
// not half or twice it: a snare between kicks is a beat, a hi-hat between
// beats is not), from the first onset to the last. Its time windows are
// counted in frames of 256 samples, made for 22050 Hz, the rate the beat
// detection action decodes at.

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel_audio::beats {

// One onset strength per 1024-sample frame, frames every 512 samples.
std::vector<float> onset_envelope(std::span<const float> samples, uint32_t sample_rate);

// Beat times in seconds from the first sample, ascending, each on an onset
// (or where the tempo puts a beat the music leaves out); none before the
// first onset, past the last, in silence longer than two beats, or where the
// onsets do not repeat at the beat (noise, speech, a steady tone). Empty when
// the input is silent, too short or has no periodicity.
std::vector<double> estimate_beats(std::span<const float> samples, uint32_t sample_rate);

}  // namespace vantrel_audio::beats
