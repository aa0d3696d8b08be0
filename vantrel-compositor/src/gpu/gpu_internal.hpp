/*
 * Defines the state behind the GPU layer's handles: one record for the device and one for each
 * kind of object made from it. Records that hold a GL name in a field also hold a shared_ptr to
 * DeviceState and declare a destructor, so the EGL context's record is still there when that
 * destructor runs. Layouts, bind groups and shader modules are plain data with no link to the
 * device. Recorded work is a list of closures that take the DeviceState as their argument.
 */
#pragma once
// Back-end state behind the GPU layer's handles (OpenGL over EGL).

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vantrel_compositor/gpu.hpp"

namespace vantrel_compositor::gpu::detail {

// While an entry sits in DeviceState::pending_maps, the device owns the buffer and the buffer owns
// the device, so neither is destroyed until the entry is removed.
struct PendingMap {
  std::shared_ptr<BufferImpl> buffer;
  std::function<void(bool)> callback;
};

struct DeviceState {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint vao = 0;
  Limits limits;
  std::string label;
  std::vector<PendingMap> pending_maps;

  void make_current();
  ~DeviceState();
};

struct BufferImpl {
  std::shared_ptr<DeviceState> state;
  std::string label;
  GLuint id = 0;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  void* mapped = nullptr;
  ~BufferImpl();
};

struct TextureImpl {
  std::shared_ptr<DeviceState> state;
  std::string label;
  GLuint id = 0;
  GLuint fbo = 0;
  std::uint32_t width = 0, height = 0;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::uint32_t usage = 0;
  GLuint framebuffer();
  ~TextureImpl();
};

struct SamplerImpl {
  std::shared_ptr<DeviceState> state;
  GLuint id = 0;
  ~SamplerImpl();
};

struct ShaderModuleImpl {
  std::string label;
  std::string source;
};

struct BindGroupLayoutImpl {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
  // Linear search in which the first match wins if a binding number is repeated. Null means the
  // layout has no such binding. The pointer aims into entries, so changing that vector can
  // invalidate it.
  const BindGroupLayoutEntry* find(std::uint32_t binding) const {
    for (const auto& e : entries)
      if (e.binding == binding) return &e;
    return nullptr;
  }
};

struct PipelineLayoutImpl {
  std::string label;
  std::vector<BindGroupLayout> groups;
};

struct RenderPipelineImpl {
  std::shared_ptr<DeviceState> state;
  std::string label;
  GLuint program = 0;
  std::optional<BlendState> blend;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  ~RenderPipelineImpl();
};

struct ComputePipelineImpl {
  std::shared_ptr<DeviceState> state;
  std::string label;
  GLuint program = 0;
  ~ComputePipelineImpl();
};

struct BindGroupImpl {
  std::string label;
  std::shared_ptr<BindGroupLayoutImpl> layout;
  std::vector<BindGroupEntry> entries;
};

struct Recording {
  std::shared_ptr<DeviceState> state;
  std::string label;
  std::vector<std::function<void(DeviceState&)>> commands;
  std::vector<std::string> pass_labels;
};

}  // namespace vantrel_compositor::gpu::detail
