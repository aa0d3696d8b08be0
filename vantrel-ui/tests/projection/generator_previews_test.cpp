/*
 * Runs generator_previews against a real engine whose cache lives in a temporary directory, and
 * checks the sizes it leaves in a map owned by the caller. One map goes through three calls in
 * turn, so the later checks rest on what the earlier calls stored.
 */
#include "vantrel_ui/projection/generator_previews.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace vm = vantrel_models;
using vantrel_ui::projection::generator_previews;
using vantrel_ui::projection::GeneratorEntry;
using vantrel_ui::projection::GeneratorPreviewMap;

namespace {
vm::Generator::Text text(const char* content) {
  vm::Generator::Text t;
  t.content = content;
  t.style.font = "DejaVu Sans";
  t.style.size = 96.0f;
  t.style.fill = {255, 255, 255, 255};
  return t;
}
}  // namespace

TEST(GeneratorPreviews, SizesOfWhatTheEngineDraws) {
  // The process id keeps test processes running at once out of each other's cache.
  const auto dir = std::filesystem::temp_directory_path() / ("vantrel-previews-" + std::to_string(::getpid()));
  vantrel_engine::EngineOptions opts;
  opts.cache_dir = dir;
  auto engine = vantrel_engine::Engine::create(opts);
  ASSERT_TRUE(engine) << engine.error().to_string();

  GeneratorPreviewMap map;
  generator_previews({}, *engine, map);
  EXPECT_TRUE(map.empty());

  const vm::ClipId solid{101}, words{102}, sticker{103}, blank{104};
  std::vector<GeneratorEntry> entries{{solid, vm::Generator::SolidColor{{1, 2, 3, 255}}},
                                      {words, text("Hi")},
                                      {sticker, vm::Generator::Sticker{}},
                                      {blank, text("   ")}};
  generator_previews(std::move(entries), *engine, map);
  EXPECT_EQ(map.at(solid), (vantrel_engine::GeneratorFootprint{1920, 1080, 0, 0, 1920, 1080}));  // the canvas
  // Glyph widths depend on the font found on the machine, so the ink is bounded, not pinned to a
  // number.
  EXPECT_GT(map.at(words).ink_width, 0u);
  EXPECT_LT(map.at(words).ink_width, 1920u);
  EXPECT_FALSE(map.count(sticker));
  ASSERT_TRUE(map.count(blank));  // drawn, but nothing visible
  EXPECT_EQ(map.at(blank).ink_width, 0u);
  EXPECT_EQ(map.at(blank).ink_height, 0u);

  // a later entry for the same clip replaces the earlier size
  generator_previews({{solid, text("x")}}, *engine, map);
  // The solid's entry was 1920 wide after the second call, so a narrower one shows that the text's
  // size took its place.
  EXPECT_LT(map.at(solid).ink_width, 1920u);
  std::filesystem::remove_all(dir);
}
