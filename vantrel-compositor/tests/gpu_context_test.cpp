/*
 * Checks how GPU contexts are created, kept apart, moved between threads and limited. Three tests
 * need a working adapter and run in the test process; they build a context first, then a
 * compositor on it, then render or create resources. The death test changes the driver environment
 * in a child process, so the other tests don't see those settings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include <unistd.h>

#include "vantrel_compositor/compositor.hpp"

namespace vantrel_compositor {
namespace {

TEST(GpuContext, ContextsAreIndependent) {
  auto a = GpuContext::create();
  auto b = GpuContext::create();
  ASSERT_TRUE(a.ok()) << a.error().to_string();
  ASSERT_TRUE(b.ok()) << b.error().to_string();
  EXPECT_EQ(b->device.label(), "vantrel-compositor");
  auto comp_a = Compositor::create(*a);
  ASSERT_TRUE(comp_a.ok());
  {
    // Takes the first context out of its result and destroys it at the end of the block, while its
    // compositor still exists. The second context must then still be able to build a compositor
    // and render.
    auto dropped = std::move(a).value();
  }
  auto comp_b = Compositor::create(*b);
  ASSERT_TRUE(comp_b.ok());
  auto f = comp_b->render_rgba(*b, {2, 2, {1, 2, 3}}, {});
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f->pixels[0], 1);
  EXPECT_EQ(f->pixels[2], 3);
}

TEST(GpuContext, UsableFromAnotherThread) {
  auto ctx = GpuContext::create();
  ASSERT_TRUE(ctx.ok());
  // Stays empty if rendering fails, so the comparison with 77 fails as well. The join comes before
  // the read, which orders the thread's write ahead of it.
  std::optional<int> red;
  std::thread t([&] {
    auto comp = Compositor::create(*ctx);
    auto f = comp->render_rgba(*ctx, {4, 2, {77, 0, 0}}, {});
    if (f.ok()) red = f->pixels[0];
  });
  t.join();
  EXPECT_EQ(red, 77);
}

TEST(GpuContext, EnforcesDeviceLimits) {
  auto ctx = GpuContext::create();
  ASSERT_TRUE(ctx.ok());
  const auto& dev = ctx->device;
  EXPECT_EQ(dev.limits().max_texture_dimension_2d, 8192u);
  EXPECT_THROW(dev.create_texture({"t", 8193, 4, gpu::TextureFormat::Rgba8Unorm, gpu::TextureUsage::TextureBinding}),
               gpu::ValidationError);
  EXPECT_NO_THROW(dev.create_texture({"t", 8192, 4, gpu::TextureFormat::R8Unorm, gpu::TextureUsage::TextureBinding}));
  // 268435457 bytes is one more than 256 MiB.
  EXPECT_THROW(dev.create_buffer({"b", 268435457, gpu::BufferUsage::Storage}), gpu::ValidationError);
  auto layout = dev.create_bind_group_layout({"l", {{0, gpu::ShaderStage::Fragment, gpu::BindingType::UniformBuffer}}});
  // Creating this buffer is expected to work; the refusal comes when all 65540 bytes, 64 KiB plus
  // 4, are bound as a uniform.
  auto big = dev.create_buffer({"u", 65540, gpu::BufferUsage::Uniform});
  EXPECT_THROW(dev.create_bind_group({"g", layout, {{0, big}}}), gpu::ValidationError);
}

// Runs in a fresh process whose driver search finds no driver.
TEST(GpuContextDeathTest, NoAdapterWithoutAnEglDriver) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 3 means a context was created after all, 4 an error of another kind. Code 0 is not
  // enough alone: the message on stderr has to match too.
  EXPECT_EXIT(
      {
        setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1);
        setenv("GALLIUM_DRIVER", "nonexistent", 1);
        auto r = GpuContext::create();
        if (r.ok()) _exit(3);
        std::fprintf(stderr, "%s\n", r.error().to_string().c_str());
        _exit(r.error().kind() == CompositorError::Kind::NoAdapter ? 0 : 4);
      },
      testing::ExitedWithCode(0), "no GPU adapter available");
}

}  // namespace
}  // namespace vantrel_compositor
