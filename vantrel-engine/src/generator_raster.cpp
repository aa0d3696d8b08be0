/*
 * Draws text and shape generators as straight-alpha RGBA images and keeps recent results in a
 * cache held by the TextContext. A request becomes a byte key; a match returns the stored image,
 * and otherwise the picture is drawn and stored. Text is laid out by Pango, measured to find how
 * far the image must outgrow the canvas, collected into a coverage mask, and then painted as
 * background, shadow, stroke and fill, each over the last. The context also holds the font map and
 * glyph images, with no lock, so calls on one context must not overlap.
 */
#include "vantrel_engine/generator_raster.hpp"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace vantrel_engine::generator_raster {

using vantrel_models::Generator;
using vantrel_models::Rgba;
using vantrel_models::TextAlignH;
using vantrel_models::TextAlignV;
using vantrel_models::TextStyle;

namespace {

// Rounds half away from zero to a 32-bit integer; out-of-range values saturate
// and NaN gives 0.
std::int32_t round_i32(double v) {
  // NaN would fail both limit tests below and reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  if (r >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (r <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// Appends the raw bytes of a value. Keys are compared by these bytes, so fields go in one at a
// time: a whole struct could bring padding bytes that differ between equal values, and a pointer
// would compare by address.
template <class T>
void put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The length goes first so that neighbouring strings can't run together: "ab" then "c" would
// otherwise give the same bytes as "a" then "bc".
void put_str(std::string& out, const std::string& s) {
  put(out, static_cast<std::uint64_t>(s.size()));
  out += s;
}

// A glyph's coverage image: placement relative to its pen position (left, and
// top above the baseline) and one byte per pixel.
struct GlyphImage {
  // A glyph without ink, such as a space, keeps these zeros and an empty `alpha`, so the pixel
  // loops pass over it.
  int left = 0, top = 0;
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

// The font pointer is borrowed: no reference is taken here. `glyph_image` takes one when it first
// draws a glyph of that font.
struct PlacedGlyph {
  PangoFont* font;
  PangoGlyph glyph;
  int gx, gy;  // pen position in canvas pixels
};

struct Rect {
  int x0, y0, x1, y1;  // whether x1 and y1 are inclusive is said where a Rect is used
};

}  // namespace

struct TextContext::Impl {
  PangoFontMap* font_map = nullptr;
  PangoContext* context = nullptr;
  // Each entry owns one reference to its font. That keeps the address in the key from being reused
  // by another font while the entry exists. Entries stay until the context is destroyed.
  std::map<std::pair<PangoFont*, PangoGlyph>, GlyphImage> glyphs;

  // Gives back the one font reference per glyph entry, then the context and the map. The last two
  // are null if no text was ever laid out.
  ~Impl() {
    for (auto& [key, img] : glyphs) g_object_unref(key.first);
    if (context) g_object_unref(context);
    if (font_map) g_object_unref(font_map);
  }

  // The font map doubles as the mark that setup is done. Setup waits for the first text that needs
  // it, so a context that draws just shapes never loads fonts. It must run before `lay_out`, which
  // uses `context`.
  void ensure_font_system() {
    if (font_map) return;
    font_map = pango_cairo_font_map_new();
    context = pango_font_map_create_context(font_map);
    // Unhinted outlines at fractional positions: the same text looks the same
    // at every size and position.
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, opts);
    cairo_font_options_destroy(opts);
    // Pango then keeps fractional advances; `lay_out` does the rounding to pixels itself.
    pango_context_set_round_glyph_positions(context, FALSE);
  }

  // Returns the stored coverage of a glyph, drawing it on first use. The reference stays valid as
  // more glyphs are added, because a std::map does not move its entries.
  const GlyphImage& glyph_image(PangoFont* font, PangoGlyph glyph) {
    auto key = std::make_pair(font, glyph);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    // Taken for a new entry alone, so that references and entries stay equal in number, as the
    // destructor expects.
    g_object_ref(font);
    GlyphImage img;
    PangoRectangle ink;
    pango_font_get_glyph_extents(font, glyph, &ink, nullptr);
    if (ink.width > 0 && ink.height > 0) {
      // One spare pixel around the ink box for anti-aliasing.
      const int left = static_cast<int>(std::floor(double(ink.x) / PANGO_SCALE)) - 1;
      // Pango measures in units of 1024 to the pixel. An ink box from 1.5 to 6.5 pixels gives left
      // = 1 - 1 = 0 and right = 7 + 1 = 8, so the image is 8 wide.
      const int right = static_cast<int>(std::ceil(double(ink.x + ink.width) / PANGO_SCALE)) + 1;
      // Pango's y runs downwards from the baseline, so ink above it is negative and the sign is
      // turned here. Ink from -10 to 0 pixels gives top 11 and bottom 1, a height of 12.
      const int top = -static_cast<int>(std::floor(double(ink.y) / PANGO_SCALE)) + 1;
      const int bottom = static_cast<int>(std::ceil(double(ink.y + ink.height) / PANGO_SCALE)) + 1;
      img.left = left;
      img.top = top;
      img.width = right - left;
      img.height = top + bottom;
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, img.width, img.height);
      cairo_t* cr = cairo_create(surface);
      PangoGlyphString* gs = pango_glyph_string_new();
      pango_glyph_string_set_size(gs, 1);
      gs->glyphs[0].glyph = glyph;
      gs->glyphs[0].geometry = {0, 0, 0};
      gs->glyphs[0].attr.is_cluster_start = 1;
      // Puts the pen so that the ink falls inside the image with the spare pixel around it.
      cairo_move_to(cr, -left, top);
      pango_cairo_show_glyph_string(cr, font, gs);
      pango_glyph_string_free(gs);
      cairo_destroy(cr);
      // Cairo must finish pending drawing before its pixels are read directly.
      cairo_surface_flush(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      const unsigned char* data = cairo_image_surface_get_data(surface);
      img.alpha.resize(std::size_t(img.width) * img.height);
      // Cairo may pad its rows to a longer stride, while `alpha` is tight, so the rows are copied
      // one by one.
      for (int y = 0; y < img.height; ++y) std::memcpy(&img.alpha[std::size_t(y) * img.width], data + y * stride, img.width);
      cairo_surface_destroy(surface);
    }
    // Glyphs without ink are stored too, so their extents are not asked for again.
    return glyphs.emplace(key, std::move(img)).first->second;
  }
};

TextContext::TextContext() : impl_(std::make_unique<Impl>()) {}
// Destruction and moves are defined here because std::unique_ptr needs the complete Impl to delete
// it.
TextContext::~TextContext() = default;
TextContext::TextContext(TextContext&&) noexcept = default;
TextContext& TextContext::operator=(TextContext&&) noexcept = default;
// Stays false through shapes and blank text, which are drawn without fonts.
bool TextContext::has_font_system() const { return impl_->font_map != nullptr; }

// --- keys --------------------------------------------------------------------

RasterKey RasterKey::text(const Generator::Text& text, std::uint32_t width, std::uint32_t height) {
  // Every field that changes the picture must be added here. One left out would let a changed text
  // match its old key and get the old image back.
  RasterKey k;
  auto& b = k.bytes_;
  const TextStyle& s = text.style;
  // A first byte that differs from the one for shapes keeps the two kinds of key apart.
  put(b, std::uint8_t{1});
  put_str(b, text.content);
  put_str(b, s.font);
  put(b, s.size);
  put(b, s.bold);
  put(b, s.italic);
  put(b, s.underline);
  put(b, s.case_);
  put(b, s.fill);
  put(b, s.letter_spacing);
  put(b, s.line_spacing);
  put(b, s.align_h);
  put(b, s.align_v);
  put(b, s.wrap);
  // The presence byte is written even when there is no stroke, so the bytes after it can't be
  // mistaken for a stroke's. Background and shadow do the same.
  put(b, s.stroke.has_value());
  if (s.stroke) {
    put(b, s.stroke->rgba);
    put(b, s.stroke->width);
  }
  put(b, s.background.has_value());
  if (s.background) {
    put(b, s.background->rgba);
    put(b, s.background->radius);
  }
  put(b, s.shadow.has_value());
  if (s.shadow) {
    put(b, s.shadow->rgba);
    put(b, s.shadow->blur);
    put(b, s.shadow->distance);
  }
  // The canvas size belongs in the key because the font scale, margins and alignment all follow
  // from it.
  put(b, width);
  put(b, height);
  return k;
}

RasterKey RasterKey::shape(const Generator::Shape& shape, std::uint32_t width, std::uint32_t height) {
  RasterKey k;
  auto& b = k.bytes_;
  put(b, std::uint8_t{2});
  put(b, shape.rgba);
  put(b, width);
  put(b, height);
  put(b, shape.width);
  put(b, shape.height);
  put(b, shape.shape);
  return k;
}

// Gives no key for generators that are neither text nor shape; `rasterize_generator` takes that to
// mean there is nothing to draw.
std::optional<RasterKey> RasterKey::of(const Generator& generator, std::uint32_t width, std::uint32_t height) {
  if (const auto* t = generator.get_if<Generator::Text>()) return text(*t, width, height);
  if (const auto* s = generator.get_if<Generator::Shape>()) return shape(*s, width, height);
  return std::nullopt;
}

// --- mask helpers --------------------------------------------------------------

namespace {

// Averages 2r + 1 neighbours along each row, repeating the edge pixel beyond the ends. A running
// sum makes the cost per pixel the same for any radius. With r = 1 the row 0, 90, 0 becomes 30,
// 30, 30. `out` must not be `mask`, since pixels are still read from the input after their place
// in the output is written.
void box_blur_into(const std::uint8_t* mask, std::uint8_t* out, std::uint32_t width, std::uint32_t height,
                   std::uint32_t radius) {
  if (width == 0) return;
  const std::int64_t r = radius, w = width, div = 2 * r + 1;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = mask + std::size_t(y) * width;
    std::uint8_t* o = out + std::size_t(y) * width;
    auto px = [&](std::int64_t x) { return std::uint64_t(in[std::clamp<std::int64_t>(x, 0, w - 1)]); };
    std::uint64_t sum = 0;
    // The window for x = 0, with its left half made of repeats of the first pixel.
    for (std::int64_t k = -r; k <= r; ++k) sum += px(k);
    for (std::int64_t x = 0; x < w; ++x) {
      o[x] = static_cast<std::uint8_t>(sum / std::uint64_t(div));
      // Slides the window one pixel on: the next one on the right enters and the leftmost leaves.
      sum += px(x + r + 1);
      sum -= px(x - r);
    }
  }
}

// The output is `height` wide and `width` high, so rows a b c and d e f become a d, b e and c f.
// The two buffers must be different ones.
void transpose_into(const std::uint8_t* mask, std::uint8_t* out, std::uint32_t width, std::uint32_t height) {
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) out[std::size_t(x) * height + y] = mask[std::size_t(y) * width + x];
}

}  // namespace

