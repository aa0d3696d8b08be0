// Building the compositor, drawing layers as placed quads, the frame's pass
// order, transitions, adjustment layers and read-back.

#include "vantrel_compositor/compositor.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "vantrel_common/log.hpp"
#include "vantrel_compositor/yuv.hpp"

namespace vantrel_compositor::compositor {

namespace {

using gpu::BindGroupEntry;
using gpu::BindingType;
namespace BufferUsage = gpu::BufferUsage;
namespace ShaderStage = gpu::ShaderStage;
using gpu::TextureFormat;
namespace TextureUsage = gpu::TextureUsage;

// The quad's vertex stage; PLACEMENT names the block member holding the
// placement in each shader.
constexpr const char* kPlacementStruct = R"GLSL(
struct Placement {
  vec4 linear;         // columns of the 2 x 2 matrix: m00, m10, m01, m11
  vec4 trans_opacity;  // translation x, y; opacity; YUV flags (1 full range, 2 BT.709)
  vec4 uv_rect;        // u0, v0, u1, v1
};
)GLSL";

constexpr const char* kQuadVertex = R"GLSL(
#ifdef STAGE_vs
layout(location = 0) out vec2 v_uv;
void vs() {
  const vec2 corners[6] = vec2[6](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(-0.5, 0.5),
                                  vec2(-0.5, 0.5), vec2(0.5, -0.5), vec2(0.5, 0.5));
  vec2 c = corners[gl_VertexID % 6];
  vec4 m = PLACEMENT.linear;
  vec4 t = PLACEMENT.trans_opacity;
  gl_Position = vec4(m.x * c.x + m.z * c.y + t.x, m.y * c.x + m.w * c.y + t.y, 0.0, 1.0);
  v_uv = mix(PLACEMENT.uv_rect.xy, PLACEMENT.uv_rect.zw, c + vec2(0.5));
}
#endif
#ifdef STAGE_fs
layout(location = 0) in vec2 v_uv;
layout(location = 0) out vec4 out_color;
#endif
)GLSL";

std::string solid_source() {
  return std::string(kPlacementStruct) + R"GLSL(
layout(std140, binding = 0) uniform SolidUniforms { vec4 color; Placement placement; } u;
#define PLACEMENT u.placement
)GLSL" + kQuadVertex + R"GLSL(
#ifdef STAGE_fs
void fs() { out_color = vec4(u.color.rgb, u.color.a * u.placement.trans_opacity.z); }
#endif
)GLSL";
}

std::string blit_source(bool premultiplied) {
  std::string s = std::string(kPlacementStruct) + R"GLSL(
layout(binding = 0) uniform sampler2D layer_tex;
layout(std140, binding = 2) uniform PlacementBlock { Placement p; } placement;
#define PLACEMENT placement.p
)GLSL" + kQuadVertex;
  s += premultiplied ? R"GLSL(
#ifdef STAGE_fs
void fs() { vec4 p = texture(layer_tex, v_uv); float o = placement.p.trans_opacity.z; out_color = vec4(p.rgb * o, p.a * o); }
#endif
)GLSL"
                     : R"GLSL(
#ifdef STAGE_fs
void fs() { vec4 p = texture(layer_tex, v_uv); out_color = vec4(p.rgb, p.a * placement.p.trans_opacity.z); }
#endif
)GLSL";
  return s;
}

std::string yuv_source() {
  return std::string(kPlacementStruct) + R"GLSL(
layout(binding = 0) uniform sampler2D y_tex;
layout(binding = 1) uniform sampler2D uv_tex;  // U in red, V in green
layout(std140, binding = 4) uniform PlacementBlock { Placement p; } placement;
#define PLACEMENT placement.p
)GLSL" + kQuadVertex + R"GLSL(
#ifdef STAGE_fs
void fs() {
  float Y = texture(y_tex, v_uv).r * 255.0;
  vec2 chroma = texture(uv_tex, v_uv).rg * 255.0 - 128.0;
  float u = chroma.x;
  float v = chroma.y;
  int flags = int(placement.p.trans_opacity.w + 0.5);
  bool full = (flags & 1) != 0;
  bool bt709 = (flags & 2) != 0;
  vec3 rgb;
  if (full) {
    rgb = bt709 ? vec3(Y + 1.5748 * v, Y - 0.187324 * u - 0.468124 * v, Y + 1.8556 * u)
                : vec3(Y + 1.402 * v, Y - 0.344136 * u - 0.714136 * v, Y + 1.772 * u);
  } else {
    float y = Y - 16.0;
    rgb = bt709 ? vec3(298.0 * y + 459.0 * v + 128.0, 298.0 * y - 55.0 * u - 136.0 * v + 128.0,
                       298.0 * y + 541.0 * u + 128.0) / 256.0
                : vec3(298.0 * y + 409.0 * v + 128.0, 298.0 * y - 100.0 * u - 208.0 * v + 128.0,
                       298.0 * y + 516.0 * u + 128.0) / 256.0;
  }
  out_color = vec4(clamp(rgb, vec3(0.0), vec3(255.0)) / 255.0, placement.p.trans_opacity.z);
}
#endif
)GLSL";
}

constexpr const char* kRgbaToYuv = R"GLSL(
#ifdef STAGE_cs
layout(local_size_x = 8, local_size_y = 8) in;
layout(binding = 0) uniform sampler2D canvas_tex;
layout(std430, binding = 1) buffer YOut { uint y_out[]; };
layout(std430, binding = 2) buffer UOut { uint u_out[]; };
layout(std430, binding = 3) buffer VOut { uint v_out[]; };
layout(std140, binding = 4) uniform Params {
  uvec4 dims;  // width, height, y_stride, uv_stride
  vec4 ky;     // integer coefficients (x256) of Y, U and V from R, G, B
  vec4 ku;
  vec4 kv;
} params;

vec3 f(vec3 c) {
  float y = clamp((dot(params.ky.xyz, c) + 128.0) / 256.0 + 16.0, 16.0, 235.0);
  float u = clamp((dot(params.ku.xyz, c) + 128.0) / 256.0 + 128.0, 16.0, 240.0);
  float v = clamp((dot(params.kv.xyz, c) + 128.0) / 256.0 + 128.0, 16.0, 240.0);
  return vec3(y, u, v);
}
vec3 rgb_at(ivec2 p) { return floor(texelFetch(canvas_tex, p, 0).rgb * 255.0 + 0.5); }

void cs() {
  uint x = gl_GlobalInvocationID.x;
  uint y = gl_GlobalInvocationID.y;
  uint w = params.dims.x, h = params.dims.y;
  if (x >= w || y >= h) return;
  vec3 c = rgb_at(ivec2(x, y));
  y_out[y * params.dims.z + x] = uint(f(c).x);
  // On an odd side the last column or row has no chroma sample of its own;
  // writing one would land past the end of the plane.
  if ((x & 1u) == 0u && (y & 1u) == 0u && x / 2u < params.dims.w && y / 2u < h / 2u) {
    vec3 sum = c;
    float n = 1.0;
    if (x + 1u < w) { sum += rgb_at(ivec2(x + 1u, y)); n += 1.0; }
    if (y + 1u < h) { sum += rgb_at(ivec2(x, y + 1u)); n += 1.0; }
    if (x + 1u < w && y + 1u < h) { sum += rgb_at(ivec2(x + 1u, y + 1u)); n += 1.0; }
    vec3 yuv = f(sum / n);
    uint i = (y / 2u) * params.dims.w + x / 2u;
    u_out[i] = uint(yuv.y);
    v_out[i] = uint(yuv.z);
  }
}
#endif
)GLSL";

template <std::size_t N>
std::span<const std::uint8_t> as_bytes(const std::array<float, N>& a) {
  return {reinterpret_cast<const std::uint8_t*>(a.data()), sizeof(float) * N};
}

// linear, trans_opacity, uv_rect of a placement on a W x H canvas.
std::array<float, 12> placement_uniform(std::uint32_t width, std::uint32_t height, const LayerPlacement& p,
                                        float opacity, float flags) {
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const float c = std::cos(p.angle), s = std::sin(p.angle);
  const float sx = p.size[0], sy = p.size[1];
  return {2.f * sx * c / W, -2.f * sx * s / H, -2.f * sy * s / W, -2.f * sy * c / H,
          2.f * p.center[0] / W - 1.f, 1.f - 2.f * p.center[1] / H, opacity, flags,
          p.uv_rect[0], p.uv_rect[1], p.uv_rect[2], p.uv_rect[3]};
}

