// The GPU layer over OpenGL 4.5 core, on a headless EGL display (Mesa's
// surfaceless platform, or the first EGL device). Commands are recorded as
// closures and run in order on submit; GL itself runs them in submission order,
// which gives the same ordering guarantees the compositor relies on.
//
// The context uses an upper-left clip origin so that clip y = +1 is row 0 of a
// texture: uploaded images, rendered targets and read-back rows all run top
// first without flipping.

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "gpu_internal.hpp"
#include "vantrel_common/log.hpp"

namespace vantrel_compositor::gpu {
namespace detail {

// Cheap when the context is already current on this thread. EGL lets a context be current on one
// thread at a time, so a failed switch is reported as an exception before any GL call can land in
// the wrong context.
void DeviceState::make_current() {
  if (eglGetCurrentContext() != context) {
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
      throw ValidationError("the GPU context is current on another thread");
    }
  }
}

DeviceState::~DeviceState() {
  if (context == EGL_NO_CONTEXT) return;
  // The vertex array belongs to the context and can be deleted only while that context is current.
  // If it cannot be made current, the deletion is skipped and the context is still destroyed
  // below.
  if (eglGetCurrentContext() == context || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    if (vao) glDeleteVertexArrays(1, &vao);
  }
  // EGL puts off destroying a context that is still current, so it is released from this thread
  // first.
  if (eglGetCurrentContext() == context) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
}

namespace {
// Runs a deletion with the owning context current, leaving the thread as it
// was; a context that is current elsewhere leaks the object rather than touch
// another thread's context.
template <class F>
void with_context(const std::shared_ptr<DeviceState>& state, F&& f) {
  if (!state) return;
  // Destructors can run on a thread that has another context, or none, so the earlier one is
  // remembered and put back after the deletion.
  EGLContext previous = eglGetCurrentContext();
  if (previous != state->context) {
    if (!eglMakeCurrent(state->display, EGL_NO_SURFACE, EGL_NO_SURFACE, state->context)) return;
    f();
    eglMakeCurrent(state->display, EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
    return;
  }
  f();
}
}  // namespace

// The state member is destroyed only after this body has run, so the context still exists while
// the buffer is deleted. The other destructors below depend on the same order.
BufferImpl::~BufferImpl() {
  with_context(state, [&] {
    if (mapped) glUnmapNamedBuffer(id);
    glDeleteBuffers(1, &id);
  });
}
TextureImpl::~TextureImpl() {
  with_context(state, [&] {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &id);
  });
}
SamplerImpl::~SamplerImpl() {
  with_context(state, [&] { glDeleteSamplers(1, &id); });
}
RenderPipelineImpl::~RenderPipelineImpl() {
  with_context(state, [&] { glDeleteProgram(program); });
}
ComputePipelineImpl::~ComputePipelineImpl() {
  with_context(state, [&] { glDeleteProgram(program); });
}

// Creates the framebuffer on first use and keeps it for the life of the texture, so textures that
// are only sampled never get one. The context must be current, which is why the recorded commands
// call this while they run on submit and not while they are recorded.
GLuint TextureImpl::framebuffer() {
  if (!fbo) {
    glCreateFramebuffers(1, &fbo);
    glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, id, 0);
    glNamedFramebufferDrawBuffer(fbo, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferReadBuffer(fbo, GL_COLOR_ATTACHMENT0);
  }
  return fbo;
}

}  // namespace detail

using namespace detail;