// Blurs along rows alone. To blur columns, transpose the mask, blur it with the sides swapped and
// transpose back. `mask` must hold width * height bytes.
std::vector<std::uint8_t> box_blur_mask(std::span<const std::uint8_t> mask, std::uint32_t width,
                                        std::uint32_t height, std::uint32_t radius) {
  std::vector<std::uint8_t> out(mask.size());
  box_blur_into(mask.data(), out.data(), width, height, radius);
  return out;
}

// The result's width is the old height, so the next call must swap its size arguments.
std::vector<std::uint8_t> transpose_mask(std::span<const std::uint8_t> mask, std::uint32_t width,
                                         std::uint32_t height) {
  std::vector<std::uint8_t> out(std::size_t(width) * height);
  transpose_into(mask.data(), out.data(), width, height);
  return out;
}

namespace {

// Source-over of a straight colour with coverage a (0..1) onto one pixel of a
// straight-alpha image, in 32-bit floats.
inline void over(std::uint8_t* d, const Rgba& c, float a) {
  // Leaving here also spares the pixel a needless trip through float and back.
  if (a <= 0.f) return;
  const float da = d[3] / 255.f;
  // The new colour covers a share of what was still see-through: a = 0.5 over alpha 0.5 gives
  // 0.75.
  const float oa = a + da * (1.f - a);
  if (oa <= 0.f) return;
  for (int i = 0; i < 3; ++i) {
    // The old colour weighs da * (1 - a) and the new one a; dividing by the total alpha brings the
    // result back to straight colour. White at a = 0.5 over opaque black gives 127.5, stored as
    // 128.
    const float v = ((d[i] / 255.f) * da * (1.f - a) + (c[i] / 255.f) * a) / oa * 255.f;
    d[i] = static_cast<std::uint8_t>(std::clamp(round_i32(v), 0, 255));
  }
  d[3] = static_cast<std::uint8_t>(std::clamp(round_i32(oa * 255.f), 0, 255));
}

// blend_mask over a region of a larger image: the mask covers the region
// (rw x rh at rx, ry) and mask pixel (x - dx, y - dy) covers region pixel (x, y).
void blend_mask_region(std::vector<std::uint8_t>& image, std::uint32_t image_width, int rx, int ry, int rw, int rh,
                       std::span<const std::uint8_t> mask, const Rgba& colour, int dx, int dy) {
  if (colour[3] == 0) return;
  const float ca = colour[3] / 255.f;
  for (std::int64_t y = 0; y < rh; ++y) {
    const std::int64_t sy = y - dy;
    // Rows shifted in from outside the mask count as empty, and those shifted out of the region
    // are dropped.
    if (sy < 0 || sy >= rh) continue;
    std::uint8_t* row = &image[(std::size_t(y + ry) * image_width + std::size_t(rx)) * 4];
    const std::uint8_t* mrow = &mask[std::size_t(sy) * std::size_t(rw)];
    for (std::int64_t x = 0; x < rw; ++x) {
      // A positive dx moves the mask right: with dx = 3, region column 10 takes mask column 7.
      const std::int64_t sx = x - dx;
      if (sx < 0 || sx >= rw) continue;
      const std::uint8_t m = mrow[sx];
      if (m == 0) continue;
      over(row + x * 4, colour, m / 255.f * ca);
    }
  }
}

// Premultiplied native-endian Cairo pixels to straight RGBA bytes.
void unpremultiply_into(cairo_surface_t* surface, std::vector<std::uint8_t>& out) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  out.assign(std::size_t(w) * h * 4, 0);
  for (int y = 0; y < h; ++y) {
    // Cairo defines ARGB32 as a 32-bit word with alpha on top, so the shifts below hold on either
    // byte order.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      std::uint8_t* o = &out[(std::size_t(y) * w + x) * 4];
      // The bytes are already zero, and dividing by this alpha would fail.
      if (a == 0) continue;
      const std::uint32_t c[3] = {(p >> 16) & 255, (p >> 8) & 255, p & 255};
      for (int i = 0; i < 3; ++i) {
        if (a == 255) {
          o[i] = static_cast<std::uint8_t>(c[i]);
        } else {
          // Adding 0.5 before the cast rounds to nearest: value 100 at alpha 128 gives 199.2 +
          // 0.5, cut to 199. The clamp catches colours above their alpha, which would pass 255.
          const double v = double(c[i]) / (double(a) / 255.0) + 0.5;
          o[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
        }
      }
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
}

void set_source(cairo_t* cr, const Rgba& c) {
  cairo_set_source_rgba(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0);
}

// The box of non-transparent pixels, looking only inside `area` (inclusive),
// outside which the image is known to be transparent.
void ink_box(const std::vector<std::uint8_t>& rgba, std::uint32_t w, const Rect& area, RasterImage& img) {
  // The minima start past the area and the maxima at -1, so a maxx still negative means no pixel
  // was found and the box becomes all zeros. An empty area, with x1 below x0, ends the same way.
  int minx = area.x1 + 1, miny = area.y1 + 1, maxx = -1, maxy = -1;
  for (int y = area.y0; y <= area.y1; ++y)
    for (int x = area.x0; x <= area.x1; ++x)
      if (rgba[(std::size_t(y) * w + x) * 4 + 3] != 0) {
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
      }
  img.ink_x = maxx >= 0 ? std::uint32_t(minx) : 0;
  img.ink_y = maxx >= 0 ? std::uint32_t(miny) : 0;
  img.ink_width = maxx >= 0 ? std::uint32_t(maxx - minx + 1) : 0;
  img.ink_height = maxx >= 0 ? std::uint32_t(maxy - miny + 1) : 0;
}

RasterImage make_image(std::vector<std::uint8_t> rgba, std::uint32_t w, std::uint32_t h, const Rect& area) {
  RasterImage img;
  img.width = w;
  img.height = h;
  ink_box(rgba, w, area, img);
  // The pixels are shared and constant, so the cached image and the copies given to callers use
  // one buffer. `ink_box` has to run first, as the vector is moved away here.
  img.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
  return img;
}

std::vector<std::uint8_t> transparent(std::uint32_t w, std::uint32_t h) {
  return std::vector<std::uint8_t>(std::size_t(w) * h * 4, 0);
}

// Sizes are given for a canvas 1080 high and scale with its height. On a 3840x2160 canvas a width
// of 540 becomes 1080, centred with its left edge at 1380.
std::vector<std::uint8_t> render_shape(const Generator::Shape& shape, std::uint32_t W, std::uint32_t H) {
  const float s = static_cast<float>(H) / 1080.f;
  const double w = double(shape.width * s), h = double(shape.height * s);
  const double left = (double(W) - w) * 0.5, top = (double(H) - h) * 0.5;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(W), int(H));
  cairo_t* cr = cairo_create(surface);
  // A rectangle that is not finite or has no area draws nothing.
  if (std::isfinite(w) && std::isfinite(h) && std::isfinite(left) && std::isfinite(top) && w > 0 && h > 0) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (shape.shape == vantrel_models::Shape::Rectangle) {
      cairo_rectangle(cr, left, top, w, h);
    } else {
      // An ellipse is a unit circle stretched by half the width and height. The size test above
      // also keeps a zero scale, which Cairo rejects, from getting here.
      cairo_save(cr);
      cairo_translate(cr, left + w / 2, top + h / 2);
      cairo_scale(cr, w / 2, h / 2);
      cairo_arc(cr, 0, 0, 1, 0, 2 * G_PI);
      cairo_restore(cr);
    }
    set_source(cr, shape.rgba);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  std::vector<std::uint8_t> out;
  unpremultiply_into(surface, out);
  cairo_surface_destroy(surface);
  return out;
}

// True for empty text. Malformed UTF-8 counts as visible, so such text goes on to the layout.
bool only_white_space(const std::string& text) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == gunichar(-1) || c == gunichar(-2)) return false;
    if (!g_unichar_isspace(c)) return false;
    p = g_utf8_next_char(p);
  }
  return true;
}

