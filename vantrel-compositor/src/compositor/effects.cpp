// The layer effects: a fixed table of effect ids, their parameter names in slot
// order and one fragment body per pass, compiled into one pipeline per distinct
// body. Bodies read the previous pass through S() and the untouched placed
// layer through O(); scratch textures hold premultiplied colour.

#include <array>
#include <map>

#include "vantrel_compositor/compositor.hpp"

namespace vantrel_compositor::compositor {

namespace {

constexpr const char* kHeader = R"GLSL(
layout(binding = 0) uniform sampler2D src_tex;
layout(binding = 1) uniform sampler2D orig_tex;
layout(std140, binding = 3) uniform EffectParams {
  vec4 resolution;  // width, height, 1 / width, 1 / height
  vec4 p0;          // parameter slots 0-3
  vec4 p1;          // parameter slots 4-7
  vec4 pass_info;   // pass index, pass count, then the target's pixels per
                    // effect pixel across and down (below 1 on a preview
                    // drawn smaller than its canvas)
} fx;
#ifdef STAGE_vs
layout(location = 0) out vec2 uv;
void vs() {
  // One triangle covering the target; v = 0 is the top row.
  vec2 p = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0))[gl_VertexID % 3];
  gl_Position = vec4(p, 0.0, 1.0);
  uv = vec2((p.x + 1.0) * 0.5, (1.0 - p.y) * 0.5);
}
#endif
#ifdef STAGE_fs
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 out_color;
vec4 S(vec2 x) { return texture(src_tex, x); }
vec4 O(vec2 x) { return texture(orig_tex, x); }
#endif
)GLSL";

constexpr const char* kBlur = R"GLSL(
void fs() {
  float r = max(fx.p0.x, 0.0);
  vec2 dir = fx.pass_info.x > 0.5 ? vec2(0.0, fx.resolution.w) : vec2(fx.resolution.z, 0.0);
  const float w[5] = float[5](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);
  vec4 acc = w[0] * S(uv);
  for (int k = 1; k < 5; ++k) {
    vec2 o = float(k) * r * dir;
    acc += w[k] * (S(uv + o) + S(uv - o));
  }
  out_color = acc;
}
)GLSL";

constexpr const char* kVignette = R"GLSL(
void fs() {
  float a = clamp(fx.p0.x, 0.0, 1.0);
  float d = distance(uv, vec2(0.5, 0.5)) * 1.4142135624;
  float f = 1.0 - a * smoothstep(0.4, 1.0, d);
  vec4 c = S(uv);
  out_color = vec4(c.rgb * f, c.a);
}
)GLSL";

// On a target smaller than the canvas a canvas pixel is less than a pixel
// of the target: samples that far away would be blends of the centre and
// its neighbour, which sharpen more than the canvas's pixels do. There the
// neighbours are the target's own pixels and each axis's difference is
// scaled by the square of the ratio (a smooth picture's second difference
// grows with the square of the step), as the canvas sharpened and then made
// smaller shows it.
constexpr const char* kSharpen = R"GLSL(
void fs() {
  float a = max(fx.p0.x, 0.0);
  vec4 c = S(uv);
  vec2 k = fx.pass_info.zw;
  vec4 s;
  if (k.x >= 1.0 && k.y >= 1.0) {
    vec2 px = fx.resolution.zw;
    vec4 n = S(uv + vec2(0.0, px.y)) + S(uv - vec2(0.0, px.y)) + S(uv + vec2(px.x, 0.0)) + S(uv - vec2(px.x, 0.0));
    s = c * (1.0 + 4.0 * a) - n * a;
  } else {
    vec2 px = fx.resolution.zw / k;
    vec4 across = 2.0 * c - S(uv + vec2(px.x, 0.0)) - S(uv - vec2(px.x, 0.0));
    vec4 down = 2.0 * c - S(uv + vec2(0.0, px.y)) - S(uv - vec2(0.0, px.y));
    s = c + a * (across * k.x * k.x + down * k.y * k.y);
  }
  out_color = vec4(clamp(s.rgb, vec3(0.0), vec3(c.a)), c.a);
}
)GLSL";

constexpr const char* kPixelate = R"GLSL(
void fs() {
  float cell = max(fx.p0.x, 1.0);
  vec2 p = uv * fx.resolution.xy;
  out_color = S(((floor(p / cell) + 0.5) * cell) * fx.resolution.zw);
}
)GLSL";