namespace {

GLenum gl_internal_format(TextureFormat f) {
  switch (f) {
    case TextureFormat::R8Unorm: return GL_R8;
    case TextureFormat::Rg8Unorm: return GL_RG8;
    case TextureFormat::Rgba8Unorm: break;
  }
  return GL_RGBA8;
}
GLenum gl_format(TextureFormat f) {
  switch (f) {
    case TextureFormat::R8Unorm: return GL_RED;
    case TextureFormat::Rg8Unorm: return GL_RG;
    case TextureFormat::Rgba8Unorm: break;
  }
  return GL_RGBA;
}

GLenum gl_blend_factor(BlendFactor f) {
  switch (f) {
    case BlendFactor::Zero: return GL_ZERO;
    case BlendFactor::One: return GL_ONE;
    case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
  }
  return GL_ONE;
}

// Compiles one stage out of a source text that holds several. For entry "fs" the prefix defines
// STAGE_fs and renames fs to main, so the same module can serve the vertex and the fragment stage.
// The caller owns the returned shader; on failure it is deleted here and the compiler's log is
// thrown.
GLuint compile_stage(GLenum stage, const std::string& entry, const std::string& source, const std::string& label) {
  // The version directive has to come before everything else in GLSL. The closing line directive
  // restarts the numbering, so errors in the log point at lines of the caller's source and not of
  // the prefixed text.
  std::string text = "#version 450 core\n#define STAGE_" + entry + " 1\n#define " + entry + " main\n#line 1\n" + source;
  GLuint sh = glCreateShader(stage);
  const char* ptr = text.c_str();
  glShaderSource(sh, 1, &ptr, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
    // The reported length can be 0 when the driver has no log; one byte is kept so the buffer is
    // never empty.
    std::string log(static_cast<size_t>(std::max(len, 1)), '\0');
    glGetShaderInfoLog(sh, len, nullptr, log.data());
    glDeleteShader(sh);
    throw ValidationError("shader module \"" + label + "\", entry " + entry + ": " + log);
  }
  return sh;
}

// Takes ownership of the shaders: they are detached and deleted whether or not linking succeeds,
// because a linked program no longer needs them. Callers must not delete them again after this
// call.
GLuint link_program(std::initializer_list<GLuint> shaders, const std::string& label) {
  GLuint prog = glCreateProgram();
  for (GLuint s : shaders) glAttachShader(prog, s);
  glLinkProgram(prog);
  for (GLuint s : shaders) {
    glDetachShader(prog, s);
    glDeleteShader(s);
  }
  GLint ok = 0;
  glGetProgramiv(prog, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
    std::string log(static_cast<size_t>(std::max(len, 1)), '\0');
    glGetProgramInfoLog(prog, len, nullptr, log.data());
    glDeleteProgram(prog);
    throw ValidationError("pipeline \"" + label + "\": " + log);
  }
  return prog;
}

// Binds every resource of a group to the binding point of its kind.
void apply_bind_group(const BindGroupImpl& group) {
  std::vector<GLuint> units;
  GLuint sampler = 0;
  for (const auto& e : group.entries) {
    if (const auto* b = std::get_if<Buffer>(&e.resource)) {
      // The lookup is not checked for null because create_bind_group has already refused entries
      // whose binding is missing from the layout.
      const auto* le = group.layout->find(e.binding);
      GLenum target = le->type == BindingType::StorageBuffer ? GL_SHADER_STORAGE_BUFFER : GL_UNIFORM_BUFFER;
      // The whole buffer is bound from offset 0, so there are no partial or dynamic ranges. The
      // binding number serves directly as the GL binding point and, for textures, as the texture
      // unit.
      glBindBufferRange(target, e.binding, b->impl_->id, 0, static_cast<GLsizeiptr>(b->impl_->size));
    } else if (const auto* v = std::get_if<TextureView>(&e.resource)) {
      glBindTextureUnit(e.binding, v->impl_->id);
      units.push_back(e.binding);
    } else if (const auto* s = std::get_if<Sampler>(&e.resource)) {
      sampler = s->impl_->id;
    }
  }
  // Samplers are applied after the loop because an entry for one may come after the textures it
  // serves. A single sampler covers every texture of the group; with none, binding 0 makes each
  // texture fall back on its own parameters.
  for (GLuint u : units) glBindSampler(u, sampler);
}

struct EglDisplayHolder {
  EGLDisplay display = EGL_NO_DISPLAY;
  std::string vendor;
};

// One display for the process: EGL displays are shared per platform, and
// terminating one would end every context made on it.
const EglDisplayHolder& process_display() {
  static EglDisplayHolder holder;
  static std::once_flag once;
  std::call_once(once, [] {
    // Asking with no display returns the client extensions, which tell which platforms can be
    // opened. The result is null where EGL does not support that query.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    std::string ext = client ? client : "";
    EGLDisplay d = EGL_NO_DISPLAY;
    if (ext.find("EGL_MESA_platform_surfaceless") != std::string::npos) {
      d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      if (d != EGL_NO_DISPLAY && !eglInitialize(d, nullptr, nullptr)) d = EGL_NO_DISPLAY;
    }
    // Devices are tried only when the surfaceless platform is absent or failed to initialize. Up
    // to eight are listed, and the first one that initializes wins.
    if (d == EGL_NO_DISPLAY && ext.find("EGL_EXT_platform_device") != std::string::npos) {
      EGLDeviceEXT devices[8];
      EGLint count = 0;
      if (eglQueryDevicesEXT(8, devices, &count)) {
        for (EGLint i = 0; i < count && d == EGL_NO_DISPLAY; ++i) {
          d = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
          if (d != EGL_NO_DISPLAY && !eglInitialize(d, nullptr, nullptr)) d = EGL_NO_DISPLAY;
        }
      }
    }
    // On failure the holder keeps EGL_NO_DISPLAY. The search runs once per process, so later calls
    // see the same failure without trying again.
    if (d == EGL_NO_DISPLAY) return;
    holder.display = d;
    const char* vendor = eglQueryString(d, EGL_VENDOR);
    holder.vendor = vendor ? vendor : "";
  });
  return holder;
}

}  // namespace