constexpr std::array<float, 12> kFullCanvas(float opacity) {
  return {2.f, 0.f, 0.f, -2.f, 0.f, 0.f, opacity, 0.f, 0.f, 0.f, 1.f, 1.f};
}

gpu::Color background_color(const CanvasSpec& canvas) {
  return {canvas.background[0] / 255.0, canvas.background[1] / 255.0, canvas.background[2] / 255.0, 1.0};
}

gpu::Buffer uniform_buffer(const gpu::GpuContext& ctx, const std::string& label, std::span<const std::uint8_t> data) {
  return ctx.device.create_buffer_init(label, data, BufferUsage::Uniform | BufferUsage::CopyDst);
}

gpu::RenderPipeline make_pipeline(const gpu::Device& device, const char* label, const gpu::ShaderModule& module,
                                  const gpu::PipelineLayout& layout, std::optional<gpu::BlendState> blend) {
  gpu::RenderPipelineDescriptor d;
  d.label = label;
  d.layout = layout;
  d.module = module;
  d.blend = blend;
  return device.create_render_pipeline(d);
}

// Waits for a buffer map; false when it failed or never completed.
bool wait_for_map(const gpu::GpuContext& ctx, const gpu::Buffer& buffer) {
  std::optional<bool> outcome;
  buffer.map_read_async([&outcome](bool ok) { outcome = ok; });
  ctx.device.poll_wait();
  return outcome.value_or(false);
}

// Copies n 32-bit samples of a storage buffer into a mappable staging buffer
// and returns the low byte of each.
Result<std::vector<std::uint8_t>> read_storage_plane(const gpu::GpuContext& ctx, const gpu::Buffer& storage,
                                                     const gpu::Buffer& staging, std::size_t n) {
  auto enc = ctx.device.create_command_encoder("storage_copy");
  enc.copy_buffer_to_buffer(storage, 0, staging, 0, n * 4);
  ctx.queue.submit({enc.finish()});
  if (!wait_for_map(ctx, staging)) return vantrel_common::Err{CompositorError::buffer_map()};
  auto bytes = staging.mapped_range();
  std::vector<std::uint8_t> out(n);
  const std::size_t avail = std::min(n, bytes.size() / 4);
  for (std::size_t i = 0; i < avail; ++i) out[i] = bytes[i * 4];  // low byte of a little-endian word
  staging.unmap();
  return out;
}

// The part of an RGBA picture to upload and draw, and the placement of its quad.
struct RgbaPart {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  LayerPlacement placement;
};

// The visible box of an RGBA layer grown by two texels (a filtered sample just
// outside the box still reads its edge), with a quad that maps the canvas onto
// the picture as the whole quad does. Pixels outside the box are transparent
// and add nothing to the canvas, so drawing the part alone changes no pixel.
// Nothing when the layer shows no visible pixel.
std::optional<RgbaPart> visible_part(const LayerContent::Rgba& rgba, const LayerPlacement& p) {
  const RgbaPart whole{0, 0, rgba.width, rgba.height, p};
  if (!rgba.visible) return whole;
  const auto& box = *rgba.visible;
  if (box.width == 0 || box.height == 0 || box.x >= rgba.width || box.y >= rgba.height) return std::nullopt;
  constexpr std::uint32_t kMargin = 2;
  const std::uint32_t x0 = box.x > kMargin ? box.x - kMargin : 0;
  const std::uint32_t y0 = box.y > kMargin ? box.y - kMargin : 0;
  const auto x1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(rgba.width, std::uint64_t(box.x) + box.width + kMargin));
  const auto y1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(rgba.height, std::uint64_t(box.y) + box.height + kMargin));
  if (x0 == 0 && y0 == 0 && x1 == rgba.width && y1 == rgba.height) return whole;
  const float W = static_cast<float>(rgba.width), H = static_cast<float>(rgba.height);
  const float u0 = p.uv_rect[0], v0 = p.uv_rect[1], u1 = p.uv_rect[2], v1 = p.uv_rect[3];
  // A quad that shows one column or row of the picture stretched: drawn whole.
  if (u0 == u1 || v0 == v1) return whole;
  // Where along each side of the quad, from 0 to 1, the part begins and ends.
  auto span = [](float a0, float a1, float from, float to) {
    float t0 = (a0 - from) / (to - from), t1 = (a1 - from) / (to - from);
    if (t0 > t1) std::swap(t0, t1);
    return std::pair{std::max(t0, 0.f), std::min(t1, 1.f)};
  };
  const auto [tx0, tx1] = span(static_cast<float>(x0) / W, static_cast<float>(x1) / W, u0, u1);
  const auto [ty0, ty1] = span(static_cast<float>(y0) / H, static_cast<float>(y1) / H, v0, v1);
  if (!(tx0 < tx1) || !(ty0 < ty1)) return std::nullopt;  // the quad shows none of the box
  RgbaPart part{x0, y0, x1 - x0, y1 - y0, p};
  const float lx = ((tx0 + tx1) * 0.5f - 0.5f) * p.size[0];
  const float ly = ((ty0 + ty1) * 0.5f - 0.5f) * p.size[1];
  const float c = std::cos(p.angle), s = std::sin(p.angle);
  part.placement.center = {p.center[0] + lx * c - ly * s, p.center[1] + lx * s + ly * c};
  part.placement.size = {p.size[0] * (tx1 - tx0), p.size[1] * (ty1 - ty0)};
  const float pw = static_cast<float>(part.width), ph = static_cast<float>(part.height);
  auto part_u = [&](float t) { return ((u0 + t * (u1 - u0)) * W - static_cast<float>(x0)) / pw; };
  auto part_v = [&](float t) { return ((v0 + t * (v1 - v0)) * H - static_cast<float>(y0)) / ph; };
  part.placement.uv_rect = {part_u(tx0), part_v(ty0), part_u(tx1), part_v(ty1)};
  return part;
}

// A render target of this size with a buffer its pixels are read back into.
CompositeTarget make_target(const gpu::GpuContext& ctx, std::uint32_t width, std::uint32_t height) {
  CompositeTarget t;
  t.texture = ctx.device.create_texture(
      {"composite_target", width, height, TextureFormat::Rgba8Unorm,
       TextureUsage::CopySrc | TextureUsage::CopyDst | TextureUsage::TextureBinding |
           TextureUsage::RenderAttachment});
  t.view = t.texture.create_view();
  t.padded_row_bytes = 256u * ((width + 63u) / 64u);
  t.readback = ctx.device.create_buffer(
      {"readback", std::uint64_t(height) * t.padded_row_bytes, BufferUsage::MapRead | BufferUsage::CopyDst});
  t.width = width;
  t.height = height;
  return t;
}

gpu::Texture scratch_texture(const gpu::GpuContext& ctx, const char* label, std::uint32_t width,
                             std::uint32_t height) {
  return ctx.device.create_texture({label, width, height, TextureFormat::Rgba8Unorm,
                                    TextureUsage::TextureBinding | TextureUsage::RenderAttachment});
}

LayerPlacement moved(LayerPlacement p, std::array<float, 2> origin) {
  p.center[0] -= origin[0];
  p.center[1] -= origin[1];
  return p;
}

}  // namespace

// --- building ------------------------------------------------------------------

