#pragma once
// The software OpenGL rasterizer that the compositor and the program's window
// fall back to where no graphics processor drives them (a virtual display, a
// remote session, a machine with no usable driver). By default it starts one
// drawing thread per processor; the window's render thread, the UI thread and
// the display server then compete with it for processors, and since a frame
// waits for its slowest drawing thread, whole runs of frames take twice as
// long now and then. Leaving some processors to those threads keeps frames
// short. Call first thing in main, before any thread or OpenGL context
// exists. A hardware driver ignores the setting.

#include <optional>

namespace vantrel_compositor::gpu {

// The drawing threads for `processors` processors: a quarter of them (at least
// one) left free. None (the rasterizer's own choice) below three processors or
// for an unknown count (0).
std::optional<unsigned> software_gl_threads(unsigned processors);

// Sets the rasterizer's thread count (LP_NUM_THREADS) for this process from
// the processors it may run on, unless the user has set it.
void share_processors_with_software_gl();

}  // namespace vantrel_compositor::gpu
