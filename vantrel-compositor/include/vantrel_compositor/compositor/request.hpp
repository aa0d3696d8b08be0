#pragma once
// What a frame asks of the compositor: the canvas, the ordered layer list (bottom
// first), the two frame results and the compositor's error type.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "vantrel_common/result.hpp"

namespace vantrel_compositor::compositor {

// Largest texture side the compositor asks of any GPU; canvases and layers beyond
// it are refused before drawing instead of producing an empty frame.
inline constexpr std::uint32_t kMaxTextureSide = 8192;

// The colour matrix of a YUV picture. Pictures of HD size and above use BT.709,
// smaller ones BT.601, unless their source says otherwise.
enum class ColorMatrix : std::uint8_t { Bt601, Bt709 };

// The matrix a picture of this size gets when nothing else is known: BT.709 from
// 1280 columns or 720 lines on (either orientation), BT.601 below.
constexpr ColorMatrix default_color_matrix(std::uint32_t width, std::uint32_t height) {
  return (width >= 1280 || height >= 720) ? ColorMatrix::Bt709 : ColorMatrix::Bt601;
}

struct CanvasSpec {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::array<std::uint8_t, 3> background{0, 0, 0};
  // The picture this canvas is a smaller drawing of (a preview of a large
  // canvas), or 0 by 0 for the canvas itself. The lengths of effects (a
  // blur's radius, a pixelation's cells, a sharpening's or a glow's reach)
  // are pixels of that picture, so a drawing of any size shows them as the
  // full-size picture does.
  std::uint32_t full_width = 0;
  std::uint32_t full_height = 0;
  // The size of the picture handed back, when smaller than the canvas (a
  // preview shown in a small box), or 0 by 0 for the canvas's own. The frame
  // is drawn at the canvas's size and then averaged down, each pixel the mean
  // of the canvas area it covers: a plain resampling of the small size would
  // skip fine detail, and effects drawn at it (a pixelation's cells, a
  // glow's bright specks, a sharpening's edges) would not be the ones the
  // larger picture shows. Only RGBA frames are handed back smaller; YUV
  // frames, an export's, are always of the canvas's size.
  std::uint32_t shown_width = 0;
  std::uint32_t shown_height = 0;
};

// The size of the picture a frame on this canvas is handed back at: the shown
// size when it is set and smaller on both sides, else the canvas's.
inline std::array<std::uint32_t, 2> shown_size(const CanvasSpec& canvas) {
  if (canvas.shown_width == 0 || canvas.shown_height == 0 || canvas.shown_width > canvas.width ||
      canvas.shown_height > canvas.height) {
    return {canvas.width, canvas.height};
  }
  return {canvas.shown_width, canvas.shown_height};
}

// The size, in pixels, that effects on a canvas measure their lengths in.
inline std::array<std::uint32_t, 2> effect_pixels(const CanvasSpec& canvas) {
  if (canvas.full_width == 0 || canvas.full_height == 0) return {canvas.width, canvas.height};
  return {canvas.full_width, canvas.full_height};
}

struct LayerEffect {
  std::string effect_id;
  std::array<float, 8> params{};
};

struct LayerPlacement {
  std::array<float, 2> center{0.f, 0.f};
  std::array<float, 2> size{0.f, 0.f};
  float angle = 0.f;
  float opacity = 1.f;
  std::array<float, 4> uv_rect{0.f, 0.f, 1.f, 1.f};

  // The quad covering a canvas of this size, unrotated, opaque, whole content.
  static LayerPlacement full_canvas(std::uint32_t width, std::uint32_t height) {
    LayerPlacement p;
    p.center = {width * 0.5f, height * 0.5f};
    p.size = {static_cast<float>(width), static_cast<float>(height)};
    return p;
  }
};

struct Layer;

struct LayerContent {
  // Planar YUV 4:2:0, 8-bit. Chroma planes are width / 2 by height / 2. `matrix`
  // is the source's colour matrix when it is known; without it the picture size
  // decides (default_color_matrix).
  struct Yuv420p {
    std::vector<std::uint8_t> y, u, v;
    std::uint32_t width = 0, height = 0;
    std::uint32_t y_stride = 0, u_stride = 0, v_stride = 0;
    bool full_range = false;
    std::optional<ColorMatrix> matrix;
  };
  // Straight-alpha RGBA8, rows top first, 4 × width bytes a row; shared with the
  // producer of the pixels.
  struct Rgba {
    // A box of the picture outside which every pixel is fully transparent. A
    // title on a canvas-sized raster covers a small part of it: only the box
    // is uploaded and drawn, which gives the same canvas as drawing it whole.
    struct Box {
      std::uint32_t x = 0, y = 0, width = 0, height = 0;
    };
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
    std::uint32_t width = 0, height = 0;
    std::optional<Box> visible = std::nullopt;
  };
  struct Solid {
    std::array<std::uint8_t, 4> rgba{0, 0, 0, 255};
  };
  struct Adjustment {};
  struct Transition {
    std::string transition_id;
    std::unique_ptr<Layer> from;
    std::unique_ptr<Layer> to;
    float progress = 0.f;

