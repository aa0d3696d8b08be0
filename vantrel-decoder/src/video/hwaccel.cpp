/*
 * Sets a codec context up for hardware decoding and picks the thread count and type for software
 * decoding. Choosing a backend creates its device and leaves the device reference and a pixel
 * format callback on the context; FFmpeg uses both when it opens the codec and agrees on an output
 * format, so the choice has to come before the codec is opened. A backend asked for by name that
 * fails is an error, while automatic choice ends in software. The thread count comes from the
 * environment when that holds a valid number, otherwise from the processors and a memory budget
 * for the picture size.
 */
#include "vantrel_decoder/video/hwaccel.hpp"

extern "C" {
#include <libavutil/hwcontext.h>
}

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "vantrel_common/log.hpp"
#include "vantrel_common/thread.hpp"

namespace vantrel_decoder::video {

using vantrel_common::Err;

namespace {

constexpr const char* kTarget = "vantrel_decoder::video::hwaccel";

// A value without a device of its own gives NONE, for which FFmpeg creates no device, so
// try_install then reports failure.
AVHWDeviceType device_type(HwAccel accel) {
  switch (accel) {
    case HwAccel::VideoToolbox: return AV_HWDEVICE_TYPE_VIDEOTOOLBOX;
    case HwAccel::Nvdec: return AV_HWDEVICE_TYPE_CUDA;
    case HwAccel::Qsv: return AV_HWDEVICE_TYPE_QSV;
    case HwAccel::D3d11va: return AV_HWDEVICE_TYPE_D3D11VA;
    default: return AV_HWDEVICE_TYPE_NONE;
  }
}

// Creates the backend's device and installs it on the codec context.
bool try_install(AVCodecContext* codec, HwAccel accel) {
  // Nothing on the codec context changes until the device exists, so after a failure another
  // backend or software decoding can still use it.
  AVBufferRef* device = nullptr;
  if (av_hwdevice_ctx_create(&device, device_type(accel), nullptr, nullptr, 0) < 0 || !device) {
    return false;
  }
  codec->hw_device_ctx = device;  // the codec context now holds the reference
  codec->get_format = prefer_hw_pixel_format;
  // Eight surfaces beyond the codec's own need, so pictures still held by the caller do not use up
  // a fixed-size pool.
  codec->extra_hw_frames = 8;
  VLOG_INFO(kTarget, "hwaccel enabled", {"backend", backend_name(accel)});
  return true;
}

}  // namespace

// The names are string literals, so the view stays valid; a value other than the four backends
// gives an empty name.
std::string_view backend_name(HwAccel accel) {
  switch (accel) {
    case HwAccel::VideoToolbox: return "videotoolbox";
    case HwAccel::Nvdec: return "nvdec";
    case HwAccel::Qsv: return "qsv";
    case HwAccel::D3d11va: return "d3d11va";
    default: return "";
  }
}

// Takes an int because AVFrame::format is one. Pictures in these formats hold handles to surfaces,
// not pixel rows that can be read through the plane pointers.
bool is_hw_pixel_format(int format) {
  switch (format) {
    case AV_PIX_FMT_VAAPI:
    case AV_PIX_FMT_DXVA2_VLD:
    case AV_PIX_FMT_VDPAU:
    case AV_PIX_FMT_QSV:
    case AV_PIX_FMT_CUDA:
    case AV_PIX_FMT_VIDEOTOOLBOX:
    case AV_PIX_FMT_MEDIACODEC:
    case AV_PIX_FMT_D3D11:
    case AV_PIX_FMT_VULKAN: return true;
    default: return false;
  }
}

vantrel_common::Result<HwAccel, DecodeError> select_hw_device(AVCodecContext* codec, HwAccel preference) {
  switch (preference) {
    case HwAccel::Software: return HwAccel::Software;
    case HwAccel::Auto: {
      // The first candidate whose device can be created wins. VideoToolbox is not tried here and
      // is reached only when it is asked for by name.
      for (HwAccel candidate : {HwAccel::D3d11va, HwAccel::Nvdec, HwAccel::Qsv}) {
        if (try_install(codec, candidate)) return candidate;
        VLOG_DEBUG(kTarget, "hwaccel probe failed", {"backend", backend_name(candidate)},
                   {"error", DecodeError::hardware_unavailable(std::string(backend_name(candidate))).to_string()});
      }
      VLOG_INFO(kTarget, "hwaccel unavailable, using software decode");
      return HwAccel::Software;
    }
    // A backend asked for by name does not fall back: the caller gets the error and decides.
    default:
      if (try_install(codec, preference)) return preference;
      return Err{DecodeError::hardware_unavailable(std::string(backend_name(preference)))};
  }
}

AVPixelFormat prefer_hw_pixel_format(AVCodecContext*, const AVPixelFormat* offered) {
  if (!offered || offered[0] == AV_PIX_FMT_NONE) return AV_PIX_FMT_NONE;
  // The order of this list outranks the codec's own: from YUV420P, CUDA the result is CUDA. With
  // none of the three on offer, the codec's first format is taken.
  for (AVPixelFormat wanted : {AV_PIX_FMT_D3D11, AV_PIX_FMT_CUDA, AV_PIX_FMT_QSV}) {
    for (const AVPixelFormat* p = offered; *p != AV_PIX_FMT_NONE; ++p) {
      if (*p == wanted) return wanted;
    }
  }
  return offered[0];
}

// The new reference keeps the device alive beyond the codec context. Null means either no device
// or a failed reference; only the failure is logged.
ffmpeg::BufferRefPtr ref_hw_device(AVCodecContext* codec) {
  if (!codec->hw_device_ctx) return nullptr;
  AVBufferRef* ref = av_buffer_ref(codec->hw_device_ctx);
  if (!ref) VLOG_WARN(kTarget, "av_buffer_ref on hw_device_ctx returned null");
  return ffmpeg::BufferRefPtr(ref);
}

ThreadSetting decode_thread_count(std::uint32_t width, std::uint32_t height,
                                  std::optional<unsigned> processors, const char* env_value) {
  std::uint64_t count = processors && *processors > 0 ? std::min<unsigned>(*processors, 16) : 4;
  bool from_env = false;
  if (env_value) {
    // An unsigned decimal number with an optional leading '+', nothing else.
    std::string_view s(env_value);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // At most 18 digits always fit in 64 bits, so the conversion below cannot throw for range.
    bool ok = !s.empty() && s.size() <= 18;
    for (char c : s) ok = ok && c >= '0' && c <= '9';
    if (ok) {
      // FFmpeg keeps the count in an int and starts one thread per count, so
      // an absurd value is held to a count it can still run.
      count = std::clamp<std::uint64_t>(std::stoull(std::string(s)), 1, 1024);
      from_env = true;
    }
  }
  // Without an environment value, five 4:2:0 pictures per thread must fit the budget. At 3840x2160
  // a picture is 12441600 bytes, five are 62208000, and the budget allows 4 threads; at 1920x1080
  // it allows 17, so the limit of 16 above decides. The result never drops below one thread.
  if (!from_env && width != 0 && height != 0) {
    const std::uint64_t picture = (static_cast<std::uint64_t>(width) * height * 3) / 2;
    const std::uint64_t five = picture * 5;
    constexpr std::uint64_t kBudget = 268435456;
    std::uint64_t cap = five > kBudget ? 0 : kBudget / five;
    cap = std::max<std::uint64_t>(cap, 1);
    count = std::min(count, cap);
  }
  ThreadSetting t;
  t.count = static_cast<int>(count);
  // Frame threading holds back about one picture for each extra thread, so a single thread goes
  // without it.
  t.type = count > 1 ? FF_THREAD_FRAME : 0;
  return t;
}

ThreadSetting decode_thread_count(std::uint32_t width, std::uint32_t height) {
  const unsigned hc = vantrel_common::usable_processors();
  // A processor count of zero is passed on as unknown, which gives the default of 4.
  return decode_thread_count(width, height, hc ? std::optional<unsigned>(hc) : std::nullopt,
                             std::getenv("VANTREL_DECODE_THREADS"));
}

}  // namespace vantrel_decoder::video
