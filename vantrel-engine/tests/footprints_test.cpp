// The footprints of a project's titles and shapes asked for all at once, as
// the window's rows are made after every edit: each is what drawing the
// generator afresh gives, and what an edit did not change is not drawn again,
// so the rasters the preview keeps are not pushed out by it.

#include "test_support.hpp"

#include <vantrel_engine/engine_media.hpp>
#include <vantrel_engine/generator_raster.hpp>

#include <string>
#include <vector>

namespace vantrel_engine::testing {
namespace {

vm::Generator title(const std::string& content, vm::TextAlignH align) {
  vm::Generator::Text t;
  t.content = content;
  t.style.font = "DejaVu Sans";
  t.style.size = 64.0f;
  t.style.fill = {255, 255, 255, 255};
  t.style.align_h = align;
  t.style.align_v = vm::TextAlignV::Bottom;
  return t;
}

std::vector<std::optional<GeneratorFootprint>> pass(Engine& engine, const std::vector<vm::Generator>& generators) {
  std::vector<const vm::Generator*> all;
  for (const auto& g : generators) all.push_back(&g);
  return engine.render_generators(all);
}

void expect_fresh(Engine& engine, const std::vector<vm::Generator>& generators,
                  const std::vector<std::optional<GeneratorFootprint>>& got) {
  ASSERT_EQ(got.size(), generators.size());
  for (std::size_t i = 0; i < generators.size(); ++i) EXPECT_EQ(got[i], engine.render_generator(generators[i])) << i;
}

TEST(GeneratorFootprints, AnEditRedrawsOnlyWhatItChangedAndEveryFootprintStaysRight) {
  TempDir dir;
  EngineOptions opts;
  opts.cache_dir = dir / "cache";
  auto engine = Engine::create(opts);
  ASSERT_TRUE(engine) << engine.error().to_string();
  auto& text = dynamic_cast<EngineMedia&>(*engine->media()).text_context;

  // More titles than the preview keeps rasters of, a shape, a solid, a kind
  // without a picture, a blank title and a title twice.
  constexpr int kTitles = int(TextContext::kCacheSize) + 8;
  std::vector<vm::Generator> generators;
  for (int i = 0; i < kTitles; ++i) {
    generators.push_back(title("Title " + std::to_string(i), static_cast<vm::TextAlignH>(i % 3)));
  }
  const std::size_t shape = generators.size();
  generators.push_back(vm::Generator::Shape{vm::Shape::Ellipse, {200, 60, 40, 255}, 300.0f, 200.0f});
  generators.push_back(vm::Generator::SolidColor{{1, 2, 3, 255}});
  generators.push_back(vm::Generator::Sticker{});
  generators.push_back(title("   ", vm::TextAlignH::Center));
  generators.push_back(generators[3]);

  const auto first = pass(*engine, generators);
  expect_fresh(*engine, generators, first);
  EXPECT_EQ(first[shape + 2], std::nullopt);
  EXPECT_EQ(first.back(), first[3]);

  // The preview draws the first title; then one title is typed anew and the
  // shape resized.
  ASSERT_TRUE(engine->render_generator(generators[0]));
  generators[5] = title("Title 5, typed anew and longer", vm::TextAlignH::Right);
  generators[shape] = vm::Generator::Shape{vm::Shape::Ellipse, {200, 60, 40, 255}, 500.0f, 100.0f};
  const auto edited = pass(*engine, generators);
  // Only the two were drawn: the preview's title is still drawn.
  EXPECT_TRUE(generator_raster::lookup_cached_raster(text, *generator_raster::RasterKey::of(generators[0], 1920, 1080)));
  expect_fresh(*engine, generators, edited);
  ASSERT_TRUE(edited[5] && first[5]);
  EXPECT_GT(edited[5]->ink_width, first[5]->ink_width);
  EXPECT_NE(edited[shape], first[shape]);

  // A square canvas: every footprint is drawn again at its size.
  apply_ok(*engine, Action::SetCanvas{{vm::CanvasAspect::Square1x1, {0, 0, 0}}});
  const auto square = pass(*engine, generators);
  expect_fresh(*engine, generators, square);
  ASSERT_TRUE(square[0] && edited[0]);
  EXPECT_NE(square[0]->layer_width, edited[0]->layer_width);
  EXPECT_EQ(square[shape + 1]->layer_width, square[shape + 1]->layer_height);
}

}  // namespace
}  // namespace vantrel_engine::testing
