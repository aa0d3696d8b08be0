#include <cmath>

#include "gpu_test_support.hpp"

namespace vt {
namespace {

TEST(LayerDrawing, EmptyListGivesBackground) {
  auto f = render({64, 36, {10, 20, 30}}, {});
  ASSERT_EQ(f.pixels.size(), 64u * 36 * 4);
  for (auto [x, y] : {std::pair{0u, 0u}, {63u, 35u}, {31u, 17u}}) {
    auto p = at(f, x, y);
    EXPECT_EQ(p.r, 10);
    EXPECT_EQ(p.g, 20);
    EXPECT_EQ(p.b, 30);
    EXPECT_EQ(p.a, 255);
  }
}

TEST(LayerDrawing, HalfAlphaSolidBlendsStraight) {
  auto f = render({64, 36, {0, 0, 0}}, {full_solid({255, 0, 0, 128}, 64, 36)});
  auto p = at(f, 20, 20);
  EXPECT_NEAR(p.r, 128, 1);
  EXPECT_EQ(p.g, 0);
  EXPECT_EQ(p.b, 0);
  EXPECT_EQ(p.a, 255);
}

}  // namespace
}  // namespace vt
