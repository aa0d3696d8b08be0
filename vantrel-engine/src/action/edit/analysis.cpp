#include "analysis.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <vantrel_audio/plan.hpp>
#include <vantrel_decoder/audio/playback.hpp>

namespace vantrel_engine::action::edit::detail {

namespace pb = vantrel_decoder::audio::playback;
using vantrel_common::Err;

int64_t ticks_to_frames(int64_t ticks, vantrel_models::Rational r, uint32_t rate) {
  // The same conversion as the heard sound's, so analysis lines up with it.
  return vantrel_audio::ticks_to_frames(ticks, rate, r);
}

int64_t round_saturating(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (r <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

EngineResult<std::vector<float>> read_mono(const std::filesystem::path& path, uint32_t rate, int64_t start,
                                           int64_t length) {
  auto opened = pb::open_audio_source(path, rate);
  if (!opened) return Err<EngineError>{EngineError(std::move(opened).error())};
  pb::AudioSource source = std::move(opened).value();
  if (auto s = pb::seek_audio(source, start); !s) return Err<EngineError>{EngineError(s.error())};
  constexpr int64_t kBlock = 16384;
  std::vector<float> buffer(kBlock * 2);
  std::vector<float> mono;
  mono.reserve(static_cast<std::size_t>(std::min<int64_t>(length, int64_t{1} << 28)));
  int64_t done = 0;
  // Sound that starts after `start` (a file whose sound starts after its
  // picture) begins with the silence before it, as it plays.
  if (auto at = source.position(); at && *at > start) {
    done = std::min(*at - start, length);
    mono.assign(static_cast<std::size_t>(done), 0.0f);
  }
  while (done < length) {
    const auto want = static_cast<std::size_t>(std::min(kBlock, length - done));
    auto got = pb::read_audio_samples(source, std::span(buffer).first(want * 2));
    if (!got) return Err<EngineError>{EngineError(std::move(got).error())};
    if (*got == 0) break;
    for (std::size_t i = 0; i < *got; ++i) mono.push_back((buffer[2 * i] + buffer[2 * i + 1]) * 0.5f);
    done += static_cast<int64_t>(*got);
  }
  return mono;
}

}  // namespace vantrel_engine::action::edit::detail
