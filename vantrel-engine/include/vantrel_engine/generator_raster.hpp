#pragma once
// Text and shape clips drawn into RGBA rasters. Text is shaped and wrapped by
// Pango (HarfBuzz, FreeType, fontconfig), its glyph coverage is combined into a
// mask, and background box, shadow, stroke and fill are drawn from that mask;
// shapes and the background box are filled with Cairo. Lengths in a style are
// for a canvas 1080 lines high and scale with the canvas height.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vantrel_models/generator.hpp"

namespace vantrel_engine::generator_raster {

// Straight-alpha RGBA, rows top first, no padding. A text raster may be larger
// than the canvas (by a margin that stroke, shadow or background need) and stays
// centred on it; ink_x, ink_y, ink_width and ink_height give the box of its
// visible pixels (0 wide when there are none).
struct RasterImage {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  std::uint32_t ink_x = 0;
  std::uint32_t ink_y = 0;
  std::uint32_t ink_width = 0;
  std::uint32_t ink_height = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What a raster depends on. Floats compare by their bit patterns, so 0.0 and
// -0.0 are different keys.
class RasterKey {
 public:
  static RasterKey text(const vantrel_models::Generator::Text& text, std::uint32_t width, std::uint32_t height);
  static RasterKey shape(const vantrel_models::Generator::Shape& shape, std::uint32_t width, std::uint32_t height);
  // The key of a text or shape generator; none for other kinds.
  static std::optional<RasterKey> of(const vantrel_models::Generator& generator, std::uint32_t width,
                                     std::uint32_t height);
  bool operator==(const RasterKey&) const = default;
  std::size_t hash() const noexcept { return std::hash<std::string>{}(bytes_); }

 private:
  std::string bytes_;
};

struct RasterKeyHash {
  std::size_t operator()(const RasterKey& key) const noexcept { return key.hash(); }
};

// Per-engine text state: the font system (made on the first text), its glyph
// images and the last 24 rasters. Used by one thread at a time.
class TextContext {
 public:
  static constexpr std::size_t kCacheSize = 24;

  TextContext();
  ~TextContext();
  TextContext(TextContext&&) noexcept;
  TextContext& operator=(TextContext&&) noexcept;

  struct Impl;
  Impl& impl() { return *impl_; }
  std::deque<std::pair<RasterKey, RasterImage>>& cache() { return cache_; }
  bool has_font_system() const;

 private:
  std::unique_ptr<Impl> impl_;
  std::deque<std::pair<RasterKey, RasterImage>> cache_;
};

// The raster of a text or shape generator at this canvas size; none for a
// canvas with a zero side and for other generator kinds.
std::optional<RasterImage> rasterize_generator(TextContext& ctx, const vantrel_models::Generator& generator,
                                               std::uint32_t canvas_width, std::uint32_t canvas_height);

// A cached raster for the key, moving it to the most recently used place.
std::optional<RasterImage> lookup_cached_raster(TextContext& ctx, const RasterKey& key);

// Each row filtered with a (2r + 1)-wide box, edge pixels repeated, truncated.
std::vector<std::uint8_t> box_blur_mask(std::span<const std::uint8_t> mask, std::uint32_t width,
                                        std::uint32_t height, std::uint32_t radius);
std::vector<std::uint8_t> transpose_mask(std::span<const std::uint8_t> mask, std::uint32_t width,
                                         std::uint32_t height);
// Paints a colour through a coverage mask onto a straight-alpha image with
// source-over; mask pixel (x - dx, y - dy) covers image pixel (x, y).
void blend_mask(std::vector<std::uint8_t>& image, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t> mask, vantrel_models::Rgba colour, int dx, int dy);

// The installed font families, sorted, each once.
std::vector<std::string> font_families();

}  // namespace vantrel_engine::generator_raster

namespace vantrel_engine {
using generator_raster::RasterImage;
using generator_raster::TextContext;
}  // namespace vantrel_engine