// Cubic form of a quadratic curve from the current point.
void quad_to(cairo_t* cr, double cx, double cy, double x, double y) {
  // A quadratic curve equals the cubic whose control points lie two thirds of the way from each
  // end to the quadratic's control point. From (0, 0) by (3, 0) to (3, 3) they are (2, 0) and (3,
  // 1). The path must already have a current point.
  double x0, y0;
  cairo_get_current_point(cr, &x0, &y0);
  cairo_curve_to(cr, x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), x + 2.0 / 3.0 * (cx - x),
                 y + 2.0 / 3.0 * (cy - y), x, y);
}

// Scripts whose letters join one another: spacing put between their letters
// would break the joins, so they are never spaced.
bool letters_join(GUnicodeScript script) {
  switch (script) {
    case G_UNICODE_SCRIPT_ARABIC:
    case G_UNICODE_SCRIPT_SYRIAC:
    case G_UNICODE_SCRIPT_NKO:
    case G_UNICODE_SCRIPT_MONGOLIAN:
    case G_UNICODE_SCRIPT_PHAGS_PA:
    case G_UNICODE_SCRIPT_MANDAIC:
    case G_UNICODE_SCRIPT_MANICHAEAN:
    case G_UNICODE_SCRIPT_PSALTER_PAHLAVI:
    case G_UNICODE_SCRIPT_ADLAM:
    case G_UNICODE_SCRIPT_HANIFI_ROHINGYA:
    case G_UNICODE_SCRIPT_SOGDIAN:
    case G_UNICODE_SCRIPT_CHORASMIAN:
    case G_UNICODE_SCRIPT_OLD_UYGHUR: return true;
    default: return false;
  }
}