constexpr const char* kGlitch = R"GLSL(
float hash1(float x) { return fract(sin(x * 12.9898) * 43758.5453); }
void fs() {
  float a = clamp(fx.p0.x, 0.0, 1.0);
  float s = fx.p0.y;
  float band = floor(uv.y * 24.0);
  float jump = step(0.7, hash1(band + s * 57.0)) * (hash1(band * 1.7 + s) - 0.5) * a * 0.2;
  vec2 q = vec2(uv.x + jump, uv.y);
  float o = a * 0.012;
  vec4 c = S(q);
  out_color = vec4(S(q + vec2(o, 0.0)).r, c.g, S(q - vec2(o, 0.0)).b, c.a);
}
)GLSL";

constexpr const char* kChromatic = R"GLSL(
void fs() {
  float a = clamp(fx.p0.x, 0.0, 1.0) * 0.02;
  vec2 d = uv - vec2(0.5, 0.5);
  vec4 c = S(uv);
  out_color = vec4(S(uv + d * a).r, c.g, S(uv - d * a).b, c.a);
}
)GLSL";

// Grain is one canvas pixel large: a canvas made smaller averages several
// grains into each of its pixels, which leaves the noise weaker by the
// square root of their number. A target smaller than the canvas draws one
// grain a pixel, that much weaker.
constexpr const char* kGrain = R"GLSL(
float hash2(vec2 x) { return fract(sin(dot(x, vec2(12.9898, 78.233))) * 43758.5453); }
void fs() {
  float a = clamp(fx.p0.x, 0.0, 1.0) * sqrt(min(fx.pass_info.z, 1.0) * min(fx.pass_info.w, 1.0));
  float s = fx.p0.y;
  vec4 c = S(uv);
  float n = (hash2(uv * fx.resolution.xy + vec2(s, 2.0 * s)) - 0.5) * a;
  out_color = vec4(clamp(c.rgb + n * c.a, vec3(0.0), vec3(c.a)), c.a);
}
)GLSL";

constexpr const char* kGlow = R"GLSL(
void fs() {
  float t = clamp(fx.p0.x, 0.0, 1.0);
  if (fx.pass_info.x < 0.5) {
    // Bright parts of the input, spread over a 5 x 5 neighbourhood.
    vec2 dir = 2.0 * fx.resolution.zw;
    float h = max(1.0 - t, 0.001);
    vec3 sum = vec3(0.0);
    for (int j = -2; j <= 2; ++j) {
      for (int i = -2; i <= 2; ++i) {
        vec3 x = S(uv + vec2(float(i), float(j)) * dir).rgb;
        float l = dot(x, vec3(0.299, 0.587, 0.114));
        sum += x * max(l - t, 0.0) / h;
      }
    }
    out_color = vec4(sum / 25.0, 1.0);
  } else {
    float k = max(fx.p0.y, 0.0);
    vec4 o = O(uv);
    out_color = vec4(o.rgb + S(uv).rgb * k, o.a);
  }
}
)GLSL";

constexpr const char* kZoomBlur = R"GLSL(
void fs() {
  float a = clamp(fx.p0.x, 0.0, 1.0);
  vec2 d = uv - vec2(0.5, 0.5);
  vec4 acc = vec4(0.0);
  for (int i = 0; i < 16; ++i) {
    acc += S(vec2(0.5, 0.5) + d * (1.0 + (float(i) / 15.0 - 0.5) * a * 0.5));
  }
  out_color = acc / 16.0;
}
)GLSL";

constexpr const char* kMirror = R"GLSL(
void fs() {
  int m = int(fx.p0.x + 0.5);
  vec2 q = uv;
  if (m == 0) {
    if (q.x > 0.5) q.x = 1.0 - q.x;
  } else if (m == 1) {
    if (q.x < 0.5) q.x = 1.0 - q.x;
  } else if (m == 2) {
    if (q.y > 0.5) q.y = 1.0 - q.y;
  } else {
    if (q.y < 0.5) q.y = 1.0 - q.y;
  }
  out_color = S(q);
}
)GLSL";

