/*
 * Plays sound through SDL's default output device, and provides a fake with the same interfaces
 * that is driven by hand. Control runs from host to device to stream: the host gives null when
 * there is no output, the device wraps the caller's data callback in a stream, and nothing sounds
 * until play(). SDL pulls samples on its own audio thread through a raw pointer to that callback,
 * so the stream owns both the device id and the callback. The fake keeps its callbacks in one
 * mutex-guarded state shared by host, device and stream, where pull() and fail() reach them.
 */
#include "vantrel_ui/audio/device.hpp"

#include <SDL.h>

#include <vector>

#include "vantrel_common/log.hpp"

namespace vantrel_ui::audio {

using vantrel_common::Err;
using vantrel_common::Result;

std::string_view sample_format_name(SampleFormat f) {
  switch (f) {
    case SampleFormat::I8: return "I8";
    case SampleFormat::I16: return "I16";
    case SampleFormat::I24: return "I24";
    case SampleFormat::I32: return "I32";
    case SampleFormat::I64: return "I64";
    case SampleFormat::U8: return "U8";
    case SampleFormat::U16: return "U16";
    case SampleFormat::U24: return "U24";
    case SampleFormat::U32: return "U32";
    case SampleFormat::U64: return "U64";
    case SampleFormat::F32: return "F32";
    case SampleFormat::F64: return "F64";
    case SampleFormat::DsdU8: return "DsdU8";
    case SampleFormat::DsdU16: return "DsdU16";
    case SampleFormat::DsdU32: return "DsdU32";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "F32";
}

namespace {

// ---- SDL2 ----------------------------------------------------------------

class SdlStream final : public OutputStream {
 public:
  SdlStream(SDL_AudioDeviceID id, std::unique_ptr<DataCallback> data, std::uint32_t buffer_frames)
      : id_(id), data_(std::move(data)), buffer_frames_(buffer_frames) {}
  // Closing happens in the body, before the members are destroyed, so data_ outlives the last
  // callback that uses it.
  ~SdlStream() override {
    SDL_PauseAudioDevice(id_, 1);
    SDL_CloseAudioDevice(id_);  // waits for a running callback to return
  }
  Result<void, std::string> play() override {
    SDL_PauseAudioDevice(id_, 0);
    return {};
  }
  // SDL tells no played position: the buffer a callback fills is heard after
  // the one playing when it was called.
  std::uint32_t latency_frames() const override { return buffer_frames_; }

 private:
  SDL_AudioDeviceID id_;
  // Held on the heap because SDL keeps its address as userdata: the address stays the same when
  // ownership moves into the stream.
  std::unique_ptr<DataCallback> data_;
  std::uint32_t buffer_frames_ = 0;
};

// `len` counts bytes, while the span counts single samples over all channels: 1024 stereo frames
// arrive as 8192 bytes and become 2048 floats.
void sdl_callback(void* user, Uint8* stream, int len) {
  auto* data = static_cast<DataCallback*>(user);
  (*data)(std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(len) / sizeof(float)));
}

class SdlDevice final : public OutputDevice {
 public:
  // Never fails: when SDL cannot describe the default device, or reports a zero rate or channel
  // count, StreamConfig's own defaults stay in place.
  Result<StreamConfig, std::string> default_output_config() override {
    StreamConfig c;
    c.format = SampleFormat::F32;  // SDL converts to the device's own format for us
    SDL_AudioSpec spec{};
    char* name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
      SDL_free(name);
      if (spec.freq > 0) c.sample_rate = static_cast<std::uint32_t>(spec.freq);
      if (spec.channels > 0) c.channels = spec.channels;
    }
    return c;
  }

  Result<std::unique_ptr<OutputStream>, std::string> build_output_stream(const StreamConfig& config,
                                                                         DataCallback data,
                                                                         ErrorCallback) override {
    auto cb = std::make_unique<DataCallback>(std::move(data));
    SDL_AudioSpec want{}, have{};
    want.freq = static_cast<int>(config.sample_rate);
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(config.channels);
    want.samples = 1024;
    want.callback = sdl_callback;
    want.userdata = cb.get();
    // The final 0 allows no changes to the format, so SDL converts where the hardware differs and
    // the callback can rely on the requested rate, channels and float samples. The device opens
    // paused. If opening fails, `cb` still owns the callback and frees it on return.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) return Err{std::string(SDL_GetError())};
    return std::unique_ptr<OutputStream>(std::make_unique<SdlStream>(id, std::move(cb), have.samples));
  }
};

class SdlHost final : public AudioHost {
 public:
  std::unique_ptr<OutputDevice> default_output_device() override {
    // The program handles its own signals: SDL must not swallow SIGINT and
    // SIGTERM (they would no longer end the program).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL counts subsystem initialisations, so the check keeps repeated calls from raising the
    // count. The hint above has to be set before this to take effect.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      VLOG_DEBUG("vantrel_ui::audio", "SDL audio unavailable", {"error", std::string(SDL_GetError())});
      return nullptr;
    }
    // The dummy driver has no device list but still opens a default device.
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool dummy = driver && std::string_view(driver) == "dummy";
    // SDL may give -1 when it cannot list devices although a default exists, so an empty or
    // unknown list is ruled out only after the default device query fails too.
    if (!dummy && SDL_GetNumAudioDevices(0) <= 0) {
      SDL_AudioSpec spec{};
      char* name = nullptr;
      if (SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0) return nullptr;
      SDL_free(name);
    }
    return std::make_unique<SdlDevice>();
  }
};

