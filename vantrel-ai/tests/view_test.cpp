// Effect parameter values and media order of the project view.
#include "vantrel_ai/wire_view.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {
using namespace vantrel_ai::wire;
using vantrel_models::EffectInstance;
using vantrel_models::ScalarParam;

// The effect id must be in the catalogue: EXPECT_NE records a failure but does not return, and the
// next step reads def->params.
std::vector<EffectParamValue> values_of(const EffectInstance& e) {
  const auto* def = vantrel_models::effect_def(e.effect_id);
  EXPECT_NE(def, nullptr) << e.effect_id;
  return effect_param_values(e, def->params);
}

TEST(EffectParams, UnsetParametersShowTheCatalogueDefaultWidenedExactly) {
  const auto values = values_of(EffectInstance{"grain", {}});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].first, "amount");
  // The float 0.3f widened to double, digit for digit; comparing with the double 0.3 would fail.
  EXPECT_EQ(values[0].second, 0.30000001192092896);
  EXPECT_EQ(values[1], (EffectParamValue{"seed", 0.0}));
}

TEST(EffectParams, OrderedByIdNotByCatalogue) {
  const auto* glow = vantrel_models::effect_def("glow");
  ASSERT_NE(glow, nullptr);
  EffectInstance e{"glow", {}};
  const auto listed = collect_effect_param_views(e, glow->params);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].first, "threshold");  // catalogue order
  const auto values = effect_param_values(e, glow->params);
  // Ids sort as text, so "intensity" precedes "threshold" although the catalogue lists them the
  // other way round.
  EXPECT_EQ(values[0].first, "intensity");
  EXPECT_EQ(values[1].first, "threshold");
}

TEST(EffectParams, KeyframedParametersShowTheirValueAtTickZero) {
  using KF = vantrel_models::Keyframe<float>;
  EffectInstance from_zero{"vignette", {}};
  from_zero.params.emplace("amount", ScalarParam::keyframed({KF{0, 0.0f, {}}, KF{30, 1.0f, {}}}));
  EXPECT_EQ(values_of(from_zero)[0].second, 0.0);

  EffectInstance later{"vignette", {}};
  // Tick 0 lies before the first key, so that key's 0.25 holds; extending the line through both
  // keys backwards would give -0.125.
  later.params.emplace("amount", ScalarParam::keyframed({KF{10, 0.25f, {}}, KF{30, 1.0f, {}}}));
  EXPECT_EQ(values_of(later)[0].second, 0.25);

  EffectInstance constant{"vignette", {}};
  constant.params.emplace("amount", ScalarParam::constant(0.5f));
  EXPECT_EQ(values_of(constant)[0].second, 0.5);
}

struct Media {
  std::uint64_t id;
  // Position in the unsorted list; the test compares ids only.
  int imported;
};

TEST(MediaOrder, ById) {
  // The largest id is 2^64 - 1: read as signed it would be -1 and sort ahead of 0.
  std::vector<Media> media{{7, 0}, {3, 1}, {12, 2}, {18446744073709551615u, 3}, {0, 4}};
  order_media_by_id(media);
  std::vector<std::uint64_t> ids;
  for (const auto& m : media) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{0, 3, 7, 12, 18446744073709551615u}));
}

}  // namespace
