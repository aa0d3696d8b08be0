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

// The footprint of `generator` on `engine`'s project as a new engine draws
// it: a new one each time, so that no raster or footprint kept for another
// generator can answer for this one.
std::optional<GeneratorFootprint> drawn_afresh(const Engine& engine, const vm::Generator& generator) {
  TempDir dir;
  auto fresh = engine_in(dir);
  EXPECT_TRUE(fresh) << fresh.error().to_string();
  if (!fresh) return std::nullopt;
  fresh->replace_project(engine.project());
  return fresh->render_generator(generator);
}

void expect_fresh(Engine& engine, const std::vector<vm::Generator>& generators,
                  const std::vector<std::optional<GeneratorFootprint>>& got) {
  ASSERT_EQ(got.size(), generators.size());
  for (std::size_t i = 0; i < generators.size(); ++i) EXPECT_EQ(got[i], drawn_afresh(engine, generators[i])) << i;
}

TEST(GeneratorFootprints, AnEditRedrawsOnlyWhatItChangedAndEveryFootprintStaysRight) {
  TempDir dir;
  auto engine = engine_in(dir);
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

  // Its undo puts the canvas back: every footprint is the one found there
  // before, and none is drawn again, so the square rasters the preview drew
  // last are still kept.
  ASSERT_TRUE(engine->undo());
  const auto undone = pass(*engine, generators);
  EXPECT_TRUE(generator_raster::lookup_cached_raster(
      text, *generator_raster::RasterKey::of(generators[kTitles - 1], square[shape + 1]->layer_width, square[shape + 1]->layer_height)))
      << "the undo drew the titles again";
  EXPECT_EQ(undone, edited);
  expect_fresh(*engine, generators, undone);
  // And its redo: the square footprints, drawn nowhere again either.
  ASSERT_TRUE(engine->redo());
  EXPECT_EQ(pass(*engine, generators), square);
}

// Each change a user can make to what a title draws, and a change of its
// kind, made to one title among many: its footprint is the one drawn afresh
// (and not the one before), the others' stay theirs. Then another project,
// on another canvas, with the same titles.
TEST(GeneratorFootprints, EveryChangeToWhatATitleDrawsGivesItsNewFootprint) {
  const auto base = [] {
    const vm::Generator g = title(
        "A title of two lines\nand a second line long enough to run past the picture's right edge at this size",
        vm::TextAlignH::Left);
    vm::Generator::Text t = *g.get_if<vm::Generator::Text>();
    t.style.size = 72.0f;
    t.style.align_v = vm::TextAlignV::Top;
    return t;
  };
  using Edit = void (*)(vm::Generator::Text&);
  const std::vector<std::pair<const char*, Edit>> edits{
      {"text", [](vm::Generator::Text& t) { t.content = "Short"; }},
      {"font", [](vm::Generator::Text& t) { t.style.font = "DejaVu Serif"; }},
      {"size", [](vm::Generator::Text& t) { t.style.size = 40.0f; }},
      {"bold", [](vm::Generator::Text& t) { t.style.bold = true; }},
      {"italic", [](vm::Generator::Text& t) { t.style.italic = true; }},
      {"underline", [](vm::Generator::Text& t) { t.style.underline = true; }},
      {"case", [](vm::Generator::Text& t) { t.style.case_ = vm::TextCase::Upper; }},
      {"letter spacing", [](vm::Generator::Text& t) { t.style.letter_spacing = 10.0f; }},
      {"line spacing", [](vm::Generator::Text& t) { t.style.line_spacing = 2.0f; }},
      {"wrap", [](vm::Generator::Text& t) { t.style.wrap = true; }},
      {"right aligned", [](vm::Generator::Text& t) { t.style.align_h = vm::TextAlignH::Right; }},
      {"centred", [](vm::Generator::Text& t) { t.style.align_h = vm::TextAlignH::Center; }},
      {"at the bottom", [](vm::Generator::Text& t) { t.style.align_v = vm::TextAlignV::Bottom; }},
      {"stroke", [](vm::Generator::Text& t) { t.style.stroke = vm::TextStroke{{0, 0, 0, 255}, 12.0f}; }},
      {"shadow", [](vm::Generator::Text& t) { t.style.shadow = vm::TextShadow{{0, 0, 0, 200}, 0.5f, 30.0f}; }},
      {"background", [](vm::Generator::Text& t) { t.style.background = vm::TextBackground{{0, 0, 90, 255}, 0.2f}; }},
      {"blank", [](vm::Generator::Text& t) { t.content = " \n "; }},
  };

  TempDir dir;
  auto engine = engine_in(dir);
  ASSERT_TRUE(engine) << engine.error().to_string();
  std::vector<vm::Generator> generators;
  for (int i = 0; i < int(TextContext::kCacheSize) + 4; ++i) {
    generators.push_back(title("Other " + std::to_string(i), vm::TextAlignH::Center));
  }
  generators.push_back(base());
  const std::size_t edited = generators.size() - 1;
  const auto before = pass(*engine, generators);
  ASSERT_TRUE(before[edited]);

  for (const auto& [what, edit] : edits) {
    SCOPED_TRACE(what);
    vm::Generator::Text t = base();
    edit(t);
    generators[edited] = t;
    const auto after = pass(*engine, generators);
    EXPECT_NE(after[edited], before[edited]);
    EXPECT_EQ(after[edited], drawn_afresh(*engine, generators[edited]));
    for (std::size_t i = 0; i < edited; ++i) EXPECT_EQ(after[i], before[i]) << i;
    // And back, as an undo brings it.
    generators[edited] = base();
    EXPECT_EQ(pass(*engine, generators)[edited], before[edited]);
  }

  // The title made a solid colour, then a shape, in its place.
  generators[edited] = vm::Generator::SolidColor{{9, 9, 9, 255}};
  EXPECT_EQ(pass(*engine, generators)[edited], (GeneratorFootprint{1920, 1080, 0, 0, 1920, 1080}));
  generators[edited] = vm::Generator::Shape{vm::Shape::Rectangle, {200, 60, 40, 255}, 300.0f, 200.0f};
  EXPECT_EQ(pass(*engine, generators)[edited], drawn_afresh(*engine, generators[edited]));

  // Another project, square, with the same titles.
  generators[edited] = base();
  vm::Project square = vm::Project::new_("square", 24, 1);
  square.timeline.canvas.aspect = vm::CanvasAspect::Square1x1;
  engine->replace_project(square);
  const auto other = pass(*engine, generators);
  expect_fresh(*engine, generators, other);
  ASSERT_TRUE(other[edited]);
  EXPECT_NE(other[edited], before[edited]);
}

}  // namespace
}  // namespace vantrel_engine::testing
