#pragma once
// The GPU device the compositor draws with, and the small GPU layer it is built
// on. The layer offers opaque handles made from descriptors (buffers, textures,
// samplers, shader modules, layouts, pipelines, bind groups), command encoders
// whose passes are recorded and run on submit, queue writes and mapped
// read-back. The compositor uses nothing of the platform beyond this header, so
// another back end can take the place of the OpenGL one in src/gpu.
//
// Shader modules are GLSL 4.50 text. A pipeline compiles its module once per
// stage with the entry point's name defined as `main` and STAGE_<entry> defined,
// so one module can hold the vertex and fragment code of a pipeline. Bindings of
// a bind group map to the API's binding points of their kind with the same
// number: a texture at binding N is `layout(binding = N) uniform sampler2D`, a
// uniform buffer `layout(std140, binding = N) uniform`, a storage buffer
// `layout(std430, binding = N) buffer`; a sampler in a group applies to every
// texture of that group.
//
// All objects of one device are used only on the thread that owns the device.
// Misuse that a validating API would reject (a texture side beyond the limits, a
// binding larger than allowed) throws gpu::ValidationError.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "vantrel_compositor/compositor/request.hpp"

namespace vantrel_compositor::gpu {

struct ValidationError : std::logic_error {
  using std::logic_error::logic_error;
};

struct Limits {
  std::uint32_t max_texture_dimension_1d = 8192;
  std::uint32_t max_texture_dimension_2d = 8192;
  std::uint32_t max_texture_dimension_3d = 2048;
  std::uint32_t max_bind_groups = 4;
  std::uint64_t max_uniform_buffer_binding_size = 65536;
  std::uint64_t max_storage_buffer_binding_size = 134217728;
  std::uint64_t max_buffer_size = 268435456;
  std::uint32_t max_compute_invocations_per_workgroup = 256;
  std::uint32_t max_compute_workgroup_size_x = 256;
  std::uint32_t max_compute_workgroup_size_y = 256;
  std::uint32_t max_compute_workgroup_size_z = 64;
  std::uint32_t max_compute_workgroups_per_dimension = 65535;
};

namespace BufferUsage {
inline constexpr std::uint32_t MapRead = 1, CopySrc = 2, CopyDst = 4, Uniform = 8, Storage = 16;
}
namespace TextureUsage {
inline constexpr std::uint32_t CopySrc = 1, CopyDst = 2, TextureBinding = 4, RenderAttachment = 8;
}
namespace ShaderStage {
inline constexpr std::uint32_t Vertex = 1, Fragment = 2, Compute = 4;
}

enum class TextureFormat : std::uint8_t { Rgba8Unorm, R8Unorm, Rg8Unorm };
std::uint32_t bytes_per_texel(TextureFormat format);

struct Device;
namespace detail {
struct DeviceState;
struct BufferImpl;
struct TextureImpl;
struct SamplerImpl;
struct ShaderModuleImpl;
struct BindGroupLayoutImpl;
struct PipelineLayoutImpl;
struct RenderPipelineImpl;
struct ComputePipelineImpl;
struct BindGroupImpl;
struct Recording;
}  // namespace detail

// Handles are cheap to copy; the object lives while any handle or recorded
// command refers to it.
class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(std::shared_ptr<detail::BufferImpl> impl) : impl_(std::move(impl)) {}
  std::uint64_t size() const;
  const std::string& label() const;
  bool valid() const { return impl_ != nullptr; }
  // Asks for the whole buffer to be mapped for reading; the callback receives
  // whether it worked and runs inside Device::poll_wait.
  void map_read_async(std::function<void(bool ok)> callback) const;
  std::span<const std::uint8_t> mapped_range() const;
  void unmap() const;

  std::shared_ptr<detail::BufferImpl> impl_;
};

class TextureView {
 public:
  std::uint32_t width() const;
  std::uint32_t height() const;
  std::shared_ptr<detail::TextureImpl> impl_;
};