// The byte ranges of the text that letter spacing applies to: every stretch
// whose script does not join its letters (spaces and marks go with the script
// around them). White space that parts a joining stretch from a spaced one is
// spaced too, so a word of a joining script amid spaced text stands as far
// from the word after it as from the word before.
std::vector<std::pair<int, int>> spaced_ranges(const std::string& text) {
  // Byte offsets into the text, with `end` exclusive.
  struct Stretch {
    int start, end;
    bool joins;
  };
  std::vector<Stretch> stretches;
  const char* base = text.c_str();
  PangoScriptIter* it = pango_script_iter_new(base, static_cast<int>(text.size()));
  do {
    const char* start = nullptr;
    const char* end = nullptr;
    PangoScript script = PANGO_SCRIPT_COMMON;
    pango_script_iter_get_range(it, &start, &end, &script);
    // Pango returns GUnicodeScript values here even though the parameter is typed PangoScript,
    // which is why the cast holds.
    stretches.push_back({int(start - base), int(end - base), letters_join(static_cast<GUnicodeScript>(script))});
  } while (pango_script_iter_next(it));
  pango_script_iter_free(it);

  const auto is_space = [&](int at) { return g_unichar_isspace(g_utf8_get_char(base + at)); };
  std::vector<std::pair<int, int>> out;
  // Drops empty ranges and joins one that touches the last, so adjoining stretches become a single
  // range. This relies on ranges arriving in text order.
  const auto add = [&](int start, int end) {
    if (start >= end) return;
    if (!out.empty() && out.back().second == start) out.back().second = end;
    else out.emplace_back(start, end);
  };
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const Stretch& st = stretches[i];
    if (!st.joins) {
      add(st.start, st.end);
      continue;
    }
    // `lead` moves to the end of the leading white space and `trail` back to the start of the
    // trailing white space.
    int lead = st.start, trail = st.end;
    while (lead < st.end && is_space(lead)) lead = int(g_utf8_next_char(base + lead) - base);
    // Stopping at `lead` keeps a stretch made of nothing but white space from being counted from
    // both ends.
    while (trail > lead && is_space(int(g_utf8_prev_char(base + trail) - base))) {
      trail = int(g_utf8_prev_char(base + trail) - base);
    }
    if (i > 0 && !stretches[i - 1].joins) add(st.start, lead);
    // For a joining stretch over bytes 4 to 12 that ends in a one-byte space, this adds 11 to 12,
    // and the spaced stretch starting at 12 then extends that range.
    if (i + 1 < stretches.size() && !stretches[i + 1].joins) add(trail, st.end);
  }
  return out;
}

// The narrowest advance, in Pango units, of the letters laid out in `layout`
// that start in one of `ranges`; none when no such letter has a width.
std::optional<int> narrowest_spaced_letter(PangoLayout* layout, const std::vector<std::pair<int, int>>& ranges) {
  // Measured on whatever the layout holds now, so it has to run before spacing is set, or the
  // spacing would count as part of the widths.
  std::optional<int> narrowest;
  PangoLayoutIter* it = pango_layout_get_iter(layout);
  do {
    const int index = pango_layout_iter_get_index(it);
    const bool spaced = std::any_of(ranges.begin(), ranges.end(),
                                    [&](const auto& r) { return r.first <= index && index < r.second; });
    PangoRectangle logical;
    pango_layout_iter_get_cluster_extents(it, nullptr, &logical);
    // Clusters of zero width are passed over, as one of them would bring the limit to zero and
    // stop all tightening.
    if (spaced && logical.width > 0) narrowest = std::min(narrowest.value_or(logical.width), logical.width);
  } while (pango_layout_iter_next_cluster(it));
  pango_layout_iter_free(it);
  return narrowest;
}