std::uint32_t bytes_per_texel(TextureFormat format) {
  switch (format) {
    case TextureFormat::R8Unorm: return 1;
    case TextureFormat::Rg8Unorm: return 2;
    case TextureFormat::Rgba8Unorm: break;
  }
  return 4;
}

// Makes the context current for a scope. Only the scope that did the switch sets release_, so an
// inner scope on the same device leaves the context current for the outer one.
CurrentScope::CurrentScope(const Device& device) : state_(device.state_) {
  if (eglGetCurrentContext() != state_->context) {
    state_->make_current();
    release_ = true;
  }
}

CurrentScope::~CurrentScope() {
  // Releasing the context lets another thread make it current afterwards.
  if (release_) eglMakeCurrent(state_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// --- handles -----------------------------------------------------------------

std::uint64_t Buffer::size() const { return impl_->size; }
const std::string& Buffer::label() const { return impl_->label; }

// Only queues the request; the mapping and the callback happen in poll_wait, on the thread that
// calls it. Without such a call the callback does not run.
void Buffer::map_read_async(std::function<void(bool)> callback) const {
  if (!(impl_->usage & BufferUsage::MapRead)) {
    throw ValidationError("buffer \"" + impl_->label + "\" is not mappable for reading");
  }
  impl_->state->pending_maps.push_back({impl_, std::move(callback)});
}

// The span points straight into the mapping, so it must not be used after unmap or after the
// buffer is gone.
std::span<const std::uint8_t> Buffer::mapped_range() const {
  if (!impl_->mapped) throw ValidationError("buffer \"" + impl_->label + "\" is not mapped");
  return {static_cast<const std::uint8_t*>(impl_->mapped), impl_->size};
}

void Buffer::unmap() const {
  if (!impl_->mapped) return;
  // Unmapping is a GL call and needs the context, while an unmapped buffer returns above without
  // touching it.
  impl_->state->make_current();
  glUnmapNamedBuffer(impl_->id);
  impl_->mapped = nullptr;
}

std::uint32_t TextureView::width() const { return impl_->width; }
std::uint32_t TextureView::height() const { return impl_->height; }
std::uint32_t Texture::width() const { return impl_->width; }
std::uint32_t Texture::height() const { return impl_->height; }
TextureFormat Texture::format() const { return impl_->format; }
const std::string& Texture::label() const { return impl_->label; }

// --- passes and encoder --------------------------------------------------------

RenderPass::RenderPass(RenderPass&& o) noexcept : rec_(std::move(o.rec_)), ended_(o.ended_) { o.ended_ = true; }
RenderPass::~RenderPass() { end(); }

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
  // The closure holds its own reference to the pipeline, so the caller may drop its handle before
  // submit. Bind groups, textures and buffers are captured the same way by the commands below.
  auto p = pipeline.impl_;
  rec_->commands.push_back([p](DeviceState&) {
    glUseProgram(p->program);
    if (p->blend) {
      glEnable(GL_BLEND);
      glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
      glBlendFuncSeparate(gl_blend_factor(p->blend->color.src), gl_blend_factor(p->blend->color.dst),
                          gl_blend_factor(p->blend->alpha.src), gl_blend_factor(p->blend->alpha.dst));
    } else {
      // Blending is context state that outlives a pipeline, so a pipeline without it has to switch
      // it off or it would inherit the previous one's setting.
      glDisable(GL_BLEND);
    }
  });
}

void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group) {
  if (index != 0) throw ValidationError("only bind group 0 is supported");
  auto g = group.impl_;
  rec_->commands.push_back([g](DeviceState&) { apply_bind_group(*g); });
}

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                      std::uint32_t first_instance) {
  // No vertex attributes are set up anywhere, so the vertex shader has to derive its positions
  // itself, for example from the vertex index.
  rec_->commands.push_back([=](DeviceState&) {
    glDrawArraysInstancedBaseInstance(GL_TRIANGLES, static_cast<GLint>(first_vertex),
                                      static_cast<GLsizei>(vertex_count), static_cast<GLsizei>(instance_count),
                                      first_instance);
  });
}

// Ends at most once, so an explicit call followed by the destructor records a single unbind.
void RenderPass::end() {
  if (ended_ || !rec_) return;
  ended_ = true;
  rec_->commands.push_back([](DeviceState&) { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0); });
}

ComputePass::ComputePass(ComputePass&& o) noexcept : rec_(std::move(o.rec_)), ended_(o.ended_) { o.ended_ = true; }
ComputePass::~ComputePass() { end(); }