// The picture averaged down along one axis onto a target smaller on that
// axis and as large on the other: each target pixel is the mean of the
// source texels its footprint covers, a texel cut by the footprint's edge
// counted by the part of it inside. Rows then columns give each pixel the
// mean of its whole area. resolution holds the source's size, p0.x the
// source texels per target pixel, p0.y the axis (0 along rows, 1 along
// columns).
constexpr const char* kAreaFilter = R"GLSL(
void fs() {
  bool along_x = fx.p0.y < 0.5;
  float size = along_x ? fx.resolution.x : fx.resolution.y;
  float scale = fx.p0.x;
  float at = (along_x ? uv.x : uv.y) * size;
  float lo = clamp(at - 0.5 * scale, 0.0, size);
  float hi = clamp(at + 0.5 * scale, 0.0, size);
  int first = int(floor(lo));
  int last = min(int(ceil(hi)) - 1, int(size) - 1);
  ivec2 here = ivec2(floor(uv * fx.resolution.xy));
  vec4 acc = vec4(0.0);
  float total = 0.0;
  for (int i = first; i <= last; ++i) {
    float w = max(min(hi, float(i + 1)) - max(lo, float(i)), 0.0);
    acc += w * texelFetch(src_tex, along_x ? ivec2(i, here.y) : ivec2(here.x, i), 0);
    total += w;
  }
  out_color = total > 0.0 ? acc / total : S(uv);
}
)GLSL";

struct EffectRow {
  const char* id;
  std::array<const char*, 2> params;  // slot order; null where unused
  std::array<const char*, 2> bodies;  // one per pass; null where unused
};

constexpr std::array<EffectRow, 10> kEffects{{
    {"gaussian_blur", {"radius", nullptr}, {kBlur, kBlur}},
    {"vignette", {"amount", nullptr}, {kVignette, nullptr}},
    {"sharpen", {"amount", nullptr}, {kSharpen, nullptr}},
    {"pixelate", {"size", nullptr}, {kPixelate, nullptr}},
    {"glitch", {"amount", "seed"}, {kGlitch, nullptr}},
    {"chromatic_aberration", {"amount", nullptr}, {kChromatic, nullptr}},
    {"grain", {"amount", "seed"}, {kGrain, nullptr}},
    {"glow", {"threshold", "intensity"}, {kGlow, kGlow}},
    {"zoom_blur", {"amount", nullptr}, {kZoomBlur, nullptr}},
    {"mirror", {"mode", nullptr}, {kMirror, nullptr}},
}};

}  // namespace

const std::string& effect_header() {
  static const std::string header = kHeader;
  return header;
}

// Joins the preamble and a body; the body only exists in the fragment stage.
std::string effect_shader_source(const std::string& header, const char* body) {
  return header + "\n#ifdef STAGE_fs\n" + body + "\n#endif\n";
}

std::optional<std::size_t> lookup_effect_param(std::string_view effect_id, std::string_view param) {
  for (const auto& row : kEffects) {
    if (effect_id != row.id) continue;
    for (std::size_t i = 0; i < row.params.size(); ++i) {
      if (row.params[i] && param == row.params[i]) return i;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

namespace effects {

EffectRegistry build_registry(const gpu::Device& device, const gpu::PipelineLayout& layout,
                              gpu::TextureFormat format, const std::string& header) {
  EffectRegistry reg;
  std::map<const char*, std::size_t> compiled;
  for (const auto& row : kEffects) {
    std::vector<std::size_t> indices;
    for (const char* body : row.bodies) {
      if (!body) continue;
      auto it = compiled.find(body);
      if (it == compiled.end()) {
        auto module = device.create_shader_module("effect_pass", effect_shader_source(header, body));
        gpu::RenderPipelineDescriptor desc;
        desc.label = "effect_pipeline";
        desc.layout = layout;
        desc.module = module;
        desc.target_format = format;
        reg.pipelines.push_back(device.create_render_pipeline(desc));
        it = compiled.emplace(body, reg.pipelines.size() - 1).first;
      }
      indices.push_back(it->second);
    }
    reg.passes.emplace(row.id, std::move(indices));
  }
  return reg;
}

gpu::RenderPipeline build_area_filter(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                      gpu::TextureFormat format, const std::string& header) {
  gpu::RenderPipelineDescriptor desc;
  desc.label = "area_filter_pipeline";
  desc.layout = layout;
  desc.module = device.create_shader_module("area_filter", effect_shader_source(header, kAreaFilter));
  desc.target_format = format;
  return device.create_render_pipeline(desc);
}

}  // namespace effects
}  // namespace vantrel_compositor::compositor
