#include "vantrel_decoder/ffmpeg.hpp"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <chrono>
#include <mutex>
#include <new>
#include <thread>

#include "vantrel_common/files.hpp"

namespace vantrel_decoder::ffmpeg {

using vantrel_common::Err;
using vantrel_common::Result;

FramePtr make_frame() {
  AVFrame* f = av_frame_alloc();
  if (!f) throw std::bad_alloc();
  return FramePtr(f);
}

PacketPtr make_packet() {
  AVPacket* p = av_packet_alloc();
  if (!p) throw std::bad_alloc();
  return PacketPtr(p);
}

std::string error_text(int av_code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(av_code, buf, sizeof buf) < 0) {
    return "unknown error " + std::to_string(av_code);
  }
  return buf;
}

void ensure_initialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    // FFmpeg's own chatter would interleave with our structured log; failures
    // reach callers as errors instead.
    av_log_set_level(AV_LOG_FATAL);
    avdevice_register_all();
  });
}

bool is_valid_utf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      return false;
    }
    i += len;
  }
  return true;
}

int read_packet(AVFormatContext* format, AVPacket* packet) {
  constexpr int kRetries = 500;
  for (int attempt = 0;; ++attempt) {
    const int rc = av_read_frame(format, packet);
    if (rc != AVERROR(EAGAIN) || attempt >= kRetries) return rc;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool read_error_ends_input(int av_code) {
  return av_code == AVERROR_INVALIDDATA || av_code == AVERROR_EOF || av_code == AVERROR(EAGAIN) ||
         av_code == AVERROR_PATCHWELCOME;
}

bool is_damage(int av_code) {
  return av_code < 0 && av_code != AVERROR(ENOMEM) && av_code != AVERROR(EAGAIN) && av_code != AVERROR_EOF &&
         av_code != AVERROR_EXIT && av_code != AVERROR_EXTERNAL;
}

bool seeks_by_decoding_time(const AVFormatContext* format) {
  const AVInputFormat* in = format->iformat;
  if (!in) return false;
  if (in->flags & AVFMT_SEEK_TO_PTS) return false;
  // A demuxer with a seek of its own searches its own index (presentation
  // times in MP4 and Matroska, key entries in AVI); without one FFmpeg
  // searches the packets' decoding times.
  return in->read_seek == nullptr && in->read_seek2 == nullptr;
}

std::int64_t media_origin(AVFormatContext* format, AVRational tb) {
  bool found = false;
  std::int64_t earliest = 0;
  AVRational earliest_tb{1, 1};
  const auto consider = [&](int index) {
    if (index < 0) return;
    const AVStream* s = format->streams[index];
    if (s->start_time == AV_NOPTS_VALUE || s->time_base.num <= 0 || s->time_base.den <= 0) return;
    if (!found || av_compare_ts(s->start_time, s->time_base, earliest, earliest_tb) < 0) {
      earliest = s->start_time;
      earliest_tb = s->time_base;
      found = true;
    }
  };
  const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video >= 0 && !(format->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC)) consider(video);
  consider(av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0));
  if (!found || tb.num <= 0 || tb.den <= 0) return 0;
  return av_rescale_q(earliest, earliest_tb, tb);
}

int h264_nal_length_size(std::span<const std::uint8_t> extradata) {
  if (extradata.empty()) return 0;
  if (extradata[0] == 1) return extradata.size() >= 7 ? (extradata[4] & 3) + 1 : -1;
  const bool start_code = extradata.size() >= 3 && extradata[0] == 0 && extradata[1] == 0 &&
                          (extradata[2] == 1 || (extradata.size() >= 4 && extradata[2] == 0 && extradata[3] == 1));
  return start_code ? 0 : -1;
}

namespace {

// One NAL unit's header byte, as the skip of non-reference pictures reads it.
enum class NalKind { Unreferenced, UnreferencedSlice, Other };

NalKind nal_kind(std::uint8_t header) {
  const int forbidden = header >> 7, ref_idc = (header >> 5) & 3, type = header & 0x1f;
  if (forbidden != 0 || ref_idc != 0) return NalKind::Other;
  if (type == 1) return NalKind::UnreferencedSlice;
  return type == 9 || type == 12 ? NalKind::Unreferenced : NalKind::Other;
}

}  // namespace

bool h264_packet_is_unreferenced(std::span<const std::uint8_t> packet, int nal_length_size) {
  bool slice = false;
  auto take = [&slice](std::uint8_t header) {
    const NalKind k = nal_kind(header);
    slice = slice || k == NalKind::UnreferencedSlice;
    return k != NalKind::Other;
  };
  const std::size_t n = packet.size();
  if (nal_length_size >= 1 && nal_length_size <= 4) {
    const auto width = static_cast<std::size_t>(nal_length_size);
    std::size_t at = 0;
    while (at < n) {
      if (n - at < width) return false;
      std::size_t length = 0;
      for (std::size_t i = 0; i < width; ++i) length = (length << 8) | packet[at + i];
      at += width;
      if (length == 0 || length > n - at || !take(packet[at])) return false;
      at += length;
    }
    return slice;
  }
  if (nal_length_size != 0) return false;
  // Start codes: 00 00 01, with any zero bytes before it. Every unit begins
  // after one, and the packet begins with one.
  std::size_t at = 0;
  bool first = true;
  while (at < n) {
    std::size_t zeros = 0;
    while (at < n && packet[at] == 0) {
      ++zeros;
      ++at;
    }
    if (at == n) break;  // trailing zero bytes
    if (zeros < 2 || packet[at] != 1) {
      if (first) return false;
      // Inside a unit: look for the next start code.
      ++at;
      continue;
    }
    ++at;
    if (at == n || !take(packet[at])) return false;
    first = false;
    ++at;
  }
  return slice;
}

Result<FormatContextPtr, DecodeError> open_input(const std::string& path) {
  ensure_initialised();
  // FFmpeg would read the path only up to the NUL: another file than the one named.
  if (path.find('\0') != std::string::npos) return Err{DecodeError::unsupported("path contains a NUL character")};

  std::error_code ec;
  const auto file = vantrel_common::files::status(path, ec);
  if (!file) return Err{DecodeError::open(AVERROR(ec.value()))};
  if (file->kind != vantrel_common::files::Kind::Regular) return Err{DecodeError::unsupported("not a regular file")};

  // The "file:" prefix keeps a name such as "http:clip.mp4" or "concat:a|b"
  // a plain local path; the whitelist holds for anything the demuxer opens
  // in turn (playlists, references).
  const std::string url = "file:" + path;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  const int rc = avformat_open_input(&raw, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (rc < 0) return Err{DecodeError::open(rc)};
  FormatContextPtr ctx(raw);

  const int info = avformat_find_stream_info(ctx.get(), nullptr);
  if (info < 0) return Err{DecodeError::open(info)};
  return ctx;
}

}  // namespace vantrel_decoder::ffmpeg