void ComputePass::set_pipeline(const ComputePipeline& pipeline) {
  auto p = pipeline.impl_;
  rec_->commands.push_back([p](DeviceState&) { glUseProgram(p->program); });
}

void ComputePass::set_bind_group(std::uint32_t index, const BindGroup& group) {
  if (index != 0) throw ValidationError("only bind group 0 is supported");
  auto g = group.impl_;
  rec_->commands.push_back([g](DeviceState&) { apply_bind_group(*g); });
}

void ComputePass::dispatch_workgroups(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  // The counts are checked while recording, so an oversized dispatch throws at the call that asked
  // for it and adds nothing to the recording.
  const auto& lim = rec_->state->limits;
  if (x > lim.max_compute_workgroups_per_dimension || y > lim.max_compute_workgroups_per_dimension ||
      z > lim.max_compute_workgroups_per_dimension) {
    throw ValidationError("dispatch exceeds the workgroup count limit");
  }
  rec_->commands.push_back([=](DeviceState&) {
    // Rendering into a texture that a compute pass then reads must land first;
    // some drivers (llvmpipe) keep render passes queued past a plain barrier.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    glFlush();
    glDispatchCompute(x, y, z);
    // Storage writes must be visible to the copies and passes that follow.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
  });
}

void ComputePass::end() { ended_ = true; }

// Starts a pass on the whole texture: the viewport covers its full size. With a clear colour the
// old contents are replaced; without one they stay and the pass draws over them. The target is
// checked now, but bound only on submit.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& desc) {
  auto target = desc.target.impl_;
  if (!target || !(target->usage & TextureUsage::RenderAttachment)) {
    throw ValidationError("render pass \"" + desc.label + "\" needs a render attachment");
  }
  rec_->pass_labels.push_back(desc.label);
  auto clear = desc.clear;
  rec_->commands.push_back([target, clear](DeviceState&) {
    GLuint fbo = target->framebuffer();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glViewport(0, 0, static_cast<GLsizei>(target->width), static_cast<GLsizei>(target->height));
    if (clear) {
      const GLfloat c[4] = {static_cast<GLfloat>(clear->r), static_cast<GLfloat>(clear->g),
                            static_cast<GLfloat>(clear->b), static_cast<GLfloat>(clear->a)};
      glClearNamedFramebufferfv(fbo, GL_COLOR, 0, c);
    }
  });
  return RenderPass(rec_);
}

ComputePass CommandEncoder::begin_compute_pass(const std::string& label) {
  rec_->pass_labels.push_back(label);
  return ComputePass(rec_);
}

// Records a read of a rectangle into a buffer, whose rows lie bytes_per_row apart from the given
// offset on. All checks happen while recording, so a bad copy throws here and not on submit.
void CommandEncoder::copy_texture_to_buffer(const Texture& src, const Buffer& dst, std::uint64_t offset,
                                            std::uint32_t bytes_per_row, std::uint32_t width,
                                            std::uint32_t height, std::uint32_t x, std::uint32_t y) {
  auto t = src.impl_;
  auto b = dst.impl_;
  const std::uint32_t bpp = bytes_per_texel(t->format);
  // A row 100 RGBA texels wide holds 400 bytes and therefore needs a pitch of 512, the next
  // multiple of 256. Whoever reads the buffer must step by that pitch and skip the 112 bytes of
  // padding.
  if (bytes_per_row % 256 != 0 || bytes_per_row < width * bpp) {
    throw ValidationError("texture copy row pitch must be a multiple of 256 covering the row");
  }
  if (!(t->usage & TextureUsage::CopySrc) || !(b->usage & BufferUsage::CopyDst)) {
    throw ValidationError("texture copy needs copy-source and copy-destination usage");
  }
  // Comparing the width with what remains right of x avoids a sum that could wrap. The last row
  // needs only its own bytes, not a full pitch.
  if (x > t->width || y > t->height || width > t->width - x || height > t->height - y ||
      offset + std::uint64_t(bytes_per_row) * (height - 1) + std::uint64_t(width) * bpp > b->size) {
    throw ValidationError("texture copy exceeds its source or destination");
  }
  rec_->commands.push_back([=](DeviceState&) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t->framebuffer());
    glBindBuffer(GL_PIXEL_PACK_BUFFER, b->id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL counts the row length in pixels, so a pitch of 512 bytes becomes 128 for RGBA and 256 for
    // a two-byte format.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / bpp));
    // With a pack buffer bound, GL takes the pointer argument as a byte offset into that buffer,
    // not as an address. The call therefore writes into the buffer and need not wait for the
    // pixels.
    glReadPixels(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width), static_cast<GLsizei>(height), gl_format(t->format),
                 GL_UNSIGNED_BYTE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(offset)));
    // Pack settings and bindings belong to the context, so they are reset to keep later reads from
    // using this pitch or this buffer.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  });
}