// Letter spacing of `px` pixels over the spaced ranges of the layout's text.
// Negative spacing tightens each letter at most onto the one before it: were
// it to pull a letter further back, the line would run backwards, be drawn
// wider than Pango measures it, and so break and align where it is not drawn.
void set_letter_spacing(PangoLayout* layout, const std::string& text, float px) {
  // 2.5 pixels become 2560 units. Spacing that rounds to zero leaves the layout without
  // attributes.
  int spacing = round_i32(double(px) * PANGO_SCALE);
  if (spacing == 0) return;
  const auto ranges = spaced_ranges(text);
  if (ranges.empty()) return;
  if (spacing < 0) {
    const auto narrowest = narrowest_spaced_letter(layout, ranges);
    if (!narrowest) return;
    // Both numbers are in Pango units. Asking for -12 pixels when the narrowest letter is 5 wide
    // gives max(-12288, -5120) = -5120, or -5 pixels.
    spacing = std::max(spacing, -*narrowest);
  }
  PangoAttrList* list = pango_attr_list_new();
  for (const auto& [start, end] : ranges) {
    PangoAttribute* attr = pango_attr_letter_spacing_new(spacing);
    attr->start_index = static_cast<guint>(start);
    attr->end_index = static_cast<guint>(end);
    // The list takes ownership of the attribute, so it is not freed here.
    pango_attr_list_insert(list, attr);
  }
  // The layout keeps its own reference to the list, so ours is dropped next. The text must be set
  // before this function is called, since the ranges are byte offsets into it.
  pango_layout_set_attributes(layout, list);
  pango_attr_list_unref(list);
}

// Positions are for the canvas before padding; `render_text` adds the padding as it draws.
struct TextLayout {
  std::vector<PlacedGlyph> glyphs;
  std::vector<Rect> underlines;  // canvas pixels, x1 and y1 exclusive
};

// Lets Pango shape the text and break it into lines, then stacks and aligns those lines itself.
// `s` is the canvas height over 1080 and `font_px` the font size already scaled by it.
TextLayout lay_out(TextContext::Impl& impl, const std::string& text, const TextStyle& style, std::uint32_t W,
                   std::uint32_t H, float s, float font_px) {
  TextLayout out;
  // Lines are never closer than the font size: at 40 pixels a line spacing of 1.5 gives 60, while
  // 0.8 gives 40 rather than 32.
  const float line_height = std::max(font_px * std::max(style.line_spacing, 0.1f), font_px);
  PangoLayout* layout = pango_layout_new(impl.context);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, style.font.empty() ? "Sans" : style.font.c_str());
  pango_font_description_set_weight(desc, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_stretch(desc, PANGO_STRETCH_NORMAL);
  // An absolute size is in device units, so the screen's resolution setting does not change the
  // picture.
  pango_font_description_set_absolute_size(desc, double(font_px) * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);

  // One margin of 5% of the width serves all four edges. A 1920 canvas has 96 pixels, which leaves
  // 1728 for wrapped lines.
  const float m = 0.05f * static_cast<float>(W);
  if (style.wrap) {
    const float buffer_width = std::max(static_cast<float>(W) - 2.f * m, 1.f);
    pango_layout_set_width(layout, static_cast<int>(double(buffer_width) * PANGO_SCALE));
    // Breaks between words, and inside a word when it is too long for a line by itself.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  } else {
    // Without a width, lines break just where the text itself has a line break.
    pango_layout_set_width(layout, -1);
  }
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  // The spacing is part of the layout, so lines break and align by the width
  // they are drawn at.
  set_letter_spacing(layout, text, style.letter_spacing * s);

  // One laid-out line, with its baseline measured from the top of the text block.
  struct Run {
    float baseline;
    float width;
    std::vector<std::pair<PlacedGlyph, std::pair<float, float>>> glyphs;  // with x and width in pixels
  };
  std::vector<Run> runs;
  // Lines stack at a fixed line height, each baseline centred in its line.
  float text_height = 0.f;
  const int line_count = pango_layout_get_line_count(layout);
  for (int li = 0; li < line_count; ++li) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, li);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    const float ascent = -float(logical.y) / PANGO_SCALE;
    const float glyph_height = float(logical.height) / PANGO_SCALE;
    const float line_top = float(li) * line_height;
    Run run;
    // With a line height of 60, a glyph height of 48 and an ascent of 38, the baseline lies 6 + 38
    // = 44 below the line's top.
    run.baseline = line_top + (line_height - glyph_height) * 0.5f + ascent;
    run.width = float(logical.width) / PANGO_SCALE;
    float pen = float(logical.x) / PANGO_SCALE;
    for (GSList* r = line->runs; r; r = r->next) {
      auto* item = static_cast<PangoGlyphItem*>(r->data);
      PangoGlyphString* gs = item->glyphs;
      for (int gi = 0; gi < gs->num_glyphs; ++gi) {
        const PangoGlyphInfo& info = gs->glyphs[gi];
        const float adv = float(info.geometry.width) / PANGO_SCALE;
        const float x = pen + float(info.geometry.x_offset) / PANGO_SCALE;
        const float y = float(info.geometry.y_offset) / PANGO_SCALE;
        // The pen stays fractional and each position is rounded by itself, so errors don't add up:
        // letters 10.4 wide stand at 0, 10, 21 and 31.
        PlacedGlyph g{item->item->analysis.font, info.glyph, round_i32(x), round_i32(y)};
        run.glyphs.push_back({g, {x, adv}});
        pen += adv;
      }
    }
    text_height = std::max(text_height, line_top + line_height);
    runs.push_back(std::move(run));
  }
  g_object_unref(layout);

  text_height = std::max(text_height, 0.f);
  const float Wf = float(W), Hf = float(H);
  // On a 1920x1080 canvas, text 120 high starts at 96 for the top, 480 for the middle and 864 for
  // the bottom. Text taller than the canvas can start at a negative row.
  const std::int32_t y0 = round_i32(style.align_v == TextAlignV::Top      ? m
                                    : style.align_v == TextAlignV::Middle ? (Hf - text_height) * 0.5f
                                                                          : Hf - text_height - m);
  // Underline distance below the baseline and thickness, both from the font size: 50 pixels give 6
  // and 3. The thickness is at least 1, so small text keeps its line.
  const std::int32_t uo = round_i32(0.12f * font_px);
  const std::int32_t th = std::max(round_i32(std::max(0.06f * font_px, 1.f)), 1);
  for (auto& run : runs) {
    const std::size_t n = run.glyphs.size();
    // Each line is aligned by its own width: 400 pixels on a 1920 canvas start at 96, 760 or 1424.
    const std::int32_t x0 = round_i32(style.align_h == TextAlignH::Left     ? m
                                      : style.align_h == TextAlignH::Center ? (Wf - run.width) * 0.5f
                                                                            : (Wf - m) - run.width);
    const std::int32_t baseline_row = static_cast<std::int32_t>(std::trunc(run.baseline)) + y0;
    std::int64_t ustart = std::numeric_limits<std::int64_t>::max(), uend = std::numeric_limits<std::int64_t>::min();
    for (std::size_t i = 0; i < n; ++i) {
      // This is a copy, so moving `g` to canvas coordinates leaves the run unchanged.
      auto [g, xw] = run.glyphs[i];
      g.gx = g.gx + x0;
      g.gy = g.gy + baseline_row;
      // An empty glyph has nothing to draw, but its advance still counts towards the underline
      // below.
      if (g.glyph != PANGO_GLYPH_EMPTY) out.glyphs.push_back(g);
      const std::int64_t start = std::int64_t(round_i32(xw.first)) + x0;
      ustart = std::min(ustart, start);
      uend = std::max(uend, start + round_i32(xw.second));
    }
    // A line without glyphs, such as a blank one, keeps uend below ustart and gets no underline.
    if (style.underline && n > 0 && uend > ustart) {
      out.underlines.push_back({int(ustart), baseline_row + uo, int(uend), baseline_row + uo + th});
    }
  }
  return out;
}

