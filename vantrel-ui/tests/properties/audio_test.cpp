/*
 * Feeds a table of gain and fade inputs to checked_audio_edit and compares the whole returned
 * optional, so a row checks either the clamped edit or its refusal.
 */
#include "vantrel_ui/properties/audio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantrel_ui::properties;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(AudioEditChecks, GainIsLimitedToTheControlAndBadValuesAreRefused) {
  struct Case {
    const char* what;
    std::optional<double> gain;
    // Fades come in as doubles and leave as floats: 1e300 fits no float, so it must end as the
    // largest float, not infinity.
    double fade_in, fade_out;
    // Empty means the whole edit is refused, for which one NaN or infinite input is enough. Finite
    // values out of range are clamped instead.
    std::optional<AudioEdit> out;
  } cases[] = {
      {"plain", 0.37, 1.5, 0.8, AudioEdit{0.37f, 1.5f, 0.8f}},
      {"fades only", std::nullopt, 2, 0, AudioEdit{std::nullopt, 2.0f, 0.0f}},
      {"above 200 %", 3.0, 0, 0, AudioEdit{2.0f, 0.0f, 0.0f}},
      {"below 0 %", -0.5, 0, 0, AudioEdit{0.0f, 0.0f, 0.0f}},
      {"negative fades", 1.0, -1, -0.1, AudioEdit{1.0f, 0.0f, 0.0f}},
      {"huge fade stays finite", 1.0, 1e300, 0, AudioEdit{1.0f, std::numeric_limits<float>::max(), 0.0f}},
      {"NaN gain", kNaN, 0, 0, std::nullopt},
      {"infinite gain", kInf, 0, 0, std::nullopt},
      {"NaN fade in", std::nullopt, kNaN, 0, std::nullopt},
      {"infinite fade out", 1.0, 0, -kInf, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(checked_audio_edit(c.gain, c.fade_in, c.fade_out), c.out) << c.what;
}
