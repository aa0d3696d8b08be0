// Transitions: one fragment body per id over the effect preamble. T(uv) is the
// `to` side, F(uv) the `from` side, both premultiplied and each at its layer's
// opacity (fx.p1.y and fx.p1.x): the sides come drawn at full opacity, as a
// layer's effects leave it, and take their opacity here, as such a layer does
// when it is laid on the canvas. p = fx.p0.x.

#include <array>
#include <string>

#include "vantrel_compositor/compositor.hpp"

namespace vantrel_compositor::compositor {

std::string effect_shader_source(const std::string& header, const char* body);

namespace {

constexpr const char* kSides = R"GLSL(
vec4 F(vec2 x) { return O(x) * fx.p1.x; }
vec4 T(vec2 x) { return S(x) * fx.p1.y; }
)GLSL";

struct TransitionRow {
  const char* id;
  const char* body;
};

constexpr std::array<TransitionRow, 8> kTransitions{{
    {"crossfade", R"GLSL(
void fs() { float p = fx.p0.x; out_color = F(uv) * (1.0 - p) + T(uv) * p; }
)GLSL"},
    {"dip_to_black", R"GLSL(
void fs() {
  float p = fx.p0.x;
  out_color = p < 0.5 ? F(uv) * (1.0 - 2.0 * p) : T(uv) * (2.0 * p - 1.0);
}
)GLSL"},
    {"dip_to_white", R"GLSL(
void fs() {
  float p = fx.p0.x;
  out_color = p < 0.5 ? mix(F(uv), vec4(1.0), 2.0 * p) : mix(vec4(1.0), T(uv), 2.0 * p - 1.0);
}
)GLSL"},
    {"wipe_left", R"GLSL(
void fs() { out_color = uv.x >= 1.0 - fx.p0.x ? T(uv) : F(uv); }
)GLSL"},
    {"wipe_right", R"GLSL(
void fs() { out_color = uv.x <= fx.p0.x ? T(uv) : F(uv); }
)GLSL"},
    {"wipe_up", R"GLSL(
void fs() { out_color = uv.y >= 1.0 - fx.p0.x ? T(uv) : F(uv); }
)GLSL"},
    {"wipe_down", R"GLSL(
void fs() { out_color = uv.y <= fx.p0.x ? T(uv) : F(uv); }
)GLSL"},
    {"slide", R"GLSL(
void fs() {
  float p = fx.p0.x;
  out_color = uv.x < 1.0 - p ? F(vec2(uv.x + p, uv.y)) : T(vec2(uv.x - (1.0 - p), uv.y));
}
)GLSL"},
}};

}  // namespace

TransitionRegistry build_transition_registry(const gpu::Device& device, const gpu::PipelineLayout& layout,
                                             gpu::TextureFormat format, const std::string& header) {
  TransitionRegistry reg;
  for (const auto& row : kTransitions) {
    const std::string body = std::string(kSides) + row.body;
    auto module = device.create_shader_module("transition_pass", effect_shader_source(header, body.c_str()));
    gpu::RenderPipelineDescriptor desc;
    desc.label = "transition_pipeline";
    desc.layout = layout;
    desc.module = module;
    desc.target_format = format;
    // The blend is laid straight on the canvas, premultiplied, as a layer's
    // finished picture is: no texture in between to fill and read again.
    desc.blend = gpu::BlendState{{gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha},
                                 {gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha}};
    reg.pipelines.push_back(device.create_render_pipeline(desc));
    reg.index.emplace(row.id, reg.pipelines.size() - 1);
  }
  return reg;
}

}  // namespace vantrel_compositor::compositor