// Calls fn(x, y, value) for every non-zero pixel of every glyph image, at
// canvas position plus (ox, oy).
template <class F>
void for_each_glyph_pixel(TextContext::Impl& impl, const TextLayout& layout, int ox, int oy, F&& fn) {
  // Measuring and drawing both go through here with the same rounding, so the ink found by the
  // first pass is what the second draws, moved by the offset. Nothing is clipped: `fn` may get
  // positions off the canvas, and the same one twice where glyphs overlap.
  for (const auto& g : layout.glyphs) {
    const GlyphImage& img = impl.glyph_image(g.font, g.glyph);
    // `top` counts upwards from the baseline while rows count downwards, so it is subtracted.
    const int bx = g.gx + img.left + ox, by = g.gy - img.top + oy;
    for (int k = 0; k < img.height; ++k)
      for (int j = 0; j < img.width; ++j) {
        const std::uint8_t v = img.alpha[std::size_t(k) * img.width + j];
        if (v) fn(bx + j, by + k, v);
      }
  }
}

// Spreads each pixel's largest value over a square of side 2r + 1. Taking the maximum along rows
// and then along columns gives the same result as searching the square, with far fewer reads. With
// r = 2 a lone pixel becomes a 5x5 block, cut off at the edges.
std::vector<std::uint8_t> dilate(const std::vector<std::uint8_t>& mask, int w, int h, int r) {
  std::vector<std::uint8_t> rows(mask.size()), out(mask.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t m = 0;
      for (int k = std::max(0, x - r); k <= std::min(w - 1, x + r); ++k) m = std::max(m, mask[std::size_t(y) * w + k]);
      rows[std::size_t(y) * w + x] = m;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t m = 0;
      for (int k = std::max(0, y - r); k <= std::min(h - 1, y + r); ++k) m = std::max(m, rows[std::size_t(k) * w + x]);
      out[std::size_t(y) * w + x] = m;
    }
  return out;
}

// The image can be larger than the canvas: padding goes equally on opposite sides, and an odd side
// gains one pixel at the right or bottom.
struct TextRaster {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width, height;
  Rect drawn{0, 0, -1, -1};  // inclusive; nothing outside is visible
};

