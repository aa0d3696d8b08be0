#pragma once
// The audio output layer: the default output device, its default configuration,
// and an interleaved 32-bit float output stream with a data callback and an error
// callback. The stream stops when it is dropped. SDL2 serves it here; tests use
// FakeAudioHost.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vantrel_common/result.hpp"

namespace vantrel_ui::audio {

enum class SampleFormat { I8, I16, I24, I32, I64, U8, U16, U24, U32, U64, F32, F64, DsdU8, DsdU16, DsdU32 };
std::string_view sample_format_name(SampleFormat f);

struct StreamConfig {
  std::uint16_t channels = 2;
  std::uint32_t sample_rate = 48000;
  SampleFormat format = SampleFormat::F32;
};

// Runs on the layer's own audio thread with the device's interleaved buffer.
using DataCallback = std::function<void(std::span<float> buffer)>;
using ErrorCallback = std::function<void(const std::string& error)>;

class OutputStream {
 public:
  virtual ~OutputStream() = default;  // stops the device
  virtual vantrel_common::Result<void, std::string> play() = 0;
  // The frames the device holds between a callback and the loudspeaker.
  virtual std::uint32_t latency_frames() const { return 0; }
};

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  virtual vantrel_common::Result<StreamConfig, std::string> default_output_config() = 0;
  virtual vantrel_common::Result<std::unique_ptr<OutputStream>, std::string> build_output_stream(
      const StreamConfig& config, DataCallback data, ErrorCallback error) = 0;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;
  virtual std::unique_ptr<OutputDevice> default_output_device() = 0;
};

// The platform's host (SDL2 here; the SDL_AUDIODRIVER variable picks its driver).
std::unique_ptr<AudioHost> default_host();

// A host for tests: the device is driven by calling pull() from the test's thread.
class FakeAudioHost final : public AudioHost {
 public:
  struct Shared {
    std::mutex mutex;
    DataCallback data;
    ErrorCallback error;
    bool stream_alive = false;
    bool playing = false;
  };

  bool has_device = true;
  std::optional<std::string> config_error;
  StreamConfig config;
  std::optional<std::string> build_error;
  std::optional<std::string> play_error;
  std::uint32_t latency_frames = 0;

  std::unique_ptr<OutputDevice> default_output_device() override;

  // Runs the data callback on a buffer of n samples and returns it; empty when no
  // stream is playing.
  std::vector<float> pull(std::size_t n);
  // Reports a stream error through the error callback.
  void fail(const std::string& error);
  bool stream_alive() const;

 private:
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace vantrel_ui::audio