Result<Compositor> Compositor::create(const gpu::GpuContext& ctx) {
  const auto& dev = ctx.device;
  gpu::CurrentScope scope(dev);
  Compositor c;
  const auto VF = ShaderStage::Vertex | ShaderStage::Fragment;
  const auto F = ShaderStage::Fragment;
  const auto C = ShaderStage::Compute;
  c.solid_bind_ = dev.create_bind_group_layout({"solid_bind", {{0, VF, BindingType::UniformBuffer}}});
  c.blit_bind_ = dev.create_bind_group_layout(
      {"blit_bind", {{0, F, BindingType::Texture}, {1, F, BindingType::Sampler}, {2, VF, BindingType::UniformBuffer}}});
  c.yuv_bind_ = dev.create_bind_group_layout({"yuv_bind",
                                              {{0, F, BindingType::Texture},
                                               {1, F, BindingType::Texture},
                                               {3, F, BindingType::Sampler},
                                               {4, VF, BindingType::UniformBuffer}}});
  c.effect_bind_ = dev.create_bind_group_layout({"effect_bind",
                                                 {{0, F, BindingType::Texture},
                                                  {1, F, BindingType::Texture},
                                                  {2, F, BindingType::Sampler},
                                                  {3, F, BindingType::UniformBuffer}}});
  c.rgba_to_yuv_bind_ = dev.create_bind_group_layout({"rgba_to_yuv_bind",
                                                      {{0, C, BindingType::Texture},
                                                       {1, C, BindingType::StorageBuffer},
                                                       {2, C, BindingType::StorageBuffer},
                                                       {3, C, BindingType::StorageBuffer},
                                                       {4, C, BindingType::UniformBuffer}}});
  auto solid_layout = dev.create_pipeline_layout({"solid_layout", {c.solid_bind_}});
  auto blit_layout = dev.create_pipeline_layout({"blit_layout", {c.blit_bind_}});
  auto yuv_layout = dev.create_pipeline_layout({"yuv_layout", {c.yuv_bind_}});
  auto effect_layout = dev.create_pipeline_layout({"effect_layout", {c.effect_bind_}});
  auto transition_layout = dev.create_pipeline_layout({"transition_layout", {c.effect_bind_}});
  auto composite_layout = dev.create_pipeline_layout({"composite_layout", {c.blit_bind_}});
  auto rgba_to_yuv_layout = dev.create_pipeline_layout({"rgba_to_yuv_layout", {c.rgba_to_yuv_bind_}});

  const gpu::BlendState straight{{gpu::BlendFactor::SrcAlpha, gpu::BlendFactor::OneMinusSrcAlpha},
                                 {gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha}};
  const gpu::BlendState premultiplied{{gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha},
                                      {gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha}};
  try {
    c.solid_pipeline_ = make_pipeline(dev, "solid_pipeline", dev.create_shader_module("solid", solid_source()),
                                      solid_layout, straight);
    c.blit_pipeline_ = make_pipeline(dev, "blit_pipeline", dev.create_shader_module("blit", blit_source(false)),
                                     blit_layout, straight);
    auto yuv_module = dev.create_shader_module("yuv_blit", yuv_source());
    c.yuv_pipeline_ = make_pipeline(dev, "yuv_pipeline", yuv_module, yuv_layout, straight);
    c.yuv_replace_pipeline_ = make_pipeline(dev, "yuv_replace_pipeline", yuv_module, yuv_layout, std::nullopt);
    c.composite_pipeline_ = make_pipeline(dev, "composite_pipeline",
                                          dev.create_shader_module("composite", blit_source(true)),
                                          composite_layout, premultiplied);
    c.rgba_to_yuv_pipeline_ = dev.create_compute_pipeline(
        {"rgba_to_yuv_pipeline", rgba_to_yuv_layout, dev.create_shader_module("rgba_to_yuv", kRgbaToYuv), "cs"});
    c.effects_ = effects::build_registry(dev, effect_layout, TextureFormat::Rgba8Unorm, effect_header());
    c.transitions_ = build_transition_registry(dev, transition_layout, TextureFormat::Rgba8Unorm, effect_header());
    c.area_pipeline_ = effects::build_area_filter(dev, effect_layout, TextureFormat::Rgba8Unorm, effect_header());
  } catch (const gpu::ValidationError& e) {
    // A driver that cannot build the shaders cannot draw a frame: say so rather
    // than hand back a compositor that draws nothing.
    return vantrel_common::Err{CompositorError::request_device(e.what())};
  }
  gpu::SamplerDescriptor sd;
  sd.label = "layer_sampler";
  c.sampler_ = dev.create_sampler(sd);
  c.rgba_to_yuv_params_ = dev.create_buffer({"rgba_to_yuv_params", 64, BufferUsage::Uniform | BufferUsage::CopyDst});
  return c;
}

// --- texture pool ----------------------------------------------------------------

void LayerTexturePool::begin_frame() {
  ++frame_;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.last_used > kIdleFrames) {
      it = entries_.erase(it);
    } else {
      it->second.next = 0;
      ++it;
    }
  }
}

gpu::Texture LayerTexturePool::acquire(const gpu::GpuContext& ctx, TextureFormat format, std::uint32_t width,
                                       std::uint32_t height) {
  auto& e = entries_[Key{format, width, height}];
  e.last_used = frame_;
  if (e.next >= e.textures.size()) {
    e.textures.push_back(ctx.device.create_texture(
        {"layer_upload", width, height, format, TextureUsage::CopyDst | TextureUsage::TextureBinding}));
  }
  return e.textures[e.next++];
}

std::size_t LayerTexturePool::texture_count() const {
  std::size_t n = 0;
  for (const auto& [k, e] : entries_) n += e.textures.size();
  return n;
}

std::size_t LayerTexturePool::texture_count(const Key& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? 0 : it->second.textures.size();
}

// --- targets -------------------------------------------------------------------

void Compositor::ensure_target(const gpu::GpuContext& ctx, std::uint32_t width, std::uint32_t height) {
  if (target_ && target_->width == width && target_->height == height) return;
  target_.reset();
  target_ = make_target(ctx, width, height);
}

void Compositor::ensure_scratch(const gpu::GpuContext& ctx, std::uint32_t width, std::uint32_t height) {
  if (scratch_ && scratch_->width == width && scratch_->height == height) return;
  scratch_.reset();
  auto make = [&](const char* label) { return scratch_texture(ctx, label, width, height); };
  ScratchTextures s;
  s.orig = make("scratch_orig");
  s.a = make("scratch_a");
  s.b = make("scratch_b");
  s.orig_view = s.orig.create_view();
  s.a_view = s.a.create_view();
  s.b_view = s.b.create_view();
  s.width = width;
  s.height = height;
  scratch_ = std::move(s);
}

void Compositor::ensure_scratch_side(const gpu::GpuContext& ctx) {
  auto& s = *scratch_;
  if (s.side.valid()) return;
  s.side = scratch_texture(ctx, "scratch_side", s.width, s.height);
  s.side_view = s.side.create_view();
}

// --- drawing -------------------------------------------------------------------

void Compositor::draw_layer(gpu::RenderPass& pass, const gpu::GpuContext& ctx, std::uint32_t width,
                            std::uint32_t height, const Layer& layer, float opacity,
                            std::array<float, 2> origin) {
  const auto& dev = ctx.device;
  if (const auto* yuv = layer.content.get<LayerContent::Yuv420p>()) {
    const std::uint32_t w = yuv->width, h = yuv->height;
    const LayerPlacement& placement = layer.placement;
    const std::uint32_t cw = w / 2, ch = h / 2;
    auto ty = pool_.acquire(ctx, TextureFormat::R8Unorm, w, h);
    // Rows are read at their stride: no packed copy of the plane first.
    ctx.queue.write_texture(ty, yuv->y, yuv->y_stride, h);
    // The chroma planes go up as one two-channel texture: software rendering
    // samples it once where it would sample two planes, with the same filter
    // weights for both channels.
    auto tuv = pool_.acquire(ctx, TextureFormat::Rg8Unorm, cw, ch);
    chroma_scratch_.resize(std::size_t(cw) * ch * 2);
    for (std::uint32_t r = 0; r < ch; ++r) {
      const std::uint8_t* u = yuv->u.data() + std::size_t(r) * yuv->u_stride;
      const std::uint8_t* v = yuv->v.data() + std::size_t(r) * yuv->v_stride;
      std::uint8_t* out = chroma_scratch_.data() + std::size_t(r) * cw * 2;
      for (std::uint32_t x = 0; x < cw; ++x) {
        out[2 * x] = u[x];
        out[2 * x + 1] = v[x];
      }
    }
    ctx.queue.write_texture(tuv, chroma_scratch_, cw * 2, ch);
    const ColorMatrix matrix = yuv->matrix.value_or(default_color_matrix(yuv->width, yuv->height));
    const float flags = (yuv->full_range ? 1.f : 0.f) + (matrix == ColorMatrix::Bt709 ? 2.f : 0.f);
    auto u = uniform_buffer(ctx, "yuv_placement", as_bytes(placement_uniform(width, height, moved(placement, origin), opacity, flags)));
    auto bg = dev.create_bind_group({"yuv_bind",
                                     yuv_bind_,
                                     {{0, ty.create_view()}, {1, tuv.create_view()}, {3, sampler_}, {4, u}}});
    // A picture has no transparent pixels: at full opacity, blending would
    // give back the picture itself whatever lies under it. Software
    // rendering saves reading the target under it.
    pass.set_pipeline(opacity == 1.f ? yuv_replace_pipeline_ : yuv_pipeline_);
    pass.set_bind_group(0, bg);
    pass.draw(6);
  } else if (const auto* rgba = layer.content.get<LayerContent::Rgba>()) {
    const auto part = visible_part(*rgba, layer.placement);
    if (!part) return;
    auto tex = pool_.acquire(ctx, TextureFormat::Rgba8Unorm, part->width, part->height);
    const std::size_t first = (std::size_t(part->y) * rgba->width + part->x) * 4;
    ctx.queue.write_texture(tex, std::span<const std::uint8_t>(*rgba->pixels).subspan(first), 4 * rgba->width,
                            part->height);
    auto u = uniform_buffer(ctx, "blit_placement", as_bytes(placement_uniform(width, height, moved(part->placement, origin), opacity, 0.f)));
    auto bg = dev.create_bind_group({"blit_bind", blit_bind_, {{0, tex.create_view()}, {1, sampler_}, {2, u}}});
    pass.set_pipeline(blit_pipeline_);
    pass.set_bind_group(0, bg);
    pass.draw(6);
  } else if (const auto* solid = layer.content.get<LayerContent::Solid>()) {
    std::array<float, 16> data{};
    for (int i = 0; i < 4; ++i) data[i] = solid->rgba[i] / 255.f;
    auto p = placement_uniform(width, height, moved(layer.placement, origin), opacity, 0.f);
    std::copy(p.begin(), p.end(), data.begin() + 4);
    auto u = uniform_buffer(ctx, "solid_uniform", as_bytes(data));
    auto bg = dev.create_bind_group({"solid_bind", solid_bind_, {{0, u}}});
    pass.set_pipeline(solid_pipeline_);
    pass.set_bind_group(0, bg);
    pass.draw(6);
  }
  // Adjustment and transition layers are not quads of their own.
}