TextRaster render_text(TextContext::Impl& impl, const Generator::Text& gen, std::uint32_t W, std::uint32_t H) {
  const TextStyle& style = gen.style;
  const std::string text = vantrel_models::text_case_apply(style.case_, gen.content);
  // Tested before the font setup, so blank text costs no font loading.
  if (text.empty() || only_white_space(text)) return {transparent(W, H), W, H};
  impl.ensure_font_system();

  const float s = float(H) / 1080.f;
  // Text is never smaller than 4 pixels: size 20 on a canvas 108 high would be 2.
  const float font_px = std::max(style.size * s, 4.0f);
  TextLayout layout = lay_out(impl, text, style, W, H, s, font_px);

  // Measuring pass: the ink box in canvas coordinates.
  std::int64_t minx = std::numeric_limits<std::int64_t>::max(), miny = minx;
  std::int64_t maxx = std::numeric_limits<std::int64_t>::min(), maxy = maxx;
  auto widen = [&](std::int64_t x, std::int64_t y) {
    minx = std::min(minx, x);
    maxx = std::max(maxx, x);
    miny = std::min(miny, y);
    maxy = std::max(maxy, y);
  };
  for_each_glyph_pixel(impl, layout, 0, 0, [&](int x, int y, std::uint8_t) { widen(x, y); });
  for (const auto& u : layout.underlines) {
    widen(u.x0, u.y0);
    widen(u.x1 - 1, u.y1 - 1);
  }
  // Nothing was inked, so the limits still hold their starting values and must not enter the sums
  // below.
  if (maxx < minx) return {transparent(W, H), W, H};

  // Padding for what effects draw beyond the glyphs.
  std::int64_t pad = 0;
  // Each effect starts from the glyphs themselves, so the padding is the largest need and not the
  // sum.
  if (style.stroke) pad = std::max<std::int64_t>(pad, std::max(round_i32(s * style.stroke->width), 0));
  if (style.shadow) {
    pad = std::max<std::int64_t>(pad, std::abs(std::int64_t(round_i32(style.shadow->distance * s / 1.4142135f))) +
                                          round_i32(font_px * std::clamp(style.shadow->blur, 0.f, 1.f)));
  }
  if (style.background) pad = std::max<std::int64_t>(pad, round_i32(0.3f * font_px));
  // maxx and maxy are the last inked column and row, so the image must reach
  // one past them; without the + 1 an even canvas cuts the last column of a
  // stroke or shadow that touches its right or bottom edge.
  const std::int64_t needed_x = std::max<std::int64_t>({0, pad - minx, pad + maxx + 1 - std::int64_t(W)});
  const std::int64_t needed_y = std::max<std::int64_t>({0, pad - miny, pad + maxy + 1 - std::int64_t(H)});
  // Padding may not take the image past 8192 pixels: a width of 8000 leaves at most 96 a side. A
  // canvas already larger than that gets none.
  const std::int64_t mx = W <= 8192 ? std::min<std::int64_t>(needed_x, (8192 - std::int64_t(W)) / 2) : 0;
  const std::int64_t my = H <= 8192 ? std::min<std::int64_t>(needed_y, (8192 - std::int64_t(H)) / 2) : 0;
  // Even sides: a width of 1921 with padding 10 gives 1921 + 1 + 20 = 1942.
  const int PW = int(W + (W % 2) + 2 * mx), PH = int(H + (H % 2) + 2 * my);

  // Everything drawn lies within `reach` pixels of the ink box (a blur of
  // radius b run three times spreads 3b, then the shadow moves d), and the
  // image stays transparent beyond it. The mask and the layers are made for that
  // region alone, which gives the same pixels as working on the whole image: the
  // region's edges are either the image's own edges or lie where the mask and
  // every blurred copy of it are still zero.
  const int bp = round_i32(0.3f * font_px);
  const int blur = style.shadow ? std::max(round_i32(font_px * std::clamp(style.shadow->blur, 0.f, 1.f)), 0) : 0;
  // The distance is measured along the diagonal, so each axis gets it divided by the square root
  // of 2: 14.14 at full scale moves the shadow 10 right and 10 down. A negative distance moves it
  // up and left.
  const int shadow_d = style.shadow ? round_i32(style.shadow->distance * s / 1.4142135f) : 0;
  const int stroke_r = style.stroke ? std::max(round_i32(s * style.stroke->width), 0) : 0;
  std::int64_t reach = 1;
  if (style.background) reach = std::max<std::int64_t>(reach, bp + 1);
  // Blur 4 and a shift of 10 give 12 + 10 + 1 = 23, so ink starting at column 100 has a region
  // starting at 77.
  if (style.shadow) reach = std::max<std::int64_t>(reach, 3 * std::int64_t(blur) + std::abs(std::int64_t(shadow_d)) + 1);
  if (style.stroke) reach = std::max<std::int64_t>(reach, stroke_r + 1);
  const int rx0 = int(std::clamp<std::int64_t>(minx + mx - reach, 0, PW - 1));
  const int ry0 = int(std::clamp<std::int64_t>(miny + my - reach, 0, PH - 1));
  const int rx1 = int(std::clamp<std::int64_t>(maxx + mx + reach, 0, PW - 1));
  const int ry1 = int(std::clamp<std::int64_t>(maxy + my + reach, 0, PH - 1));
  // The corners are inclusive, hence the + 1.
  const int RW = rx1 - rx0 + 1, RH = ry1 - ry0 + 1;

  // Drawing pass: the coverage mask over the region, and the box of its
  // non-zero pixels in image coordinates.
  std::vector<std::uint8_t> mask(std::size_t(RW) * RH, 0);
  // Starts inside out, so the first marked pixel sets all four sides, and x1 stays at -1 if none
  // is marked.
  Rect box{PW, PH, -1, -1};
  auto mark = [&](int x, int y, std::uint8_t v) {
    auto& d = mask[std::size_t(y - ry0) * RW + (x - rx0)];
    // Overlapping glyphs and underlines keep the stronger coverage instead of adding up, so a
    // half-transparent fill shows no darker patches where they cross.
    d = std::max(d, v);
    box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
  };
  for_each_glyph_pixel(impl, layout, int(mx), int(my), [&](int x, int y, std::uint8_t v) {
    // `mark` indexes the mask without a check, so pixels beyond the region must be dropped here.
    // Ink can lie there when the padding was limited.
    if (x >= rx0 && y >= ry0 && x <= rx1 && y <= ry1) mark(x, y, v);
  });
  for (const auto& u : layout.underlines) {
    for (int y = std::max(ry0, u.y0 + int(my)); y < std::min(ry1 + 1, u.y1 + int(my)); ++y)
      for (int x = std::max(rx0, u.x0 + int(mx)); x < std::min(rx1 + 1, u.x1 + int(mx)); ++x) mark(x, y, 255);
  }
  // All the ink lies outside the image, so there is no box to put a background around.
  if (box.x1 < 0) return {transparent(PW, PH), std::uint32_t(PW), std::uint32_t(PH)};

  std::vector<std::uint8_t> image = transparent(PW, PH);

  if (style.background) {
    // Corners in whole-image coordinates, then moved into the region.
    const int x0 = std::max(box.x0 - bp, 0), x1 = std::min(box.x1 + bp, PW - 1);
    const int y0 = std::max(box.y0 - bp, 0), y1 = std::min(box.y1 + bp, PH - 1);
    const float w = float(x1 - x0 + 1), h = float(y1 - y0 + 1);
    // The radius is a share of half the box height: 0.5 on a box 80 high gives 20, and 1 gives
    // round ends. Half the width limits it too, so opposite corners can't overlap.
    const float r = std::min(std::min(w, h) * 0.5f, std::max(std::clamp(style.background->radius, 0.f, 1.f) * h * 0.5f, 0.f));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, RW, RH);
    cairo_t* cr = cairo_create(surface);
    // The path can then use whole-image coordinates on a surface that holds just the region.
    cairo_translate(cr, -rx0, -ry0);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    const double left = x0, top = y0, right = x0 + w, bottom = y0 + h;
    if (r <= 0.5f) {
      cairo_rectangle(cr, left, top, w, h);
    } else {
      cairo_move_to(cr, left + r, top);
      cairo_line_to(cr, right - r, top);
      quad_to(cr, right, top, right, top + r);
      cairo_line_to(cr, right, bottom - r);
      quad_to(cr, right, bottom, right - r, bottom);
      cairo_line_to(cr, left + r, bottom);
      quad_to(cr, left, bottom, left, bottom - r);
      cairo_line_to(cr, left, top + r);
      quad_to(cr, left, top, left + r, top);
      cairo_close_path(cr);
    }
    set_source(cr, style.background->rgba);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::vector<std::uint8_t> bg;
    unpremultiply_into(surface, bg);
    cairo_surface_destroy(surface);
    for (int y = 0; y < RH; ++y) {
      const std::uint8_t* src = &bg[std::size_t(y) * RW * 4];
      std::uint8_t* dst = &image[(std::size_t(y + ry0) * PW + rx0) * 4];
      for (int x = 0; x < RW; ++x) {
        const std::uint8_t* b = src + x * 4;
        // The pixel's alpha already combines the colour's alpha with the edge coverage, so it goes
        // in as the coverage. `over` does not read the fourth colour value.
        if (b[3] != 0) over(dst + x * 4, Rgba{b[0], b[1], b[2], 255}, b[3] / 255.f);
      }
    }
  }

  if (style.shadow) {
    // A copy, because the stroke and the fill still need the sharp mask.
    std::vector<std::uint8_t> shadow = mask;
    if (blur > 0) {
      // Rows, then the former columns through a transposition, three times;
      // two buffers take turns.
      const auto b = static_cast<std::uint32_t>(blur);
      std::vector<std::uint8_t> tmp(shadow.size());
      // Three box blurs in a row come close to a Gaussian blur. Each round ends in the original
      // orientation, and the sides are swapped for the two steps that work on the transposed mask.
      for (int i = 0; i < 3; ++i) {
        box_blur_into(shadow.data(), tmp.data(), RW, RH, b);
        transpose_into(tmp.data(), shadow.data(), RW, RH);
        box_blur_into(shadow.data(), tmp.data(), RH, RW, b);
        transpose_into(tmp.data(), shadow.data(), RH, RW);
      }
    }
    blend_mask_region(image, PW, rx0, ry0, RW, RH, shadow, style.shadow->rgba, shadow_d, shadow_d);
  }

  // Painted before the fill, so an opaque fill hides the inner part and the stroke shows as an
  // outline. A radius above zero also means that `style.stroke` is set.
  if (stroke_r > 0) {
    blend_mask_region(image, PW, rx0, ry0, RW, RH, dilate(mask, RW, RH, stroke_r), style.stroke->rgba, 0, 0);
  }

  blend_mask_region(image, PW, rx0, ry0, RW, RH, mask, style.fill, 0, 0);
  // The region is a loose bound on what was drawn; `ink_box` later narrows it to the visible
  // pixels without scanning the whole image.
  return {std::move(image), std::uint32_t(PW), std::uint32_t(PH), Rect{rx0, ry0, rx1, ry1}};
}

}  // namespace

