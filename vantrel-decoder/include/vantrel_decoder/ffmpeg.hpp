#pragma once
// Shared FFmpeg plumbing for the video and audio modules: owning holders for the
// FFmpeg objects, error text, one-time initialisation and the only way media
// files are opened.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"

namespace vantrel_decoder::ffmpeg {

struct FormatContextDeleter {
  void operator()(AVFormatContext* p) const noexcept { avformat_close_input(&p); }
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* p) const noexcept { avcodec_free_context(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* p) const noexcept { av_frame_free(&p); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const noexcept { av_packet_free(&p); }
};
struct SwsContextDeleter {
  void operator()(SwsContext* p) const noexcept { sws_freeContext(p); }
};
struct SwrContextDeleter {
  void operator()(SwrContext* p) const noexcept { swr_free(&p); }
};
struct BufferRefDeleter {
  void operator()(AVBufferRef* p) const noexcept { av_buffer_unref(&p); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using BufferRefPtr = std::unique_ptr<AVBufferRef, BufferRefDeleter>;

// Allocates a frame or packet; aborts on out-of-memory like the standard library.
FramePtr make_frame();
PacketPtr make_packet();

// FFmpeg's text for an error code, e.g. "End of file".
std::string error_text(int av_code);

// One-time process-wide set-up (FFmpeg's own log level); safe from any thread.
void ensure_initialised();

// True when `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// av_read_frame, but a demuxer that says "try again" (a file still being written,
// a slow mount) is asked again for up to about a second before its answer
// stands. Returns 0, AVERROR_EOF or another FFmpeg error.
int read_packet(AVFormatContext* format, AVPacket* packet);

// True for read errors that mean the rest of the file cannot be parsed (damaged
// or cut-off data): callers end the input there, keeping what came before, as
// the ffmpeg command does. Other read errors (a failing disk) stay errors.
bool read_error_ends_input(int av_code);

// True for codec errors that cost one packet or picture of a damaged stream;
// out-of-memory and similar failures of the process are not among them.
bool is_damage(int av_code);

// True when the container is searched by decoding time through FFmpeg's generic
// search (transport and program streams, raw streams) rather than by its own
// index of presentation times (MP4, Matroska, AVI).
bool seeks_by_decoding_time(const AVFormatContext* format);

// Where the file's media starts, in ticks of `tb`: the earliest first
// timestamp of the streams the program uses, its best video stream (cover art
// aside) and its best sound stream; 0 when neither says. Time 0 of a media is
// this time for its picture and its sound alike, so that the two keep the
// offset they have in the file (a camera's transport stream starts at 1.4 s,
// an MP3 after its encoder's delay).
std::int64_t media_origin(AVFormatContext* format, AVRational tb);

// How an H.264 stream's packets hold their NAL units, from the stream's
// extradata: behind a big-endian length of 1 to 4 bytes, as its avcC record
// says (MP4, Matroska), or behind start codes, 0 (transport streams, raw
// files, no extradata). -1 when the extradata is neither.
int h264_nal_length_size(std::span<const std::uint8_t> extradata);

// True when an H.264 packet holds a non-reference picture and nothing else the
// codec reads while it skips such pictures: every NAL unit has nal_ref_idc 0
// and is a non-IDR slice, an access unit delimiter or filler, and there is at
// least one slice (supplemental information, which the codec still reads
// then, keeps the packet). Framed as `nal_length_size` says; a packet that
// does not split cleanly into NAL units that way is not one.
bool h264_packet_is_unreferenced(std::span<const std::uint8_t> packet, int nal_length_size);

// Opens a local media file for demuxing and reads its stream information.
//
// Only the "file" protocol is allowed (so a path can never reach the network,
// a device or another process), and a path that is not a regular file — a FIFO,
// a device, a directory — is refused before FFmpeg sees it, since FFmpeg would
// block on a FIFO or read a device without end.
//
// Paths are bytes: a name that is not valid text opens like any other.
//
// Errors: Unsupported "path contains a NUL character"; Unsupported "not a regular file"
// for FIFOs, devices, sockets and directories; Open with the system error for a
// missing or unreadable file; Open with FFmpeg's error when the container is not
// recognised or its stream information cannot be read.
vantrel_common::Result<FormatContextPtr, DecodeError> open_input(const std::string& path);

}  // namespace vantrel_decoder::ffmpeg