gpu::BindGroup Compositor::effect_bind_group(const gpu::GpuContext& ctx, const char* label,
                                             const gpu::TextureView& src, const gpu::TextureView& orig,
                                             const gpu::Buffer& uniform) {
  return ctx.device.create_bind_group({label, effect_bind_, {{0, src}, {1, orig}, {2, sampler_}, {3, uniform}}});
}

gpu::TextureView Compositor::run_effects(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx,
                                         const CanvasSpec& canvas, const std::vector<LayerEffect>& effects,
                                         const ScratchTextures& scratch) {
  return run_chain(encoder, ctx, canvas, effects, scratch.orig_view, scratch.a_view, scratch.b_view);
}

gpu::TextureView Compositor::run_chain(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx,
                                       const CanvasSpec& canvas, const std::vector<LayerEffect>& effects,
                                       const gpu::TextureView& orig, const gpu::TextureView& first,
                                       const gpu::TextureView& second) {
  gpu::TextureView source = orig;
  bool next_is_first = true;
  const auto [width, height] = effect_pixels(canvas);
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  // The target's pixels per effect pixel on each axis.
  const float kx = static_cast<float>(canvas.width) / W, ky = static_cast<float>(canvas.height) / H;
  for (const auto& effect : effects) {
    auto it = effects_.passes.find(effect.effect_id);
    if (it == effects_.passes.end()) continue;  // unknown ids draw nothing
    const auto& passes = it->second;
    for (std::size_t i = 0; i < passes.size(); ++i) {
      std::array<float, 16> data{W, H, 1.f / W, 1.f / H};
      std::copy(effect.params.begin(), effect.params.end(), data.begin() + 4);
      data[12] = static_cast<float>(i);
      data[13] = static_cast<float>(passes.size());
      data[14] = kx;
      data[15] = ky;
      auto u = uniform_buffer(ctx, "effect_uniform", as_bytes(data));
      auto bg = effect_bind_group(ctx, "effect_bind", source, orig, u);
      const auto& target = next_is_first ? first : second;
      {
        auto pass = encoder.begin_render_pass({"effect_pass", target, gpu::Color{0, 0, 0, 0}});
        pass.set_pipeline(effects_.pipelines[passes[i]]);
        pass.set_bind_group(0, bg);
        pass.draw(3);
      }
      source = target;
      next_is_first = !next_is_first;
    }
  }
  return source;
}

void Compositor::composite_scratch(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx,
                                   const CanvasSpec& canvas, const gpu::TextureView& view, float opacity,
                                   bool clear_first) {
  auto u = uniform_buffer(ctx, "composite_placement", as_bytes(kFullCanvas(opacity)));
  auto bg = ctx.device.create_bind_group({"composite_bind", blit_bind_, {{0, view}, {1, sampler_}, {2, u}}});
  std::optional<gpu::Color> clear;
  if (clear_first) clear = background_color(canvas);
  auto pass = encoder.begin_render_pass({"effect_composite", target_->view, clear});
  pass.set_pipeline(composite_pipeline_);
  pass.set_bind_group(0, bg);
  pass.draw(6);
}

namespace {

bool is_adjustment(const Layer* side) { return side && side->content.is<LayerContent::Adjustment>(); }

// Whether a side of a transition runs an effect chain: a layer drawn as a quad
// with effects, or an adjustment with effects, which runs them over the
// canvas beneath. A side that is itself a transition draws nothing.
bool runs_effects(const Layer* side) {
  return side && !side->effects.empty() &&
         (side->content.is<LayerContent::Yuv420p>() || side->content.is<LayerContent::Rgba>() ||
          side->content.is<LayerContent::Solid>() || is_adjustment(side));
}

}  // namespace

void Compositor::draw_transition(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx,
                                 const CanvasSpec& canvas, const Layer& layer, bool clear_first) {
  const auto& tr = *layer.content.get<LayerContent::Transition>();
  const bool from_effects = runs_effects(tr.from.get()), to_effects = runs_effects(tr.to.get());
  // An adjustment side is the canvas beneath through its effects, as the
  // adjustment makes it outside the transition: the canvas must hold its
  // background before it is read.
  if (clear_first && (is_adjustment(tr.from.get()) || is_adjustment(tr.to.get()))) {
    encoder.begin_render_pass({"composite_clear", target_->view, background_color(canvas)});
    clear_first = false;
  }
  if (from_effects && to_effects) ensure_scratch_side(ctx);
  const auto& s = *scratch_;
  std::vector<const gpu::TextureView*> free{&s.orig_view, &s.a_view, &s.b_view};
  if (s.side.valid()) free.push_back(&s.side_view);

  // Each side is drawn as a layer is drawn before it is laid on the canvas:
  // at full opacity on a transparent texture (an adjustment: the canvas
  // copied), then through its effects in order; the transition gives it its
  // opacity. The first free texture takes
  // the picture and the next two the passes of its effects; the texture that
  // holds the result is then no longer free. A side with effects goes first
  // while the other has none, so three textures do unless both have effects.
  auto draw_side = [&](const Layer* side) {
    const gpu::TextureView& target = *free[0];
    if (is_adjustment(side)) {
      copy_canvas(encoder, ctx, target);
    } else {
      auto pass = encoder.begin_render_pass({"transition_side", target, gpu::Color{0, 0, 0, 0}});
      if (side) draw_layer(pass, ctx, canvas.width, canvas.height, *side, 1.f);
    }
    gpu::TextureView result = target;
    if (runs_effects(side)) {
      result = run_chain(encoder, ctx, canvas, side->effects, target, *free[1], *free[2]);
    }
    const auto held = std::find_if(free.begin(), free.end(),
                                   [&](const gpu::TextureView* v) { return v->impl_ == result.impl_; });
    const gpu::TextureView* view = *held;
    free.erase(held);
    return view;
  };
  const gpu::TextureView* from = nullptr;
  const gpu::TextureView* to = nullptr;
  if (to_effects && !from_effects) {
    to = draw_side(tr.to.get());
    from = draw_side(tr.from.get());
  } else {
    from = draw_side(tr.from.get());
    to = draw_side(tr.to.get());
  }
  const float from_opacity = tr.from ? tr.from->placement.opacity : 1.f;
  const float to_opacity = tr.to ? tr.to->placement.opacity : 1.f;

  auto it = transitions_.index.find(tr.transition_id);
  if (it == transitions_.index.end()) {
    composite_scratch(encoder, ctx, canvas, *to, to_opacity, clear_first);
    return;
  }
  const float W = static_cast<float>(canvas.width), H = static_cast<float>(canvas.height);
  std::array<float, 16> data{W, H, 1.f / W, 1.f / H, tr.progress, 0.f, 0.f, 0.f, from_opacity, to_opacity,
                             0.f, 0.f, 0.f, 1.f, 0.f, 0.f};
  auto u = uniform_buffer(ctx, "transition_uniform", as_bytes(data));
  auto bg = effect_bind_group(ctx, "transition_bind", *to, *from, u);
  std::optional<gpu::Color> clear;
  if (clear_first) clear = background_color(canvas);
  auto pass = encoder.begin_render_pass({"transition_blend", target_->view, clear});
  pass.set_pipeline(transitions_.pipelines[it->second]);
  pass.set_bind_group(0, bg);
  pass.draw(3);
}