// ---- fake ------------------------------------------------------------------

class FakeStream final : public OutputStream {
 public:
  FakeStream(std::shared_ptr<FakeAudioHost::Shared> s, std::optional<std::string> play_error, std::uint32_t latency)
      : s_(std::move(s)), play_error_(std::move(play_error)), latency_(latency) {}
  std::uint32_t latency_frames() const override { return latency_; }
  // Takes the lock so that a pull() in progress finishes before its callback is cleared;
  // afterwards pull() returns nothing and fail() does nothing.
  ~FakeStream() override {
    std::lock_guard lock(s_->mutex);
    s_->stream_alive = false;
    s_->playing = false;
    s_->data = nullptr;
    s_->error = nullptr;
  }
  Result<void, std::string> play() override {
    if (play_error_) return Err{*play_error_};
    std::lock_guard lock(s_->mutex);
    s_->playing = true;
    return {};
  }

 private:
  std::shared_ptr<FakeAudioHost::Shared> s_;
  std::optional<std::string> play_error_;
  std::uint32_t latency_ = 0;
};

class FakeDevice final : public OutputDevice {
 public:
  FakeDevice(FakeAudioHost& host, std::shared_ptr<FakeAudioHost::Shared> s) : host_(host), s_(std::move(s)) {}
  Result<StreamConfig, std::string> default_output_config() override {
    if (host_.config_error) return Err{*host_.config_error};
    return host_.config;
  }
  // The shared state has room for one stream's callbacks: building another replaces them.
  Result<std::unique_ptr<OutputStream>, std::string> build_output_stream(const StreamConfig&, DataCallback data,
                                                                         ErrorCallback error) override {
    if (host_.build_error) return Err{*host_.build_error};
    std::lock_guard lock(s_->mutex);
    s_->data = std::move(data);
    s_->error = std::move(error);
    s_->stream_alive = true;
    return std::unique_ptr<OutputStream>(std::make_unique<FakeStream>(s_, host_.play_error, host_.latency_frames));
  }

 private:
  // A plain reference, so the host must outlive the device; its settings are read at each call,
  // and changes made in between take effect.
  FakeAudioHost& host_;
  std::shared_ptr<FakeAudioHost::Shared> s_;
};

}  // namespace

std::unique_ptr<AudioHost> default_host() { return std::make_unique<SdlHost>(); }

std::unique_ptr<OutputDevice> FakeAudioHost::default_output_device() {
  if (!has_device) return nullptr;
  return std::make_unique<FakeDevice>(*this, shared_);
}

// Runs the data callback on the calling thread with the lock held. `n` counts samples, not frames:
// 8 gives 4 stereo frames. The result is empty before play() succeeds.
std::vector<float> FakeAudioHost::pull(std::size_t n) {
  std::lock_guard lock(shared_->mutex);
  if (!shared_->playing || !shared_->data) return {};
  std::vector<float> buf(n, 123.0f);  // garbage the callback must overwrite
  shared_->data(buf);
  return buf;
}

void FakeAudioHost::fail(const std::string& error) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->error) shared_->error(error);
}

bool FakeAudioHost::stream_alive() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->stream_alive;
}

}  // namespace vantrel_ui::audio