    Transition() = default;
    Transition(std::string id, Layer from_layer, Layer to_layer, float p);
    // Copies hold copies of both sides.
    Transition(const Transition& o);
    Transition& operator=(const Transition& o);
    Transition(Transition&&) noexcept = default;
    Transition& operator=(Transition&&) noexcept = default;
  };

  std::variant<Yuv420p, Rgba, Solid, Adjustment, Transition> kind;

  LayerContent() : kind(Adjustment{}) {}
  LayerContent(Yuv420p c) : kind(std::move(c)) {}
  LayerContent(Rgba c) : kind(std::move(c)) {}
  LayerContent(Solid c) : kind(c) {}
  LayerContent(Adjustment c) : kind(c) {}
  LayerContent(Transition c) : kind(std::move(c)) {}

  template <class T>
  const T* get() const { return std::get_if<T>(&kind); }
  template <class T>
  bool is() const { return std::holds_alternative<T>(kind); }
};

struct Layer {
  std::vector<LayerEffect> effects;
  LayerContent content;
  LayerPlacement placement;

  // Replaces the effect list (the engine attaches a clip's effects this way).
  Layer with_effects(std::vector<LayerEffect> list) && {
    effects = std::move(list);
    return std::move(*this);
  }
};

inline LayerContent::Transition::Transition(std::string id, Layer from_layer, Layer to_layer, float p)
    : transition_id(std::move(id)),
      from(std::make_unique<Layer>(std::move(from_layer))),
      to(std::make_unique<Layer>(std::move(to_layer))),
      progress(p) {}

inline LayerContent::Transition::Transition(const Transition& o)
    : transition_id(o.transition_id),
      from(o.from ? std::make_unique<Layer>(*o.from) : nullptr),
      to(o.to ? std::make_unique<Layer>(*o.to) : nullptr),
      progress(o.progress) {}

inline LayerContent::Transition& LayerContent::Transition::operator=(const Transition& o) {
  if (this != &o) *this = Transition(o);
  return *this;
}

struct RgbaFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, rows top first, opaque
};

// Three tightly packed planes in studio range, converted with `matrix`.
struct YuvFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> y, u, v;
  ColorMatrix matrix = ColorMatrix::Bt601;
};

class CompositorError {
 public:
  enum class Kind : std::uint8_t {
    NoAdapter,
    RequestDevice,
    InvalidCanvas,
    InvalidYuvLayer,
    InvalidRgbaLayer,
    RgbaSizeMismatch,
    BufferMap,
  };

  CompositorError() = default;
  static CompositorError no_adapter() { return {Kind::NoAdapter, {}, 0, 0}; }
  static CompositorError request_device(std::string message) {
    return {Kind::RequestDevice, std::move(message), 0, 0};
  }
  static CompositorError invalid_canvas(std::uint32_t w, std::uint32_t h) { return {Kind::InvalidCanvas, {}, w, h}; }
  static CompositorError invalid_yuv_layer(std::uint32_t w, std::uint32_t h) { return {Kind::InvalidYuvLayer, {}, w, h}; }
  static CompositorError invalid_rgba_layer(std::uint32_t w, std::uint32_t h) { return {Kind::InvalidRgbaLayer, {}, w, h}; }
  static CompositorError rgba_size_mismatch(std::uint64_t got, std::uint64_t expected) {
    return {Kind::RgbaSizeMismatch, {}, got, expected};
  }
  static CompositorError buffer_map() { return {Kind::BufferMap, {}, 0, 0}; }

  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // The two numbers of the variants that carry them, in display order.
  std::uint64_t first() const { return a_; }
  std::uint64_t second() const { return b_; }

  std::string to_string() const;
  bool operator==(const CompositorError&) const = default;

 private:
  CompositorError(Kind k, std::string m, std::uint64_t a, std::uint64_t b)
      : kind_(k), message_(std::move(m)), a_(a), b_(b) {}
  Kind kind_ = Kind::BufferMap;
  std::string message_;
  std::uint64_t a_ = 0, b_ = 0;
};

template <class T>
using Result = vantrel_common::Result<T, CompositorError>;

// Checks a request before any GPU work: the canvas and every layer's pixel data,
// in list order; the first fault found is returned.
vantrel_common::Result<void, CompositorError> validate_layers(std::uint32_t width, std::uint32_t height,
                                                              const std::vector<Layer>& layers);

}  // namespace vantrel_compositor::compositor

namespace vantrel_compositor {
using compositor::CanvasSpec;
using compositor::ColorMatrix;
using compositor::CompositorError;
using compositor::Layer;
using compositor::LayerContent;
using compositor::LayerEffect;
using compositor::LayerPlacement;
using compositor::RgbaFrame;
using compositor::YuvFrame;
}  // namespace vantrel_compositor

template <>
struct fmt::formatter<vantrel_compositor::compositor::CompositorError> : fmt::formatter<std::string_view> {
  auto format(const vantrel_compositor::compositor::CompositorError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};