void Compositor::draw_adjustment(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx,
                                 const CanvasSpec& canvas, const Layer& layer, bool clear_first) {
  if (clear_first) {
    encoder.begin_render_pass({"composite_clear", target_->view, background_color(canvas)});
  }
  if (layer.effects.empty()) return;
  const auto& s = *scratch_;
  copy_canvas(encoder, ctx, s.orig_view);
  auto result = run_effects(encoder, ctx, canvas, layer.effects, s);
  composite_scratch(encoder, ctx, canvas, result, layer.placement.opacity, false);
}

void Compositor::copy_canvas(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx, const gpu::TextureView& into) {
  auto u = uniform_buffer(ctx, "adjustment_copy", as_bytes(kFullCanvas(1.f)));
  auto bg = ctx.device.create_bind_group({"adjustment_copy_bind", blit_bind_, {{0, target_->view}, {1, sampler_}, {2, u}}});
  auto pass = encoder.begin_render_pass({"adjustment_copy_pass", into, gpu::Color{0, 0, 0, 0}});
  pass.set_pipeline(composite_pipeline_);
  pass.set_bind_group(0, bg);
  pass.draw(6);
}

Result<void> Compositor::encode_passes(gpu::CommandEncoder& encoder, const gpu::GpuContext& ctx,
                                       const CanvasSpec& canvas, const std::vector<Layer>& layers) {
  pool_.begin_frame();
  bool needs_scratch = false;
  for (const auto& l : layers) {
    if (!l.effects.empty() || l.content.is<LayerContent::Transition>()) needs_scratch = true;
  }
  if (needs_scratch) ensure_scratch(ctx, canvas.width, canvas.height);

  bool uncleared = true;
  auto plain = [](const Layer& l) {
    return l.effects.empty() && (l.content.is<LayerContent::Yuv420p>() || l.content.is<LayerContent::Rgba>() ||
                                 l.content.is<LayerContent::Solid>());
  };
  for (std::size_t i = 0; i < layers.size();) {
    const Layer& layer = layers[i];
    if (layer.content.is<LayerContent::Transition>()) {
      draw_transition(encoder, ctx, canvas, layer, uncleared);
      uncleared = false;
      ++i;
    } else if (layer.content.is<LayerContent::Adjustment>()) {
      draw_adjustment(encoder, ctx, canvas, layer, uncleared);
      uncleared = false;
      ++i;
    } else if (!layer.effects.empty()) {
      {
        auto pass = encoder.begin_render_pass({"effect_orig", scratch_->orig_view, gpu::Color{0, 0, 0, 0}});
        draw_layer(pass, ctx, canvas.width, canvas.height, layer, 1.f);
      }
      auto result = run_effects(encoder, ctx, canvas, layer.effects, *scratch_);
      composite_scratch(encoder, ctx, canvas, result, layer.placement.opacity, uncleared);
      uncleared = false;
      ++i;
    } else {
      std::optional<gpu::Color> clear;
      if (uncleared) clear = background_color(canvas);
      auto pass = encoder.begin_render_pass({"composite_pass", target_->view, clear});
      do {
        draw_layer(pass, ctx, canvas.width, canvas.height, layers[i], layers[i].placement.opacity);
        ++i;
      } while (i < layers.size() && plain(layers[i]));
      uncleared = false;
    }
  }
  if (uncleared) encoder.begin_render_pass({"composite_clear", target_->view, background_color(canvas)});
  return {};
}

// --- read-back -------------------------------------------------------------------

Result<void> Compositor::draw_and_read_back(const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                                            const std::vector<Layer>& layers) {
  ensure_target(ctx, canvas.width, canvas.height);
  auto encoder = ctx.device.create_command_encoder("composite_encoder");
  if (auto r = encode_passes(encoder, ctx, canvas, layers); !r) return r;
  const auto& t = *target_;
  encoder.copy_texture_to_buffer(t.texture, t.readback, 0, t.padded_row_bytes, t.width, t.height);
  ctx.queue.submit({encoder.finish()});
  if (!wait_for_map(ctx, t.readback)) return vantrel_common::Err{CompositorError::buffer_map()};
  return {};
}

Result<void> Compositor::draw_shown_and_read_back(const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                                                  const std::vector<Layer>& layers) {
  const auto [sw, sh] = shown_size(canvas);
  ensure_target(ctx, canvas.width, canvas.height);
  if (!shown_target_ || shown_target_->width != sw || shown_target_->height != sh) {
    shown_target_.reset();
    shown_target_ = make_target(ctx, sw, sh);
  }
  // The rows averaged first, then the columns: the same weights as one pass
  // over each pixel's whole area, with one short loop a pixel instead of two
  // nested ones (software rasterisers cut long loops short, and run a
  // nested loop as long as its longest lane).
  if (!shown_rows_ || shown_rows_->width != sw || shown_rows_->height != canvas.height) {
    shown_rows_.reset();
    ShownRows rows;
    rows.texture = scratch_texture(ctx, "shown_rows", sw, canvas.height);
    rows.view = rows.texture.create_view();
    rows.width = sw;
    rows.height = canvas.height;
    shown_rows_ = std::move(rows);
  }
  auto encoder = ctx.device.create_command_encoder("composite_shown_encoder");
  if (auto r = encode_passes(encoder, ctx, canvas, layers); !r) return r;
  auto area_pass = [&](const gpu::TextureView& from, std::uint32_t from_w, std::uint32_t from_h,
                       const gpu::TextureView& to, float scale, float axis) {
    const float W = static_cast<float>(from_w), H = static_cast<float>(from_h);
    const std::array<float, 16> data{W, H, 1.f / W, 1.f / H, scale, axis};
    auto u = uniform_buffer(ctx, "area_filter_uniform", as_bytes(data));
    auto bg = effect_bind_group(ctx, "area_filter_bind", from, from, u);
    auto pass = encoder.begin_render_pass({"area_filter_pass", to, std::nullopt});
    pass.set_pipeline(area_pipeline_);
    pass.set_bind_group(0, bg);
    pass.draw(3);
  };
  const auto& t = *shown_target_;
  area_pass(target_->view, canvas.width, canvas.height, shown_rows_->view,
            static_cast<float>(canvas.width) / static_cast<float>(sw), 0.f);
  area_pass(shown_rows_->view, sw, canvas.height, t.view,
            static_cast<float>(canvas.height) / static_cast<float>(sh), 1.f);
  encoder.copy_texture_to_buffer(t.texture, t.readback, 0, t.padded_row_bytes, t.width, t.height);
  ctx.queue.submit({encoder.finish()});
  if (!wait_for_map(ctx, t.readback)) return vantrel_common::Err{CompositorError::buffer_map()};
  return {};
}

Result<RgbaFrame> Compositor::render_rgba(const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                                          const std::vector<Layer>& layers) {
  if (auto r = validate_layers(canvas.width, canvas.height, layers); !r) return vantrel_common::Err{r.error()};
  gpu::CurrentScope scope(ctx.device);
  const auto [sw, sh] = shown_size(canvas);
  const bool smaller = sw != canvas.width || sh != canvas.height;
  if (auto r = smaller ? draw_shown_and_read_back(ctx, canvas, layers) : draw_and_read_back(ctx, canvas, layers);
      !r) {
    return vantrel_common::Err{r.error()};
  }
  const auto& t = smaller ? *shown_target_ : *target_;
  auto bytes = t.readback.mapped_range();
  RgbaFrame frame;
  frame.width = t.width;
  frame.height = t.height;
  const std::size_t row = std::size_t(t.width) * 4;
  frame.pixels.resize(row * t.height);
  for (std::uint32_t r = 0; r < t.height; ++r) {
    std::memcpy(frame.pixels.data() + r * row, bytes.data() + std::size_t(r) * t.padded_row_bytes, row);
  }
  t.readback.unmap();
  return frame;
}

// --- frames over an untouched picture ------------------------------------------------