class Texture {
 public:
  Texture() = default;
  explicit Texture(std::shared_ptr<detail::TextureImpl> impl) : impl_(std::move(impl)) {}
  TextureView create_view() const { return TextureView{impl_}; }
  std::uint32_t width() const;
  std::uint32_t height() const;
  TextureFormat format() const;
  const std::string& label() const;
  bool valid() const { return impl_ != nullptr; }
  std::shared_ptr<detail::TextureImpl> impl_;
};

struct Sampler { std::shared_ptr<detail::SamplerImpl> impl_; };
struct ShaderModule { std::shared_ptr<detail::ShaderModuleImpl> impl_; };
struct BindGroupLayout { std::shared_ptr<detail::BindGroupLayoutImpl> impl_; };
struct PipelineLayout { std::shared_ptr<detail::PipelineLayoutImpl> impl_; };
struct RenderPipeline { std::shared_ptr<detail::RenderPipelineImpl> impl_; };
struct ComputePipeline { std::shared_ptr<detail::ComputePipelineImpl> impl_; };
struct BindGroup { std::shared_ptr<detail::BindGroupImpl> impl_; };

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
};

struct TextureDescriptor {
  std::string label;
  std::uint32_t width = 1, height = 1;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::uint32_t usage = 0;
};

enum class AddressMode : std::uint8_t { ClampToEdge, Repeat };
enum class FilterMode : std::uint8_t { Nearest, Linear };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Linear;
  FilterMode min_filter = FilterMode::Linear;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.f, lod_max_clamp = 32.f;
};

enum class BindingType : std::uint8_t { UniformBuffer, StorageBuffer, Texture, Sampler };

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  std::uint32_t visibility = 0;
  BindingType type = BindingType::UniformBuffer;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

struct PipelineLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayout> bind_group_layouts;
};

enum class BlendFactor : std::uint8_t { Zero, One, SrcAlpha, OneMinusSrcAlpha };
struct BlendComponent {
  BlendFactor src = BlendFactor::One;
  BlendFactor dst = BlendFactor::Zero;
};
struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};

struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ShaderModule module;
  std::string vertex_entry = "vs";
  std::string fragment_entry = "fs";
  TextureFormat target_format = TextureFormat::Rgba8Unorm;
  std::optional<BlendState> blend;  // none: the output replaces the target
};

struct ComputePipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  ShaderModule module;
  std::string entry = "cs";
};

struct BindGroupEntry {
  std::uint32_t binding = 0;
  std::variant<Buffer, TextureView, Sampler> resource;
};
struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

struct Color {
  double r = 0, g = 0, b = 0, a = 0;
};

struct RenderPassDescriptor {
  std::string label;
  TextureView target;
  std::optional<Color> clear;  // none: keep what the target holds
};

class CommandBuffer {
 public:
  std::shared_ptr<detail::Recording> recording_;
};

class RenderPass {
 public:
  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0,
            std::uint32_t first_instance = 0);
  void end();
  ~RenderPass();
  RenderPass(RenderPass&&) noexcept;
  RenderPass(const RenderPass&) = delete;
  RenderPass& operator=(const RenderPass&) = delete;

 private:
  friend class CommandEncoder;
  explicit RenderPass(std::shared_ptr<detail::Recording> rec) : rec_(std::move(rec)) {}
  std::shared_ptr<detail::Recording> rec_;
  bool ended_ = false;
};

class ComputePass {
 public:
  void set_pipeline(const ComputePipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group);
  void dispatch_workgroups(std::uint32_t x, std::uint32_t y = 1, std::uint32_t z = 1);
  void end();
  ~ComputePass();
  ComputePass(ComputePass&&) noexcept;
  ComputePass(const ComputePass&) = delete;
  ComputePass& operator=(const ComputePass&) = delete;

 private:
  friend class CommandEncoder;
  explicit ComputePass(std::shared_ptr<detail::Recording> rec) : rec_(std::move(rec)) {}
  std::shared_ptr<detail::Recording> rec_;
  bool ended_ = false;
};