void blend_mask(std::vector<std::uint8_t>& image, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t> mask, Rgba colour, int dx, int dy) {
  // The whole image serves as the region, so the mask must have the image's size.
  blend_mask_region(image, width, 0, 0, int(width), int(height), mask, colour, dx, dy);
}

std::optional<RasterImage> lookup_cached_raster(TextContext& ctx, const RasterKey& key) {
  // A hit moves to the back, which leaves the least recently used entry at the front for
  // `rasterize_generator` to drop. Erasing ends the use of `it`, and the loop is left at once.
  auto& cache = ctx.cache();
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->first == key) {
      auto entry = std::move(*it);
      cache.erase(it);
      cache.push_back(std::move(entry));
      return cache.back().second;
    }
  }
  return std::nullopt;
}

std::optional<RasterImage> rasterize_generator(TextContext& ctx, const Generator& generator,
                                               std::uint32_t canvas_width, std::uint32_t canvas_height) {
  // An empty canvas has no image and never reaches Cairo or the cache.
  if (canvas_width == 0 || canvas_height == 0) return std::nullopt;
  std::optional<RasterKey> key = RasterKey::of(generator, canvas_width, canvas_height);
  if (!key) return std::nullopt;
  if (auto hit = lookup_cached_raster(ctx, *key)) return hit;

  RasterImage img;
  if (const auto* text = generator.get_if<Generator::Text>()) {
    auto r = render_text(ctx.impl(), *text, canvas_width, canvas_height);
    // Text brings its own size, which padding may have made larger than the canvas, so callers
    // must read it from the image.
    img = make_image(std::move(r.rgba), r.width, r.height, r.drawn);
  } else {
    // `RasterKey::of` gave a key and this is not text, so the generator holds a shape and the
    // pointer is not null.
    const auto& shape = *generator.get_if<Generator::Shape>();
    img = make_image(render_shape(shape, canvas_width, canvas_height), canvas_width, canvas_height,
                     Rect{0, 0, int(canvas_width) - 1, int(canvas_height) - 1});
  }
  auto& cache = ctx.cache();
  // Makes room before adding, so the cache does not grow past its limit.
  if (cache.size() >= TextContext::kCacheSize) cache.pop_front();
  cache.emplace_back(std::move(*key), img);
  return img;
}

// Lists the installed font families, sorted and without repeats. It uses a Fontconfig
// configuration of its own, so it needs no TextContext. If that can't be loaded, the list is
// empty.
std::vector<std::string> font_families() {
  std::vector<std::string> names;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      // Takes the first name of a font that has several. The string belongs to the pattern, so it
      // is copied before the set is destroyed.
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
        names.emplace_back(reinterpret_cast<const char*>(family));
      }
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  std::sort(names.begin(), names.end());
  // std::unique removes just neighbouring repeats, so the sort must come first. Regular and bold
  // fonts of one family would otherwise list it twice.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace vantrel_engine::generator_raster