namespace {

// Canvas pixels, half-open on the right and bottom.
struct PixelBox {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  std::int64_t area() const { return empty() ? 0 : (x1 - x0) * (y1 - y0); }
  bool meets(const PixelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Every pixel of an even-sided canvas a quad can change, with a pixel to spare
// each way for the rasteriser's rounding, widened to even edges so that each
// 2 x 2 chroma block lies wholly inside or wholly outside. Nothing when the
// placement is not a finite number.
std::optional<PixelBox> quad_box(const LayerPlacement& p, std::uint32_t width, std::uint32_t height) {
  const double c = std::cos(double(p.angle)), s = std::sin(double(p.angle));
  const double sx = p.size[0], sy = p.size[1];
  const double ex = (std::abs(sx * c) + std::abs(sy * s)) / 2, ey = (std::abs(sx * s) + std::abs(sy * c)) / 2;
  const double cx = p.center[0], cy = p.center[1];
  if (!std::isfinite(ex) || !std::isfinite(ey) || !std::isfinite(cx) || !std::isfinite(cy)) return std::nullopt;
  const double W = width, H = height;
  auto clip = [](double v, double hi) { return std::clamp(v, 0.0, hi); };
  PixelBox b;
  b.x0 = static_cast<std::int64_t>(clip(std::floor(cx - ex) - 1, W)) & ~std::int64_t(1);
  b.y0 = static_cast<std::int64_t>(clip(std::floor(cy - ey) - 1, H)) & ~std::int64_t(1);
  b.x1 = std::min<std::int64_t>(width, (static_cast<std::int64_t>(clip(std::ceil(cx + ex) + 1, W)) + 1) & ~std::int64_t(1));
  b.y1 = std::min<std::int64_t>(height, (static_cast<std::int64_t>(clip(std::ceil(cy + ey) + 1, H)) + 1) & ~std::int64_t(1));
  return b;
}

// The parts of `box` outside `cut`: up to four boxes, with even edges when
// both have them.
void subtract(const PixelBox& box, const PixelBox& cut, std::vector<PixelBox>& out) {
  if (!box.meets(cut)) {
    out.push_back(box);
    return;
  }
  if (box.y0 < cut.y0) out.push_back({box.x0, box.y0, box.x1, cut.y0});
  if (cut.y1 < box.y1) out.push_back({box.x0, cut.y1, box.x1, box.y1});
  const std::int64_t y0 = std::max(box.y0, cut.y0), y1 = std::min(box.y1, cut.y1);
  if (box.x0 < cut.x0) out.push_back({box.x0, y0, cut.x0, y1});
  if (cut.x1 < box.x1) out.push_back({cut.x1, y0, box.x1, y1});
}

// Boxes that together cover every pixel of the given ones, each pixel once:
// two layers that overlap a little (a title across a corner of a picture in
// picture) cost their own areas, not the box around both.
std::vector<PixelBox> disjoint_cover(std::span<const PixelBox> boxes) {
  std::vector<PixelBox> cover, rest, next;
  for (const auto& b : boxes) {
    if (b.empty()) continue;
    rest.assign(1, b);
    for (const auto& p : cover) {
      next.clear();
      for (const auto& r : rest) subtract(r, p, next);
      rest.swap(next);
    }
    cover.insert(cover.end(), rest.begin(), rest.end());
  }
  return cover;
}

// Whether a placement lays its content exactly over the whole canvas,
// unturned and uncropped.
bool over_whole_canvas(const LayerPlacement& p, std::uint32_t W, std::uint32_t H) {
  const auto whole = LayerPlacement::full_canvas(W, H);
  return p.center == whole.center && p.size == whole.size && p.angle == 0.f && p.uv_rect == whole.uv_rect;
}

// A video picture shown exactly as decoded: the size of the canvas, in its
// place, whole, in studio range and the canvas's matrix. Opacity and effects
// are the caller's to check.
const LayerContent::Yuv420p* canvas_picture(const Layer& l, std::uint32_t W, std::uint32_t H, ColorMatrix matrix) {
  const auto* picture = l.content.get<LayerContent::Yuv420p>();
  if (!picture || picture->width != W || picture->height != H || picture->full_range) return nullptr;
  if (picture->matrix.value_or(matrix) != matrix) return nullptr;
  return over_whole_canvas(l.placement, W, H) ? picture : nullptr;
}

// The edges (left, top, right, bottom) of a layer the processor draws as the
// GPU would: an unturned picture in studio range, its edges clear of pixel
// centres so that both cover the same pixels, or a canvas-sized RGBA picture
// (a title) laid texel for texel on the canvas. Nothing for any other.
std::optional<std::array<float, 4>> processor_quad(const Layer& l, std::uint32_t W, std::uint32_t H) {
  const auto& p = l.placement;
  if (!l.effects.empty() || !(p.opacity >= 0.f && p.opacity <= 1.f)) return std::nullopt;
  if (const auto* rgba = l.content.get<LayerContent::Rgba>()) {
    if (rgba->width != W || rgba->height != H || !rgba->pixels || !over_whole_canvas(p, W, H)) return std::nullopt;
    return std::array<float, 4>{0.f, 0.f, static_cast<float>(W), static_cast<float>(H)};
  }
  const auto* picture = l.content.get<LayerContent::Yuv420p>();
  if (!picture || picture->full_range || picture->width < 2 || picture->height < 2 || p.angle != 0.f ||
      !(p.size[0] > 0.f) || !(p.size[1] > 0.f)) {
    return std::nullopt;
  }
  for (const float c : p.uv_rect) {
    if (!std::isfinite(c)) return std::nullopt;
  }
  const std::array<float, 4> quad{p.center[0] - p.size[0] / 2, p.center[1] - p.size[1] / 2,
                                  p.center[0] + p.size[0] / 2, p.center[1] + p.size[1] / 2};
  for (const float e : quad) {
    const float from_centre = std::abs(e - 0.5f - std::round(e - 0.5f));
    if (!std::isfinite(e) || std::abs(e) > 1e6f || from_centre < 1.f / 32) return std::nullopt;
  }
  return quad;
}

// A frame over a video picture shown as decoded, or over a cross-fade between
// two such pictures: what each layer above can touch, the boxes of the canvas
// that are drawn, and the layers drawn on the processor before the first one
// left to the GPU.
struct OverPicture {
  std::uint32_t width = 0, height = 0;
  ColorMatrix matrix = ColorMatrix::Bt709;
  const LayerContent::Yuv420p* picture = nullptr;
  const LayerContent::Yuv420p *fade_from = nullptr, *fade_to = nullptr;
  float fade = 0.f;
  std::vector<PixelBox> layer_box;
  std::vector<PixelBox> shown_boxes;
  std::vector<std::array<float, 4>> on_processor;
  std::size_t first_on_gpu = 0;
};

std::optional<OverPicture> plan_over_picture(const CanvasSpec& canvas, const std::vector<Layer>& layers) {
  // The bottom layer must be a video picture shown exactly as decoded: the
  // size of the canvas, in its place, whole, opaque, in the matrix and range
  // the canvas is converted to. Outside the layers above it the frame is then
  // that picture itself, as a frame of the picture alone is when it goes to
  // the encoder without the compositor; only the boxes the layers above can
  // touch are drawn, read back and converted.
  // A cross-fade between two such pictures under layers the processor draws
  // is drawn on the processor whole, band by band, as the GPU would draw it.
  if (layers.empty()) return std::nullopt;
  OverPicture plan;
  const std::uint32_t W = canvas.width, H = canvas.height;
  if (W % 2 != 0 || H % 2 != 0) return std::nullopt;
  plan.width = W;
  plan.height = H;
  plan.matrix = default_color_matrix(W, H);
  const ColorMatrix matrix = plan.matrix;
  const Layer& base = layers.front();
  if (const auto* tr = base.content.get<LayerContent::Transition>()) {
    // Both sides plain pictures, opaque and without effects: a side that is
    // see-through or has effects is drawn as it is on its own, on the GPU.
    if (tr->transition_id != "crossfade" || !tr->from || !tr->to || !tr->from->effects.empty() ||
        !tr->to->effects.empty() || tr->from->placement.opacity != 1.f || tr->to->placement.opacity != 1.f ||
        !(tr->progress >= 0.f && tr->progress <= 1.f)) {
      return std::nullopt;
    }
    plan.fade_from = canvas_picture(*tr->from, W, H, matrix);
    plan.fade_to = canvas_picture(*tr->to, W, H, matrix);
    if (!plan.fade_from || !plan.fade_to) return std::nullopt;
    plan.fade = tr->progress;
    for (std::size_t i = 1; i < layers.size(); ++i) {
      if (!processor_quad(layers[i], W, H)) return std::nullopt;
    }
  } else {
    if (layers.size() < 2 || !base.effects.empty() || base.placement.opacity != 1.f) return std::nullopt;
    plan.picture = canvas_picture(base, W, H, matrix);
    if (!plan.picture) return std::nullopt;
  }

  // The layers above: plain quads only, each with the box it can touch.
  plan.layer_box.resize(layers.size());
  for (std::size_t i = 1; i < layers.size(); ++i) {
    const Layer& l = layers[i];
    if (!l.effects.empty()) return std::nullopt;
    std::optional<PixelBox> box;
    if (const auto* rgba = l.content.get<LayerContent::Rgba>()) {
      const auto part = visible_part(*rgba, l.placement);
      box = part ? quad_box(part->placement, W, H) : PixelBox{};
    } else if (l.content.is<LayerContent::Yuv420p>() || l.content.is<LayerContent::Solid>()) {
      box = quad_box(l.placement, W, H);
    }
    if (!box) return std::nullopt;
    plan.layer_box[i] = *box;
  }
  if (plan.picture) {
    plan.shown_boxes = disjoint_cover(std::span<const PixelBox>(plan.layer_box).subspan(1));
    std::int64_t covered = 0;
    for (const auto& b : plan.shown_boxes) covered += b.area();
    // Over most of the canvas the whole frame costs about as much, in one pass.
    if (covered * 2 > std::int64_t(W) * H) return std::nullopt;
  } else {
    // Bands of whole rows, so that the drawing of one stays small.
    constexpr std::int64_t kBand = 64;
    for (std::int64_t y = 0; y < H; y += kBand) {
      plan.shown_boxes.push_back({0, y, W, std::min<std::int64_t>(y + kBand, H)});
    }
  }

  // The picture under each box, and the plain layers right above it (pictures
  // in picture, titles), are drawn on the processor in the colours the GPU
  // would draw them in: a fraction of the cost of drawing them with software
  // rendering. Whatever lies above the first other layer is left to the GPU.
  for (std::size_t i = 1; i < layers.size(); ++i) {
    const auto quad = processor_quad(layers[i], W, H);
    if (!quad) break;
    plan.on_processor.push_back(*quad);
  }
  plan.first_on_gpu = 1 + plan.on_processor.size();
  return plan;
}

// The frame's planes before any box is drawn: the picture's own bytes, or
// room for the cross-fade drawn band by band.
void start_planes(const OverPicture& plan, YuvFrame& out) {
  const std::uint32_t W = plan.width, H = plan.height, cw = W / 2, ch = H / 2;
  out.width = W;
  out.height = H;
  out.matrix = plan.matrix;
  if (const auto* picture = plan.picture) {
    yuv::pack_plane(picture->y, W, H, picture->y_stride, out.y);
    yuv::pack_plane(picture->u, cw, ch, picture->u_stride, out.u);
    yuv::pack_plane(picture->v, cw, ch, picture->v_stride, out.v);
  } else {
    out.y.resize(std::size_t(W) * H);
    out.u.resize(std::size_t(cw) * ch);
    out.v.resize(std::size_t(cw) * ch);
  }
}

// The box `b` of the picture (or the cross-fade) with the layers drawn on the
// processor over it, as RGBA rows of the box's width in `box_rgba`.
void draw_box_on_processor(const OverPicture& plan, const std::vector<Layer>& layers, const PixelBox& b,
                           std::vector<std::uint8_t>& box_rgba, std::vector<std::uint8_t>& fade_rgba) {
  const std::uint32_t W = plan.width;
  const ColorMatrix matrix = plan.matrix;
  const auto bx = static_cast<std::uint32_t>(b.x0), by = static_cast<std::uint32_t>(b.y0);
  const auto bw = static_cast<std::uint32_t>(b.x1 - b.x0), bh = static_cast<std::uint32_t>(b.y1 - b.y0);
  box_rgba.resize(std::size_t(bw) * bh * 4);
  if (plan.picture) {
    yuv::picture_to_rgba(*plan.picture, matrix, bx, by, bw, bh, box_rgba.data(), std::size_t(bw) * 4);
  } else {
    fade_rgba.resize(box_rgba.size());
    yuv::picture_to_rgba(*plan.fade_from, matrix, bx, by, bw, bh, box_rgba.data(), std::size_t(bw) * 4);
    yuv::picture_to_rgba(*plan.fade_to, matrix, bx, by, bw, bh, fade_rgba.data(), std::size_t(bw) * 4);
    yuv::cross_fade(fade_rgba.data(), plan.fade, box_rgba.size() / 4, box_rgba.data());
  }
  for (std::size_t i = 1; i < plan.first_on_gpu; ++i) {
    const PixelBox& lb = plan.layer_box[i];
    if (!lb.meets(b)) continue;
    const float opacity = layers[i].placement.opacity;
    if (const auto* p = layers[i].content.get<LayerContent::Yuv420p>()) {
      yuv::scaled_picture_to_rgba(*p, p->matrix.value_or(default_color_matrix(p->width, p->height)),
                                  plan.on_processor[i - 1], layers[i].placement.uv_rect, opacity, bx, by, bw, bh,
                                  box_rgba.data(), std::size_t(bw) * 4);
      continue;
    }
    // A canvas-sized picture: its pixels where the box meets its visible part.
    const auto& rgba = *layers[i].content.get<LayerContent::Rgba>();
    const std::int64_t x0 = std::max(b.x0, lb.x0), x1 = std::min(b.x1, lb.x1);
    const std::int64_t y0 = std::max(b.y0, lb.y0), y1 = std::min(b.y1, lb.y1);
    if (x1 <= x0 || y1 <= y0) continue;
    yuv::blend_over(rgba.pixels->data() + (std::size_t(y0) * W + std::size_t(x0)) * 4, std::size_t(W) * 4, opacity,
                    std::size_t(x1 - x0), std::size_t(y1 - y0),
                    box_rgba.data() + (std::size_t(y0 - b.y0) * bw + std::size_t(x0 - b.x0)) * 4,
                    std::size_t(bw) * 4);
  }
}

// The RGBA pixels of box `b` converted into their place in the frame's planes.
void convert_box(const OverPicture& plan, const PixelBox& b, std::span<const std::uint8_t> rgba,
                 std::uint32_t row_bytes, YuvFrame& out) {
  const std::uint32_t W = plan.width, cw = W / 2;
  const auto x0 = std::size_t(b.x0), y0 = std::size_t(b.y0);
  yuv::rgba_to_yuv420p(rgba, row_bytes, static_cast<std::uint32_t>(b.x1 - b.x0),
                       static_cast<std::uint32_t>(b.y1 - b.y0), plan.matrix,
                       yuv::PlanesOut{out.y.data() + y0 * W + x0, W, out.u.data() + (y0 / 2) * cw + x0 / 2,
                                      out.v.data() + (y0 / 2) * cw + x0 / 2, cw});
}

// Every box of a frame whose layers all lie on the processor, drawn and
// converted; `out` already holds the planes start_planes gave it.
void draw_all_on_processor(const OverPicture& plan, const std::vector<Layer>& layers,
                           std::vector<std::uint8_t>& box_rgba, std::vector<std::uint8_t>& fade_rgba, YuvFrame& out) {
  for (const auto& b : plan.shown_boxes) {
    draw_box_on_processor(plan, layers, b, box_rgba, fade_rgba);
    convert_box(plan, b, box_rgba, static_cast<std::uint32_t>(b.x1 - b.x0) * 4, out);
  }
}

}  // namespace

Result<bool> ProcessorCompositor::render_yuv(const CanvasSpec& canvas, const std::vector<Layer>& layers,
                                             YuvFrame& out) {
  if (auto r = validate_layers(canvas.width, canvas.height, layers); !r) return vantrel_common::Err{r.error()};
  const auto plan = plan_over_picture(canvas, layers);
  if (!plan || plan->first_on_gpu != layers.size()) return false;
  start_planes(*plan, out);
  draw_all_on_processor(*plan, layers, box_rgba_, fade_rgba_, out);
  return true;
}

std::optional<Result<void>> Compositor::render_yuv_over_picture(const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                                                                const std::vector<Layer>& layers, YuvFrame& out) {
  const auto planned = plan_over_picture(canvas, layers);
  if (!planned) return std::nullopt;
  const OverPicture& plan = *planned;
  const auto& shown_boxes = plan.shown_boxes;
  const auto& layer_box = plan.layer_box;
  const std::size_t first_on_gpu = plan.first_on_gpu;

  pool_.begin_frame();
  start_planes(plan, out);
  if (shown_boxes.empty()) return Result<void>{};
  if (first_on_gpu == layers.size()) {
    draw_all_on_processor(plan, layers, box_rgba_, fade_rgba_, out);
    return Result<void>{};
  }

  // One target around all the boxes, kept while it is large enough; the
  // boxes are drawn in one pass at their places in it and read back once.
  PixelBox all = shown_boxes.front();
  for (const auto& b : shown_boxes) {
    all = {std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
  }
  const auto need_w = static_cast<std::uint32_t>(all.x1 - all.x0), need_h = static_cast<std::uint32_t>(all.y1 - all.y0);
  if (!box_target_ || box_target_->width < need_w || box_target_->height < need_h) {
    const std::uint32_t tw = std::max(need_w, box_target_ ? box_target_->width : 0u);
    const std::uint32_t th = std::max(need_h, box_target_ ? box_target_->height : 0u);
    box_target_.reset();
    box_target_ = make_target(ctx, tw, th);
  }
  const auto& t = *box_target_;
  const std::array<float, 2> origin{static_cast<float>(all.x0), static_cast<float>(all.y0)};
  for (const auto& b : shown_boxes) {
    draw_box_on_processor(plan, layers, b, box_rgba_, fade_rgba_);
    const auto bw = static_cast<std::uint32_t>(b.x1 - b.x0), bh = static_cast<std::uint32_t>(b.y1 - b.y0);
    ctx.queue.write_texture_part(t.texture, static_cast<std::uint32_t>(b.x0 - all.x0),
                                 static_cast<std::uint32_t>(b.y0 - all.y0), bw, bh, box_rgba_, bw * 4);
  }
  auto encoder = ctx.device.create_command_encoder("box_encoder");
  {
    auto pass = encoder.begin_render_pass({"box_pass", t.view, std::nullopt});
    for (std::size_t i = first_on_gpu; i < layers.size(); ++i) {
      if (!layer_box[i].empty()) {
        draw_layer(pass, ctx, t.width, t.height, layers[i], layers[i].placement.opacity, origin);
      }
    }
  }
  auto offset_of = [&](const PixelBox& b) {
    return std::uint64_t(b.y0 - all.y0) * t.padded_row_bytes + std::uint64_t(b.x0 - all.x0) * 4;
  };
  for (const auto& b : shown_boxes) {
    encoder.copy_texture_to_buffer(t.texture, t.readback, offset_of(b), t.padded_row_bytes,
                                   static_cast<std::uint32_t>(b.x1 - b.x0), static_cast<std::uint32_t>(b.y1 - b.y0),
                                   static_cast<std::uint32_t>(b.x0 - all.x0), static_cast<std::uint32_t>(b.y0 - all.y0));
  }
  ctx.queue.submit({encoder.finish()});
  if (!wait_for_map(ctx, t.readback)) return Result<void>{vantrel_common::Err{CompositorError::buffer_map()}};
  const auto bytes = t.readback.mapped_range();
  for (const auto& b : shown_boxes) convert_box(plan, b, bytes.subspan(offset_of(b)), t.padded_row_bytes, out);
  t.readback.unmap();
  return Result<void>{};
}

Result<YuvFrame> Compositor::render_yuv(const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                                        const std::vector<Layer>& layers) {
  YuvFrame frame;
  if (auto r = render_yuv(ctx, canvas, layers, frame); !r) return vantrel_common::Err{r.error()};
  return frame;
}

Result<void> Compositor::render_yuv(const gpu::GpuContext& ctx, const CanvasSpec& canvas,
                                    const std::vector<Layer>& layers, YuvFrame& out) {
  if (auto r = validate_layers(canvas.width, canvas.height, layers); !r) return vantrel_common::Err{r.error()};
  const std::uint64_t samples = std::uint64_t(canvas.width) * canvas.height;
  // One 32-bit word per luma sample must fit one storage binding.
  if (samples * 4 > ctx.device.limits().max_storage_buffer_binding_size) {
    return vantrel_common::Err{CompositorError::invalid_canvas(canvas.width, canvas.height)};
  }
  gpu::CurrentScope scope(ctx.device);
  if (auto over = render_yuv_over_picture(ctx, canvas, layers, out)) return std::move(*over);
  ensure_target(ctx, canvas.width, canvas.height);
  const std::uint32_t w = canvas.width, h = canvas.height, cw = w / 2, ch = h / 2;
  if (yuv_conversion_ == YuvConversion::Processor) {
    if (auto r = draw_and_read_back(ctx, canvas, layers); !r) return vantrel_common::Err{r.error()};
    const auto& t = *target_;
    yuv::rgba_to_yuv420p(t.readback.mapped_range(), t.padded_row_bytes, w, h, default_color_matrix(w, h), out);
    t.readback.unmap();
    return {};
  }
  if (!yuv_buffers_ || yuv_buffers_->width != w || yuv_buffers_->height != h) {
    const std::uint64_t chroma = std::max<std::uint64_t>(std::uint64_t(cw) * ch, 1);
    const auto usage = BufferUsage::Storage | BufferUsage::CopySrc;
    const auto read = BufferUsage::MapRead | BufferUsage::CopyDst;
    yuv_buffers_.reset();
    YuvBuffers b;
    b.width = w;
    b.height = h;
    b.y_out = ctx.device.create_buffer({"y_out", samples * 4, usage});
    b.u_out = ctx.device.create_buffer({"u_out", chroma * 4, usage});
    b.v_out = ctx.device.create_buffer({"v_out", chroma * 4, usage});
    b.y_read = ctx.device.create_buffer({"storage_readback", samples * 4, read});
    b.uv_read = ctx.device.create_buffer({"storage_readback", chroma * 4, read});
    yuv_buffers_ = std::move(b);
  }
  const auto& bufs = *yuv_buffers_;
  const auto& y_out = bufs.y_out;
  const auto& u_out = bufs.u_out;
  const auto& v_out = bufs.v_out;
  auto encoder = ctx.device.create_command_encoder("composite_yuv_encoder");
  if (auto r = encode_passes(encoder, ctx, canvas, layers); !r) return vantrel_common::Err{r.error()};

  const ColorMatrix matrix = default_color_matrix(w, h);
  const auto k = yuv::rgb_to_yuv_coefficients(matrix);
  std::array<std::uint32_t, 16> params{w, h, w, cw};
  const std::array<float, 12> coeffs{float(k.yr), float(k.yg), float(k.yb), 0.f, float(k.ur), float(k.ug),
                                     float(k.ub), 0.f, float(k.vr), float(k.vg), float(k.vb), 0.f};
  std::memcpy(params.data() + 4, coeffs.data(), sizeof coeffs);
  ctx.queue.write_buffer(rgba_to_yuv_params_, 0,
                         {reinterpret_cast<const std::uint8_t*>(params.data()), sizeof params});
  auto bg = ctx.device.create_bind_group(
      {"rgba_to_yuv_bind", rgba_to_yuv_bind_,
       {{0, target_->view}, {1, y_out}, {2, u_out}, {3, v_out}, {4, rgba_to_yuv_params_}}});
  {
    auto pass = encoder.begin_compute_pass("rgba_to_yuv_pass");
    pass.set_pipeline(rgba_to_yuv_pipeline_);
    pass.set_bind_group(0, bg);
    pass.dispatch_workgroups((w + 7) / 8, (h + 7) / 8, 1);
  }
  ctx.queue.submit({encoder.finish()});

  auto y = read_storage_plane(ctx, y_out, bufs.y_read, samples);
  if (!y) return vantrel_common::Err{y.error()};
  auto u = read_storage_plane(ctx, u_out, bufs.uv_read, std::size_t(cw) * ch);
  if (!u) return vantrel_common::Err{u.error()};
  auto v = read_storage_plane(ctx, v_out, bufs.uv_read, std::size_t(cw) * ch);
  if (!v) return vantrel_common::Err{v.error()};
  out.width = w;
  out.height = h;
  out.matrix = matrix;
  out.y = std::move(y).value();
  out.u = std::move(u).value();
  out.v = std::move(v).value();
  return {};
}

}  // namespace vantrel_compositor::compositor
