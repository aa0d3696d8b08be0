/*
 * Checks the canvas dimensions and then the layers in list order, stopping at the first failure
 * and returning it as a CompositorError that can be turned into text. A transition layer leads
 * back into the same check for each of its two sides, so nested content meets the same rules as a
 * top-level layer. Nothing is drawn or changed; the outcome is only the returned value.
 */
#include "vantrel_compositor/compositor/request.hpp"

#include <limits>

namespace vantrel_compositor::compositor {

std::string CompositorError::to_string() const {
  switch (kind_) {
    case Kind::NoAdapter: return "no GPU adapter available";
    case Kind::RequestDevice: return fmt::format("failed to request GPU device: {}", message_);
    case Kind::InvalidCanvas: return fmt::format("invalid canvas dimensions: {}x{}", a_, b_);
    case Kind::InvalidYuvLayer: return fmt::format("invalid YUV layer dimensions: {}x{}", a_, b_);
    case Kind::InvalidRgbaLayer: return fmt::format("invalid RGBA layer dimensions: {}x{}", a_, b_);
    case Kind::RgbaSizeMismatch:
      return fmt::format("layer RGBA buffer size mismatch: got {} bytes, expected {}", a_, b_);
    case Kind::BufferMap: return "GPU buffer map failed";
  }
  return "compositor error";
}

namespace {

using VoidResult = vantrel_common::Result<void, CompositorError>;

// Bytes a plane must hold so that every row can be read from row × stride.
bool plane_fits(const std::vector<std::uint8_t>& plane, std::uint32_t row_bytes, std::uint32_t rows,
                std::uint32_t stride) {
  if (stride < row_bytes) return false;
  // Only the last row may stop short of a full stride: 4 rows of 100 bytes at stride 128 need 3 ×
  // 128 + 100 = 484 bytes, not 512. Callers must rule out zero rows first, since rows - 1 would
  // wrap.
  return plane.size() >= std::uint64_t(rows - 1) * stride + row_bytes;
}

VoidResult validate_layer(const Layer& layer) {
  if (const auto* yuv = layer.content.get<LayerContent::Yuv420p>()) {
    const auto w = yuv->width, h = yuv->height;
    if (w == 0 || h == 0 || w % 2 != 0 || h % 2 != 0 || w > kMaxTextureSide || h > kMaxTextureSide) {
      return vantrel_common::Err{CompositorError::invalid_yuv_layer(w, h)};
    }
    // Planes shorter than their dimensions and strides say would be read past
    // their end while uploading.
    if (!plane_fits(yuv->y, w, h, yuv->y_stride) || !plane_fits(yuv->u, w / 2, h / 2, yuv->u_stride) ||
        !plane_fits(yuv->v, w / 2, h / 2, yuv->v_stride)) {
      return vantrel_common::Err{CompositorError::invalid_yuv_layer(w, h)};
    }
  } else if (const auto* rgba = layer.content.get<LayerContent::Rgba>()) {
    const std::uint64_t w = rgba->width, h = rgba->height;
    // The largest value marks a byte count too big for 64 bits, so such a layer fails the size
    // comparison below. A 1920x1080 layer expects 1920 × 1080 × 4 = 8294400 bytes.
    std::uint64_t expected = std::numeric_limits<std::uint64_t>::max();
    if (h == 0 || w <= std::numeric_limits<std::uint64_t>::max() / h) {
      const std::uint64_t wh = w * h;
      if (wh <= std::numeric_limits<std::uint64_t>::max() / 4) expected = wh * 4;
    }
    const std::uint64_t got = rgba->pixels ? rgba->pixels->size() : 0;
    if (w == 0 || h == 0 || got != expected) {
      return vantrel_common::Err{CompositorError::rgba_size_mismatch(got, expected)};
    }
    if (w > kMaxTextureSide || h > kMaxTextureSide) {
      return vantrel_common::Err{CompositorError::invalid_rgba_layer(rgba->width, rgba->height)};
    }
  } else if (const auto* tr = layer.content.get<LayerContent::Transition>()) {
    // A side may be absent; a null pointer passes without a check.
    if (tr->from) {
      if (auto r = validate_layer(*tr->from); !r) return r;
    }
    if (tr->to) {
      if (auto r = validate_layer(*tr->to); !r) return r;
    }
  }
  return {};
}

}  // namespace

VoidResult validate_layers(std::uint32_t width, std::uint32_t height, const std::vector<Layer>& layers) {
  if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
    return vantrel_common::Err{CompositorError::invalid_canvas(width, height)};
  }
  for (const auto& layer : layers) {
    if (auto r = validate_layer(layer); !r) return r;
  }
  return {};
}

}  // namespace vantrel_compositor::compositor