void CommandEncoder::copy_buffer_to_buffer(const Buffer& src, std::uint64_t src_offset, const Buffer& dst,
                                           std::uint64_t dst_offset, std::uint64_t size) {
  auto s = src.impl_;
  auto d = dst.impl_;
  if (src_offset + size > s->size || dst_offset + size > d->size) {
    throw ValidationError("buffer copy exceeds its source or destination");
  }
  rec_->commands.push_back([=](DeviceState&) {
    glCopyNamedBufferSubData(s->id, d->id, static_cast<GLintptr>(src_offset), static_cast<GLintptr>(dst_offset),
                             static_cast<GLsizeiptr>(size));
  });
}

// Hands the recording over and starts an empty one with the same state and label, so the encoder
// can be used again. A pass that is still open keeps pointing at the recording handed over, so
// passes should be ended before this call.
CommandBuffer CommandEncoder::finish() {
  CommandBuffer cb{rec_};
  rec_ = std::make_shared<Recording>(Recording{cb.recording_->state, cb.recording_->label, {}, {}});
  return cb;
}

const std::string& CommandEncoder::label() const { return rec_->label; }
std::vector<std::string> CommandEncoder::pass_labels() const { return rec_->pass_labels; }

// --- queue -------------------------------------------------------------------

void Queue::write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::uint8_t> data) const {
  // Writes at once instead of recording, so commands recorded earlier but not yet submitted see
  // the new bytes. Two writes to the same range before one submit leave only the second visible to
  // all of its draws.
  auto b = buffer.impl_;
  if (!(b->usage & BufferUsage::CopyDst) || offset + data.size() > b->size) {
    throw ValidationError("buffer write to \"" + b->label + "\" is not allowed or too large");
  }
  state_->make_current();
  glNamedBufferSubData(b->id, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(data.size()), data.data());
}

void Queue::write_texture(const Texture& texture, std::span<const std::uint8_t> data, std::uint32_t bytes_per_row,
                          std::uint32_t rows) const {
  write_texture_part(texture, 0, 0, texture.impl_->width, rows, data, bytes_per_row);
}

// Uploads a rectangle immediately, with the same ordering as write_buffer. The source rows may be
// padded, and the data may end right after the last row's texels.
void Queue::write_texture_part(const Texture& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                               std::uint32_t rows, std::span<const std::uint8_t> data,
                               std::uint32_t bytes_per_row) const {
  auto t = texture.impl_;
  const std::uint32_t bpp = bytes_per_texel(t->format);
  // Three rows of 100 RGBA texels at a pitch of 512 need 2 × 512 + 400 = 1424 bytes. The pitch
  // must also be a whole number of texels, because GL is given it in pixels and a remainder would
  // shear the image.
  if (!(t->usage & TextureUsage::CopyDst) || x > t->width || y > t->height || width > t->width - x ||
      rows > t->height - y || bytes_per_row < width * bpp || bytes_per_row % bpp != 0 ||
      (rows > 0 && data.size() < std::uint64_t(bytes_per_row) * (rows - 1) + std::uint64_t(width) * bpp)) {
    throw ValidationError("texture write to \"" + t->label + "\" is not allowed or too short");
  }
  state_->make_current();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(bytes_per_row / bpp));
  glTextureSubImage2D(t->id, 0, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width),
                      static_cast<GLsizei>(rows), gl_format(t->format), GL_UNSIGNED_BYTE, data.data());
  // Back to tightly packed rows, so the setting does not leak into a later upload.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Runs the recorded commands on the calling thread, buffer by buffer and in recorded order. The