class CommandEncoder {
 public:
  RenderPass begin_render_pass(const RenderPassDescriptor& desc);
  ComputePass begin_compute_pass(const std::string& label);
  // Copies width × height texels of mip 0, from texel (x, y) on, into the
  // buffer, rows bytes_per_row apart (a multiple of 256, as copies require).
  void copy_texture_to_buffer(const Texture& src, const Buffer& dst, std::uint64_t offset,
                              std::uint32_t bytes_per_row, std::uint32_t width, std::uint32_t height,
                              std::uint32_t x = 0, std::uint32_t y = 0);
  void copy_buffer_to_buffer(const Buffer& src, std::uint64_t src_offset, const Buffer& dst,
                             std::uint64_t dst_offset, std::uint64_t size);
  CommandBuffer finish();
  const std::string& label() const;
  // Labels of the passes recorded so far, in order (for diagnostics and tests).
  std::vector<std::string> pass_labels() const;

  std::shared_ptr<detail::Recording> rec_;
};

class Queue {
 public:
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) const;
  // Writes mip 0 of the texture from bytes whose rows are bytes_per_row apart.
  void write_texture(const Texture& texture, std::span<const std::uint8_t> data, std::uint32_t bytes_per_row,
                     std::uint32_t rows) const;
  // Writes width × rows texels of mip 0 from texel (x, y) on.
  void write_texture_part(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                          std::uint32_t rows, std::span<const std::uint8_t> data, std::uint32_t bytes_per_row) const;
  void submit(std::vector<CommandBuffer> buffers) const;
  std::shared_ptr<detail::DeviceState> state_;
};

struct DeviceDescriptor {
  std::string label;
  Limits required_limits;
};

class Device {
 public:
  Buffer create_buffer(const BufferDescriptor& desc) const;
  Buffer create_buffer_init(const std::string& label, std::span<const std::uint8_t> contents,
                            std::uint32_t usage) const;
  Texture create_texture(const TextureDescriptor& desc) const;
  Sampler create_sampler(const SamplerDescriptor& desc) const;
  ShaderModule create_shader_module(const std::string& label, std::string source) const;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& desc) const;
  PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& desc) const;
  // A pipeline whose shaders fail to compile or link throws ValidationError with
  // the compiler's log.
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& desc) const;
  ComputePipeline create_compute_pipeline(const ComputePipelineDescriptor& desc) const;
  BindGroup create_bind_group(const BindGroupDescriptor& desc) const;
  CommandEncoder create_command_encoder(const std::string& label) const;
  // Waits until all submitted work is done, then runs pending map callbacks.
  void poll_wait() const;
  const Limits& limits() const;
  const std::string& label() const;

  std::shared_ptr<detail::DeviceState> state_;
};

// Binds the device's context to the calling thread for the scope's length and
// unbinds it at the end when it was not bound before, so that a device can be
// handed to another thread between frames. Operations inside the scope do not
// rebind it.
class CurrentScope {
 public:
  explicit CurrentScope(const Device& device);
  ~CurrentScope();
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

 private:
  std::shared_ptr<detail::DeviceState> state_;
  bool release_ = false;
};

struct AdapterInfo {
  std::string name;
  std::string driver;
};

class Adapter {
 public:
  const AdapterInfo& info() const { return info_; }
  // Creates the logical device and its queue; the error text on failure.
  vantrel_common::Result<std::pair<Device, Queue>, std::string> request_device(const DeviceDescriptor& desc) const;

  AdapterInfo info_;
  std::shared_ptr<void> display_;  // back-end display connection
};

enum class PowerPreference : std::uint8_t { LowPower, HighPerformance };
struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::HighPerformance;
  bool force_fallback_adapter = false;
};

class Instance {
 public:
  static Instance create();
  std::optional<Adapter> request_adapter(const RequestAdapterOptions& options) const;
};

// One GPU device for off-screen rendering. Used on one thread at a time; it may
// be handed to another thread between frames.
class GpuContext {
 public:
  // Creates the context, blocking until it is ready.
  static compositor::Result<GpuContext> create();
  // The asynchronous creation that create() drives to completion.
  static std::future<compositor::Result<GpuContext>> create_async();

  Instance instance;
  Adapter adapter;
  Device device;
  Queue queue;
};

}  // namespace vantrel_compositor::gpu

namespace vantrel_compositor {
using gpu::GpuContext;
}