// flush sends the work to the GPU without waiting for it; poll_wait is what waits.
void Queue::submit(std::vector<CommandBuffer> buffers) const {
  state_->make_current();
  // A core profile refuses to draw without a vertex array bound, even when no attributes are read,
  // so the device's one empty array serves all draws.
  glBindVertexArray(state_->vao);
  for (auto& cb : buffers) {
    for (auto& cmd : cb.recording_->commands) cmd(*state_);
    // Clearing drops the references the closures held to pipelines, textures and buffers. A
    // command buffer is thus good for one submit; its recording is empty afterwards.
    cb.recording_->commands.clear();
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glFlush();
}

// --- device ------------------------------------------------------------------

Buffer Device::create_buffer(const BufferDescriptor& desc) const {
  if (desc.size > state_->limits.max_buffer_size) {
    throw ValidationError("buffer \"" + desc.label + "\" exceeds the buffer size limit");
  }
  state_->make_current();
  auto impl = std::make_shared<BufferImpl>();
  impl->state = state_;
  impl->label = desc.label;
  impl->size = desc.size;
  impl->usage = desc.usage;
  glCreateBuffers(1, &impl->id);
  // The storage is immutable, and this flag is what permits write_buffer to update it later.
  // Mapping for reading needs its own flag, given only to buffers whose usage asks for it.
  GLbitfield flags = GL_DYNAMIC_STORAGE_BIT;
  if (desc.usage & BufferUsage::MapRead) flags |= GL_MAP_READ_BIT | GL_CLIENT_STORAGE_BIT;
  // GL rejects storage of zero bytes, so at least 4 are allocated, while impl->size keeps the
  // requested value for all range checks.
  glNamedBufferStorage(impl->id, static_cast<GLsizeiptr>(std::max<std::uint64_t>(desc.size, 4)), nullptr, flags);
  // Buffers start zeroed, as a caller reading an untouched buffer expects.
  const std::uint8_t zero = 0;
  glClearNamedBufferData(impl->id, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, &zero);
  return Buffer{impl};
}

// Allocates and fills the buffer in one step, so unlike create_buffer it needs no clearing and no
// copy-destination usage for its first contents.
Buffer Device::create_buffer_init(const std::string& label, std::span<const std::uint8_t> contents,
                                  std::uint32_t usage) const {
  if (contents.size() > state_->limits.max_buffer_size) {
    throw ValidationError("buffer \"" + label + "\" exceeds the buffer size limit");
  }
  state_->make_current();
  auto impl = std::make_shared<BufferImpl>();
  impl->state = state_;
  impl->label = label;
  impl->size = contents.size();
  impl->usage = usage;
  glCreateBuffers(1, &impl->id);
  GLbitfield flags = GL_DYNAMIC_STORAGE_BIT;
  if (usage & BufferUsage::MapRead) flags |= GL_MAP_READ_BIT | GL_CLIENT_STORAGE_BIT;
  glNamedBufferStorage(impl->id, static_cast<GLsizeiptr>(contents.size()), contents.data(), flags);
  return Buffer{impl};
}

Texture Device::create_texture(const TextureDescriptor& desc) const {
  const auto max = state_->limits.max_texture_dimension_2d;
  if (desc.width == 0 || desc.height == 0 || desc.width > max || desc.height > max) {
    throw ValidationError("texture \"" + desc.label + "\" of " + std::to_string(desc.width) + "x" +
                          std::to_string(desc.height) + " is outside the texture size limit");
  }
  state_->make_current();
  auto impl = std::make_shared<TextureImpl>();
  impl->state = state_;
  impl->label = desc.label;
  impl->width = desc.width;
  impl->height = desc.height;
  impl->format = desc.format;
  impl->usage = desc.usage;
  glCreateTextures(GL_TEXTURE_2D, 1, &impl->id);
  // Size, format and the single mip level are fixed from here on; only the contents can change.
  glTextureStorage2D(impl->id, 1, gl_internal_format(desc.format), static_cast<GLsizei>(desc.width),
                     static_cast<GLsizei>(desc.height));
  // The texture's own state must make it complete for texelFetch without a
  // sampler object; sampled reads use the bound sampler instead.
  glTextureParameteri(impl->id, GL_TEXTURE_MAX_LEVEL, 0);
  glTextureParameteri(impl->id, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(impl->id, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTextureParameteri(impl->id, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTextureParameteri(impl->id, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return Texture{impl};
}

Sampler Device::create_sampler(const SamplerDescriptor& desc) const {
  state_->make_current();
  auto impl = std::make_shared<SamplerImpl>();
  impl->state = state_;
  glCreateSamplers(1, &impl->id);
  GLint wrap = desc.address_mode == AddressMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glSamplerParameteri(impl->id, GL_TEXTURE_WRAP_S, wrap);
  glSamplerParameteri(impl->id, GL_TEXTURE_WRAP_T, wrap);
  glSamplerParameteri(impl->id, GL_TEXTURE_WRAP_R, wrap);
  glSamplerParameteri(impl->id, GL_TEXTURE_MAG_FILTER, desc.mag_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST);
  // Every texture of this layer has one mip level, where filtering between
  // levels changes nothing; the plain filters let drivers take their fast paths.
  GLint min = desc.min_filter == FilterMode::Linear ? GL_LINEAR : GL_NEAREST;
  glSamplerParameteri(impl->id, GL_TEXTURE_MIN_FILTER, min);
  glSamplerParameterf(impl->id, GL_TEXTURE_MIN_LOD, desc.lod_min_clamp);
  glSamplerParameterf(impl->id, GL_TEXTURE_MAX_LOD, desc.lod_max_clamp);
  return Sampler{impl};
}

// Only stores the text and makes no GL call. Compile errors therefore appear when a pipeline is
// made from the module, as a ValidationError carrying this label.
ShaderModule Device::create_shader_module(const std::string& label, std::string source) const {
  auto impl = std::make_shared<ShaderModuleImpl>();
  impl->label = label;
  impl->source = std::move(source);
  return ShaderModule{impl};
}

BindGroupLayout Device::create_bind_group_layout(const BindGroupLayoutDescriptor& desc) const {
  auto impl = std::make_shared<BindGroupLayoutImpl>();
  impl->label = desc.label;
  impl->entries = desc.entries;
  return BindGroupLayout{impl};
}

PipelineLayout Device::create_pipeline_layout(const PipelineLayoutDescriptor& desc) const {
  if (desc.bind_group_layouts.size() > state_->limits.max_bind_groups) {
    throw ValidationError("pipeline layout \"" + desc.label + "\" has too many bind groups");
  }
  auto impl = std::make_shared<PipelineLayoutImpl>();
  impl->label = desc.label;
  impl->groups = desc.bind_group_layouts;
  return PipelineLayout{impl};
}

// Compiles both stages from the same module and links them. Blend settings are kept beside the
// program, since GL treats them as context state, and are applied by RenderPass::set_pipeline.
RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& desc) const {
  state_->make_current();
  const auto& src = desc.module.impl_->source;
  GLuint vs = compile_stage(GL_VERTEX_SHADER, desc.vertex_entry, src, desc.module.impl_->label);
  GLuint fs = 0;
  try {
    fs = compile_stage(GL_FRAGMENT_SHADER, desc.fragment_entry, src, desc.module.impl_->label);
  } catch (...) {
    // link_program has not taken over the vertex shader yet, so it must be deleted here when the
    // fragment stage fails.
    glDeleteShader(vs);
    throw;
  }
  auto impl = std::make_shared<RenderPipelineImpl>();
  impl->state = state_;
  impl->label = desc.label;
  impl->program = link_program({vs, fs}, desc.label);
  impl->blend = desc.blend;
  impl->format = desc.target_format;
  return RenderPipeline{impl};
}

ComputePipeline Device::create_compute_pipeline(const ComputePipelineDescriptor& desc) const {
  state_->make_current();
  GLuint cs = compile_stage(GL_COMPUTE_SHADER, desc.entry, desc.module.impl_->source, desc.module.impl_->label);
  auto impl = std::make_shared<ComputePipelineImpl>();
  impl->state = state_;
  impl->label = desc.label;
  impl->program = link_program({cs}, desc.label);
  return ComputePipeline{impl};
}

// Checks every entry against its layout once, so that applying the group on submit needs no
// checks. Buffers are measured by their full size because they are bound whole.
BindGroup Device::create_bind_group(const BindGroupDescriptor& desc) const {
  const auto& layout = desc.layout.impl_;
  for (const auto& e : desc.entries) {
    const auto* le = layout->find(e.binding);
    if (!le) throw ValidationError("bind group \"" + desc.label + "\": binding not in its layout");
    if (const auto* b = std::get_if<Buffer>(&e.resource)) {
      if (le->type == BindingType::UniformBuffer) {
        if (!(b->impl_->usage & BufferUsage::Uniform) || b->impl_->size > state_->limits.max_uniform_buffer_binding_size) {
          throw ValidationError("bind group \"" + desc.label + "\": uniform binding not allowed or too large");
        }
      } else if (le->type == BindingType::StorageBuffer) {
        if (!(b->impl_->usage & BufferUsage::Storage) || b->impl_->size > state_->limits.max_storage_buffer_binding_size) {
          throw ValidationError("bind group \"" + desc.label + "\": storage binding not allowed or too large");
        }
      } else {
        throw ValidationError("bind group \"" + desc.label + "\": a buffer where the layout wants another kind");
      }
    } else if (std::holds_alternative<TextureView>(e.resource)) {
      if (le->type != BindingType::Texture) throw ValidationError("bind group \"" + desc.label + "\": unexpected texture");
    } else if (le->type != BindingType::Sampler) {
      throw ValidationError("bind group \"" + desc.label + "\": unexpected sampler");
    }
  }
  auto impl = std::make_shared<BindGroupImpl>();
  impl->label = desc.label;
  impl->layout = layout;
  impl->entries = desc.entries;
  return BindGroup{impl};
}

CommandEncoder Device::create_command_encoder(const std::string& label) const {
  return CommandEncoder{std::make_shared<Recording>(Recording{state_, label, {}, {}})};
}

// Waits until the GPU has finished all submitted work, then maps the queued buffers and runs their
// callbacks before returning. A read-back goes in this order: copy, submit, map_read_async,
// poll_wait, mapped_range, unmap.
void Device::poll_wait() const {
  state_->make_current();
  glFinish();
  // The list is taken out before the callbacks run, so one that asks for another mapping adds to a
  // fresh list, served by the next poll_wait, and does not disturb this loop.
  auto pending = std::move(state_->pending_maps);
  state_->pending_maps.clear();
  for (auto& p : pending) {
    void* ptr = glMapNamedBufferRange(p.buffer->id, 0, static_cast<GLsizeiptr>(p.buffer->size), GL_MAP_READ_BIT);
    // Stored before the callback so that it can call mapped_range directly. A failed mapping
    // leaves null here and passes false.
    p.buffer->mapped = ptr;
    if (p.callback) p.callback(ptr != nullptr);
  }
}

const Limits& Device::limits() const { return state_->limits; }
const std::string& Device::label() const { return state_->label; }

// --- instance and adapter ------------------------------------------------------

Instance Instance::create() { return Instance{}; }

std::optional<Adapter> Instance::request_adapter(const RequestAdapterOptions& options) const {
  const auto& holder = process_display();
  if (holder.display == EGL_NO_DISPLAY) return std::nullopt;
  if (!eglBindAPI(EGL_OPENGL_API)) return std::nullopt;
  Adapter a;
  a.info_.driver = holder.vendor;
  // The deleter does nothing because the display is shared by the whole process and must outlive
  // any single adapter.
  a.display_ = std::shared_ptr<void>(holder.display, [](void*) {});
  return a;
}

// Creates the context, sets the state the rest of this layer counts on and returns a device and a
// queue that share it. Failures come back as text, with the new context destroyed.
vantrel_common::Result<std::pair<Device, Queue>, std::string> Adapter::request_device(
    const DeviceDescriptor& desc) const {
  EGLDisplay display = display_.get();
  eglBindAPI(EGL_OPENGL_API);
  const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                          4,
                          EGL_CONTEXT_MINOR_VERSION,
                          5,
                          EGL_CONTEXT_OPENGL_PROFILE_MASK,
                          EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                          EGL_NONE};
  // No config is given because the context never draws to a surface, only to textures.
  EGLContext ctx = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
  if (ctx == EGL_NO_CONTEXT) {
    return vantrel_common::Err{fmt::format("OpenGL 4.5 core context unavailable (EGL error {:#x})", eglGetError())};
  }
  EGLContext previous = eglGetCurrentContext();
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    eglDestroyContext(display, ctx);
    return vantrel_common::Err{fmt::format("OpenGL context cannot be made current (EGL error {:#x})", eglGetError())};
  }
  GLint max_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
  // A context whose textures are too small is refused here, so create_texture can rely on the
  // requested limit alone.
  if (static_cast<std::uint32_t>(max_side) < desc.required_limits.max_texture_dimension_2d) {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
    eglDestroyContext(display, ctx);
    return vantrel_common::Err{fmt::format("textures are limited to {} pixels a side", max_side)};
  }
  auto state = std::make_shared<DeviceState>();
  state->display = display;
  state->context = ctx;
  state->label = desc.label;
  state->limits = desc.required_limits;
  glCreateVertexArrays(1, &state->vao);
  // Clip depth runs from 0 to 1 here. Both settings last as long as the context, and nothing sets
  // them again.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  // Colours are written to targets as the shader gives them, with no sRGB encoding on the way.
  glDisable(GL_FRAMEBUFFER_SRGB);
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  VLOG_DEBUG("vantrel_compositor::gpu", "GPU device ready", {"renderer", renderer ? renderer : "?"});
  // Leave the calling thread as it was, so a context can be created on one
  // thread and used on another.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, previous);
  return std::pair<Device, Queue>{Device{state}, Queue{state}};
}

// --- context -----------------------------------------------------------------

std::future<compositor::Result<GpuContext>> GpuContext::create_async() {
  // Deferred means no thread is started: the work runs inside get() or wait(), on the thread that
  // calls it. A missing adapter and a failed device come back as different errors.
  return std::async(std::launch::deferred, []() -> compositor::Result<GpuContext> {
    Instance instance = Instance::create();
    auto adapter = instance.request_adapter({PowerPreference::HighPerformance, false});
    if (!adapter) return vantrel_common::Err{compositor::CompositorError::no_adapter()};
    DeviceDescriptor desc{"vantrel-compositor", Limits{}};
    auto device = adapter->request_device(desc);
    if (!device) return vantrel_common::Err{compositor::CompositorError::request_device(device.error())};
    auto [dev, queue] = std::move(device).value();
    return GpuContext{instance, *adapter, dev, queue};
  });
}

compositor::Result<GpuContext> GpuContext::create() { return create_async().get(); }

}  // namespace vantrel_compositor::gpu
