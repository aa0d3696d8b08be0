/*
 * Turns pushed pictures and sound into encoded packets and writes them to one output file through
 * FFmpeg. Opening tries H.264 encoders in turn, adds the streams and writes the header, which
 * settles the time bases used for every packet afterwards. Each picture path builds an AVFrame and
 * passes it to one shared send step, which scales if needed, numbers and tags the picture, then
 * drains the encoder into the muxer. Sound is collected until a whole encoder frame is there, then
 * split into two planes and sent the same way. Finishing flushes video, then audio, then writes
 * the trailer, and a failure on the way returns before the trailer.
 */
#include "vantrel_encoder/export.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <mutex>
#include <vector>

#include "vantrel_common/log.hpp"
#include "vantrel_encoder/h264.hpp"

namespace vantrel_encoder {

using vantrel_common::Err;
using vantrel_common::Result;

namespace {
constexpr const char* kTarget = "vantrel_encoder::export";
constexpr int kLanczos = SWS_LANCZOS;  // 512

// Runs the device registration once per process, however many exporters are opened and from
// whichever threads; call_once makes later callers wait for the first and then see its result.
bool ffmpeg_ready() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    avdevice_register_all();
    ok = true;
  });
  return ok;
}

// FFmpeg's free functions take the address of a pointer and null it. Here that is the deleter's
// own parameter, so the unique_ptr is not affected.
struct CodecCtxDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecCtx = std::unique_ptr<AVCodecContext, CodecCtxDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

AVPixelFormat to_av(h264::PixelFormat f) {
  return f == h264::PixelFormat::Nv12 ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
}

// Packets leave an encoder counted in encoder_tb and must reach the muxer in stream_tb. Both stay
// 0/1 until they are filled in, stream_tb last, once the header has been written.
struct EncoderStream {
  CodecCtx ctx;
  int index = 0;
  AVRational encoder_tb{0, 1};
  AVRational stream_tb{0, 1};
};

struct AudioEncoderState {
  EncoderStream stream;
  // Interleaved samples waiting for a full encoder frame. The count stays even because push_audio
  // refuses odd buffers, and between successful calls it is below 2 * frame_size.
  std::vector<float> pending;
  std::size_t frame_size = 1024;
  // Counts samples per channel, not floats, and serves as the timestamp of the next audio frame.
  std::uint64_t samples_sent = 0;
};

// The output context with its file; closes the file without a trailer when dropped.
struct Output {
  AVFormatContext* fmt = nullptr;
  ~Output() {
    if (!fmt) return;
    if (fmt->pb && !(fmt->oformat->flags & AVFMT_NOFILE)) avio_closep(&fmt->pb);
    avformat_free_context(fmt);
  }
};

// Needs an encoder that is already opened, because opening is what fills in the extradata and
// final parameters copied here. The time base set on the stream is a wish that the muxer may
// replace when the header is written.
Result<void, ExportError> set_stream_parameters(AVCodecContext* ctx, AVStream* stream) {
  AVCodecParameters* params = avcodec_parameters_alloc();
  if (!params) return Err{ExportError::open(AVERROR(ENOMEM))};
  int rc = avcodec_parameters_from_context(params, ctx);
  if (rc >= 0) rc = avcodec_parameters_copy(stream->codecpar, params);
  avcodec_parameters_free(&params);
  if (rc < 0) return Err{ExportError::open(rc)};
  stream->time_base = ctx->time_base;
  return {};
}

// Moves whatever the encoder has ready into the file. Emptying it after each send is what lets the
// next avcodec_send_frame be accepted instead of answering EAGAIN.
Result<void, ExportError> drain_encoder_packets(AVCodecContext* enc, AVFormatContext* out, int stream_index,
                                                AVRational encoder_tb, AVRational stream_tb) {
  PacketPtr pkt(av_packet_alloc());
  if (!pkt) return Err{ExportError::encode(AVERROR(ENOMEM))};
  for (;;) {
    const int rc = avcodec_receive_packet(enc, pkt.get());
    // EAGAIN means the encoder wants more input, and EOF means a flushed encoder has given its
    // last packet. Both are a normal end here, so the same loop serves pushing and finishing.
    if (rc == AVERROR_EOF || rc == AVERROR(EAGAIN)) return {};
    if (rc < 0) return Err{ExportError::encode(rc)};
    pkt->stream_index = stream_index;
    // A picture lasts one frame (the encoder's time base is the frame
    // period). An encoder that holds pictures back (every one here, whether
    // it reorders them or not) leaves the length unset, and the container
    // would then end its shown part before the last picture.
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO && pkt->duration <= 0) pkt->duration = 1;
    // Converts pts, dts and duration together. With 30 fps and a stream time base of 1/15360, pts
    // 3 becomes 3 * 15360 / 30 = 1536 and a duration of 1 becomes 512. The duration therefore has
    // to be set before this call.
    av_packet_rescale_ts(pkt.get(), encoder_tb, stream_tb);
    if (pkt->size == 0) {
      av_packet_unref(pkt.get());
      return Err{ExportError::muxer(AVERROR_INVALIDDATA)};
    }
    // The packet is left blank after this call, even on failure, so the loop can reuse it without
    // an unref. The muxer may hold packets back until it can order them against the other stream.
    const int wrc = av_interleaved_write_frame(out, pkt.get());  // takes the packet's reference
    if (wrc < 0) return Err{ExportError::muxer(wrc)};
  }
}

// Colour tags that match the RGBA-to-YUV conversion of the pictures pushed,
// limited range in both cases.
void tag_colour(AVCodecContext* c, const EncoderSettings& s) {
  c->color_range = AVCOL_RANGE_MPEG;
  // An explicit matrix wins over the size rule. Without one, either side is enough: 960x720 gives
  // BT.709 through its height, 1280x536 through its width, and 640x480 gives BT.601.
  const ColourMatrix m = s.colour_matrix.value_or(s.width >= 1280 || s.height >= 720 ? ColourMatrix::Bt709
                                                                                     : ColourMatrix::Bt601);
  if (m == ColourMatrix::Bt709) {
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
  } else {
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    c->colorspace = AVCOL_SPC_SMPTE170M;
  }
}

struct OpenedVideo {
  CodecCtx ctx;
  h264::PixelFormat pixel_format;
};

// Returns the first candidate that opens. An encoder can be listed in FFmpeg and still fail to
// open, for instance without its hardware, so a failure moves on to the next one, and the caller
// sees the error of the last attempt.
Result<OpenedVideo, ExportError> open_h264_encoder(const EncoderSettings& s, bool global_header) {
  const auto candidates = h264::list_h264_encoders(s.prefer_hardware);
  if (candidates.empty()) return Err{ExportError::unsupported("no H.264 encoder available")};
  ExportError last = ExportError::open(AVERROR_UNKNOWN);
  for (const auto& cand : candidates) {
    // A fresh context for each attempt, so nothing set for a failed encoder carries over; the
    // failed one is freed at the end of its turn.
    CodecCtx ctx(avcodec_alloc_context3(cand.codec));
    if (!ctx || ctx->codec_type != AVMEDIA_TYPE_VIDEO) {
      last = ExportError::open(AVERROR(ENOMEM));
      continue;
    }
    ctx->width = static_cast<int>(s.width);
    ctx->height = static_cast<int>(s.height);
    ctx->pix_fmt = to_av(cand.pixel_format);
    ctx->framerate = AVRational{s.fps_num, s.fps_den};
    // The time base is the inverse of the frame rate, so one tick is one picture. At 30000/1001
    // fps a tick lasts 1001/30000 s, and a picture's running number is its exact timestamp with no
    // rounding drift.
    ctx->time_base = AVRational{s.fps_den, s.fps_num};
    tag_colour(ctx.get(), s);
    AVDictionary* opts = nullptr;
    // libx264 is steered by constant quality and gets no bit rate, while the other encoders get
    // the bit rate and never see crf.
    if (cand.name() == "libx264") {
      av_dict_set(&opts, "crf", std::to_string(s.crf).c_str(), 0);
      av_dict_set(&opts, "preset", "medium", 0);
    } else {
      ctx->bit_rate = static_cast<std::int64_t>(s.bit_rate);
    }
    // Containers that keep codec headers in the file header need them in extradata rather than in
    // the packets. The flag has to be set before avcodec_open2, which produces them.
    ctx->flags = global_header ? AV_CODEC_FLAG_GLOBAL_HEADER : 0;
    const int rc = avcodec_open2(ctx.get(), cand.codec, &opts);
    // avcodec_open2 leaves the options it did not recognise in the dictionary, so it is freed on
    // success and on failure alike.
    av_dict_free(&opts);
    if (rc >= 0) {
      VLOG_INFO(kTarget, "using H.264 encoder", {"encoder", cand.name()});
      return OpenedVideo{std::move(ctx), cand.pixel_format};
    }
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, buf, sizeof buf);
    VLOG_DEBUG(kTarget, "failed to open H.264 encoder, trying the next", {"encoder", cand.name()},
               {"error", std::string(buf)});
    last = ExportError::open(rc);
  }
  return Err{last};
}

}  // namespace

std::string ExportError::text() const {
  switch (kind_) {
    case Kind::Open: return "failed to open media";
    case Kind::Muxer: return "muxer I/O failed";
    case Kind::Encode: return "encode failed";
    case Kind::Unsupported: return "unsupported: " + detail_;
    case Kind::Decode: return detail_;
  }
  // Each Kind returns inside the switch; this line gives the function a result for a value outside
  // the enum.
  return "failed to open media";
}

// Members are destroyed in reverse order, so the frames and encoders go before `output` closes the
// file and frees the muxer. The scaler is a raw pointer and is freed by the destructor.
struct Exporter::State {
  Output output;
  EncoderStream video;
  std::optional<AudioEncoderState> audio;
  SwsContext* yuv_scaler = nullptr;
  // The input size the scaler was built for. The output size and format are fixed once the
  // exporter is open, so these two values are enough to tell whether it still fits.
  std::uint32_t scaler_width = 0, scaler_height = 0;
  std::uint64_t frames_written = 0;
  std::uint32_t width = 0, height = 0;
  h264::PixelFormat pixel_format = h264::PixelFormat::Yuv420p;
  // The pictures pushed as planes and the scaler's output, reused while the
  // encoder holds no reference to them: a fresh 1080p buffer for every frame
  // costs more in page faults than the copy into it.
  FramePtr input, scaled;

  ~State() { sws_freeContext(yuv_scaler); }

  // Scales `frame` to the encoded size and format when it is not already so,
  // stamps it and hands it to the encoder.
  Result<void, ExportError> send_video(AVFrame* frame);

  Result<void, ExportError> add_audio_stream(std::uint32_t sample_rate, bool global_header);
  Result<void, ExportError> deinterleave_stereo_frame(std::span<const float> samples);
};

// Has to run after the output context exists and before the header is written, since the header
// describes all streams. `audio` is set in the last step, so a failure leaves it empty.
Result<void, ExportError> Exporter::State::add_audio_stream(std::uint32_t sample_rate, bool global_header) {
  if (sample_rate == 0) return Err{ExportError::unsupported("zero audio sample rate")};
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return Err{ExportError::unsupported("no AAC encoder available")};
  CodecCtx ctx(avcodec_alloc_context3(codec));
  if (!ctx || ctx->codec_type != AVMEDIA_TYPE_AUDIO) return Err{ExportError::open(AVERROR(EINVAL))};
  ctx->sample_rate = static_cast<int>(sample_rate);
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
  ctx->time_base = AVRational{1, static_cast<int>(sample_rate)};
  ctx->bit_rate = 192000;
  ctx->flags = global_header ? AV_CODEC_FLAG_GLOBAL_HEADER : 0;
  if (const int rc = avcodec_open2(ctx.get(), codec, nullptr); rc < 0) return Err{ExportError::open(rc)};
  AVStream* st = avformat_new_stream(output.fmt, codec);
  if (!st) return Err{ExportError::open(AVERROR_UNKNOWN)};
  if (auto r = set_stream_parameters(ctx.get(), st); !r) return r;
  AudioEncoderState a;
  // An encoder that takes frames of any length reports a frame size of 0; 1024 is used then, so
  // that chunks have a definite length.
  a.frame_size = ctx->frame_size > 0 ? static_cast<std::size_t>(ctx->frame_size) : 1024;
  a.stream.encoder_tb = ctx->time_base;
  a.stream.index = static_cast<int>(output.fmt->nb_streams) - 1;
  a.stream.ctx = std::move(ctx);
  audio = std::move(a);
  return {};
}

// Sends one audio frame and writes the packets that result. Expects an even number of floats and
// an open audio track. FFmpeg's fixed-size audio encoders take a shorter frame only as the last
// one, so push_audio passes full chunks and finish passes the remainder.
Result<void, ExportError> Exporter::State::deinterleave_stereo_frame(std::span<const float> samples) {
  auto& a = *audio;
  const int n = static_cast<int>(samples.size() / 2);
  // A new frame for each call, because the encoder may still hold a reference to the previous
  // one's samples.
  FramePtr frame(av_frame_alloc());
  if (!frame) return Err{ExportError::encode(AVERROR(ENOMEM))};
  frame->format = AV_SAMPLE_FMT_FLTP;
  frame->nb_samples = n;
  frame->sample_rate = a.stream.ctx->sample_rate;
  if (av_channel_layout_copy(&frame->ch_layout, &a.stream.ctx->ch_layout) < 0)
    return Err{ExportError::encode(AVERROR(ENOMEM))};
  if (const int rc = av_frame_get_buffer(frame.get(), 0); rc < 0) return Err{ExportError::encode(rc)};
  auto* left = reinterpret_cast<float*>(frame->data[0]);
  auto* right = reinterpret_cast<float*>(frame->data[1]);
  // FLTP keeps each channel in its own plane, so L0 R0 L1 R1 becomes L0 L1 on the left and R0 R1
  // on the right.
  for (int i = 0; i < n; ++i) {
    left[i] = samples[2 * i];
    right[i] = samples[2 * i + 1];
  }
  // The audio time base is one sample, so with frames of 1024 the timestamps run 0, 1024, 2048. At
  // 48000 Hz the second frame starts at about 21.3 ms.
  frame->pts = static_cast<std::int64_t>(a.samples_sent);
  a.samples_sent += static_cast<std::uint64_t>(n);
  if (const int rc = avcodec_send_frame(a.stream.ctx.get(), frame.get()); rc < 0)
    return Err{ExportError::encode(rc)};
  return drain_encoder_packets(a.stream.ctx.get(), output.fmt, a.stream.index, a.stream.encoder_tb,
                               a.stream.stream_tb);
}

Exporter::Exporter(std::unique_ptr<State> s) : s_(std::move(s)) {}
Exporter::Exporter(Exporter&&) noexcept = default;
Exporter& Exporter::operator=(Exporter&&) noexcept = default;
Exporter::~Exporter() = default;

// Reads through s_, which is null once an Exporter has been moved from, so the accessors need one
// that still holds its state.
std::string Exporter::video_encoder_name() const { return s_->video.ctx->codec->name; }
std::uint64_t Exporter::frames_written() const { return s_->frames_written; }

// On any error return the partly built State is dropped, which closes the file if it was opened,
// but the file stays on disk.
Result<Exporter, ExportError> Exporter::open(const std::filesystem::path& path, const EncoderSettings& settings) {
  if (!ffmpeg_ready()) return Err{ExportError::open(AVERROR_UNKNOWN)};
  // With 4:2:0 one chroma sample covers 2x2 pixels, so odd sides would have no exact chroma plane.
  if (settings.width == 0 || settings.height == 0 || settings.width % 2 || settings.height % 2)
    return Err{ExportError::unsupported("export dimensions must be non-zero and even")};
  if (settings.fps_num <= 0 || settings.fps_den <= 0)
    return Err{ExportError::unsupported("export frame rate must be positive")};

  auto s = std::make_unique<State>();
  const std::string p = path.string();
  // The container is guessed from the file name, so a name FFmpeg knows no format for fails here,
  // before a file is created.
  if (const int rc = avformat_alloc_output_context2(&s->output.fmt, nullptr, nullptr, p.c_str()); rc < 0 || !s->output.fmt)
    return Err{ExportError::open(rc < 0 ? rc : AVERROR_UNKNOWN)};
  if (const int rc = avio_open(&s->output.fmt->pb, p.c_str(), AVIO_FLAG_WRITE); rc < 0)
    return Err{ExportError::open(rc)};
  const bool global_header = (s->output.fmt->oformat->flags & AVFMT_GLOBALHEADER) != 0;

  auto video = open_h264_encoder(settings, global_header);
  if (!video) return Err{std::move(video).error()};
  AVStream* st = avformat_new_stream(s->output.fmt, video->ctx->codec);
  if (!st) return Err{ExportError::open(AVERROR_UNKNOWN)};
  if (auto r = set_stream_parameters(video->ctx.get(), st); !r) return Err{std::move(r).error()};
  s->video.index = static_cast<int>(s->output.fmt->nb_streams) - 1;
  // The time base and the stream parameters are read from the context before the next line moves
  // it into the state.
  s->video.encoder_tb = video->ctx->time_base;
  s->video.ctx = std::move(video->ctx);
  s->pixel_format = video->pixel_format;

  if (settings.audio_sample_rate) {
    if (auto r = s->add_audio_stream(*settings.audio_sample_rate, global_header); !r)
      return Err{std::move(r).error()};
  }
  if (const int rc = avformat_write_header(s->output.fmt, nullptr); rc < 0) return Err{ExportError::muxer(rc)};
  // Read only now because writing the header may replace the time base asked for. Taking it
  // earlier could stamp packets in the wrong unit and change the playing speed.
  s->video.stream_tb = s->output.fmt->streams[s->video.index]->time_base;
  if (s->audio) s->audio->stream.stream_tb = s->output.fmt->streams[s->audio->stream.index]->time_base;
  s->width = settings.width;
  s->height = settings.height;
  return Exporter(std::move(s));
}

namespace {

// Makes `frame` a writable picture of the given shape, keeping its buffer when
// nothing else holds it.
Result<void, ExportError> ready_frame(FramePtr& frame, AVPixelFormat format, int width, int height) {
  if (!frame) {
    frame.reset(av_frame_alloc());
    if (!frame) return Err{ExportError::encode(AVERROR(ENOMEM))};
  }
  // An encoder that still holds a reference makes the frame non-writable. Overwriting it then
  // would change a picture waiting to be encoded, so the frame lets go of that buffer and gets
  // another.
  if (frame->buf[0] && frame->format == format && frame->width == width && frame->height == height &&
      av_frame_is_writable(frame.get())) {
    return {};
  }
  // Unref also resets the format and size, so they are set again afterwards, as
  // av_frame_get_buffer needs them. If that call fails, buf[0] stays null and the next call tries
  // again.
  av_frame_unref(frame.get());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  if (const int rc = av_frame_get_buffer(frame.get(), 32); rc < 0) return Err{ExportError::encode(rc)};
  return {};
}

}  // namespace

// The common end of all picture paths. It expects a YUV420P frame and writes the timestamp and
// colour tags into the frame it sends, so callers pass one of their own and not the user's.
Result<void, ExportError> Exporter::State::send_video(AVFrame* frame) {
  AVFrame* send = frame;
  const auto w = static_cast<std::uint32_t>(frame->width), h = static_cast<std::uint32_t>(frame->height);
  // An encoder fed NV12 goes through the scaler even when the sizes match, because the chroma
  // planes have to be interleaved.
  const bool same = w == width && h == height && pixel_format == h264::PixelFormat::Yuv420p;
  if (!same) {
    // The scaler is kept as long as the input size stays the same. If building it fails the
    // pointer is null, so the next picture tries again even though the size has been recorded.
    if (!yuv_scaler || scaler_width != w || scaler_height != h) {
      sws_freeContext(yuv_scaler);
      yuv_scaler = sws_getContext(static_cast<int>(w), static_cast<int>(h), AV_PIX_FMT_YUV420P,
                                  static_cast<int>(width), static_cast<int>(height), to_av(pixel_format), kLanczos,
                                  nullptr, nullptr, nullptr);
      scaler_width = w;
      scaler_height = h;
      if (!yuv_scaler) return Err{ExportError::encode(AVERROR(EINVAL))};
    }
    if (auto r = ready_frame(scaled, to_av(pixel_format), static_cast<int>(width), static_cast<int>(height)); !r) {
      return r;
    }
    if (const int rc = sws_scale(yuv_scaler, frame->data, frame->linesize, 0, static_cast<int>(h), scaled->data,
                                 scaled->linesize);
        rc < 0)
      return Err{ExportError::encode(rc)};
    send = scaled.get();
  }
  // The timestamp is the running picture number: at 30 fps picture 90 is shown at 3 s. Pictures
  // therefore play at a constant rate in the order they are pushed.
  send->pts = static_cast<std::int64_t>(frames_written);
  send->color_range = video.ctx->color_range;
  send->color_primaries = video.ctx->color_primaries;
  send->color_trc = video.ctx->color_trc;
  send->colorspace = video.ctx->colorspace;
  if (const int rc = avcodec_send_frame(video.ctx.get(), send); rc < 0) return Err{ExportError::encode(rc)};
  // Counted once the encoder has accepted the picture, so a refused picture leaves no gap in the
  // numbering, while one whose packets then fail to be written is still counted.
  ++frames_written;
  return drain_encoder_packets(video.ctx.get(), output.fmt, video.index, video.encoder_tb, video.stream_tb);
}

Result<void, ExportError> Exporter::push_frame(std::uint32_t width, std::uint32_t height,
                                               std::span<const std::uint8_t> y, std::span<const std::uint8_t> u,
                                               std::span<const std::uint8_t> v) {
  State& s = *s_;
  // Checked before the reused frame is touched, so planes of the wrong size leave the exporter as
  // it was.
  if (auto r = h264::check_yuv_planes(width, height, y, u, v); !r) return r;
  if (auto r = ready_frame(s.input, AV_PIX_FMT_YUV420P, static_cast<int>(width), static_cast<int>(height)); !r) {
    return r;
  }
  if (auto r = h264::copy_yuv_planes(s.input.get(), width, height, y, u, v); !r) return r;
  return s.send_video(s.input.get());
}

Result<void, ExportError> Exporter::push_frame(std::uint32_t width, std::uint32_t height,
                                               std::span<const std::uint8_t> y, std::span<const std::uint8_t> u,
                                               std::span<const std::uint8_t> v, std::shared_ptr<const void> owner) {
  State& s = *s_;
  if (auto r = h264::check_yuv_planes(width, height, y, u, v); !r) return r;
  // An odd side has a chroma row or column more than the planes hold for
  // whoever reads the frame at its own size (the scaler does): such a
  // picture goes through the copy, whose frame has it.
  if (width % 2 != 0 || height % 2 != 0) return push_frame(width, height, y, u, v);
  // Only even sizes get this far. A 5x5 picture, for example, has 2x2 chroma in the packed planes,
  // while FFmpeg expects 3x3.
  FramePtr frame(av_frame_alloc());
  if (!frame) return Err{ExportError::encode(AVERROR(ENOMEM))};
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = static_cast<int>(width);
  frame->height = static_cast<int>(height);
  // A read-only buffer over each plane, each holding the owner: the encoder
  // keeps a reference for as long as it reads the pixels.
  const std::span<const std::uint8_t> planes[3] = {y, u, v};
  // The planes are tightly packed, so the stride equals the row length: 1920, 960 and 960 for a
  // picture 1920 wide.
  const int strides[3] = {static_cast<int>(width), static_cast<int>(width / 2), static_cast<int>(width / 2)};
  const auto let_go = [](void* opaque, std::uint8_t*) { delete static_cast<std::shared_ptr<const void>*>(opaque); };
  for (int p = 0; p < 3; ++p) {
    // Each plane's buffer gets its own heap copy of the shared_ptr, deleted by let_go when the
    // last reference to that buffer goes. The owner is thus released after all three planes are
    // done, in whatever order.
    auto* held = new std::shared_ptr<const void>(owner);
    auto* data = const_cast<std::uint8_t*>(planes[p].data());
    // The read-only flag makes FFmpeg treat the frame as not writable, so code that wants to
    // change the pixels has to copy them first. This is what makes the const_cast above
    // acceptable.
    frame->buf[p] = av_buffer_create(data, planes[p].size(), let_go, held, AV_BUFFER_FLAG_READONLY);
    if (!frame->buf[p]) {
      // A failed av_buffer_create does not call let_go, so this copy is deleted by hand. The
      // planes already wrapped are released with `frame`.
      delete held;
      return Err{ExportError::encode(AVERROR(ENOMEM))};
    }
    frame->data[p] = data;
    frame->linesize[p] = strides[p];
  }
  return s.send_video(frame.get());
}

Result<void, ExportError> Exporter::push_picture(const AVFrame* picture) {
  State& s = *s_;
  if (!picture || picture->format != AV_PIX_FMT_YUV420P || picture->width <= 0 || picture->height <= 0) {
    return Err{ExportError::unsupported("pictures are pushed as 8-bit YUV 4:2:0")};
  }
  // A new frame over the same buffers: only the pixels are taken, not the
  // source's picture type (which would force key frames), range or side data.
  FramePtr frame(av_frame_alloc());
  if (!frame) return Err{ExportError::encode(AVERROR(ENOMEM))};
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = picture->width;
  frame->height = picture->height;
  if (picture->buf[0]) {
    // Planes may share one buffer, so there can be fewer buffers than planes. The references keep
    // the memory alive, and the plane pointers and strides are copied separately below.
    for (int i = 0; i < AV_NUM_DATA_POINTERS && picture->buf[i]; ++i) {
      frame->buf[i] = av_buffer_ref(picture->buf[i]);
      if (!frame->buf[i]) return Err{ExportError::encode(AVERROR(ENOMEM))};
    }
    for (int p = 0; p < 3; ++p) {
      frame->data[p] = picture->data[p];
      frame->linesize[p] = picture->linesize[p];
    }
  } else {
    // Without buf[0] the picture is not reference counted and nothing would keep its pixels alive
    // while the encoder holds them, so they are copied into a buffer of this frame.
    if (const int rc = av_frame_get_buffer(frame.get(), 32); rc < 0) return Err{ExportError::encode(rc)};
    if (const int rc = av_frame_copy(frame.get(), picture); rc < 0) return Err{ExportError::encode(rc)};
  }
  return s.send_video(frame.get());
}

Result<void, ExportError> Exporter::push_audio(std::span<const float> samples) {
  State& s = *s_;
  if (!s.audio) return Err{ExportError::unsupported("export was created without an audio track")};
  if (samples.size() % 2) return Err{ExportError::unsupported("audio buffer is not whole interleaved stereo frames")};
  auto& a = *s.audio;
  a.pending.insert(a.pending.end(), samples.begin(), samples.end());
  // In floats, two per stereo frame: an encoder frame of 1024 samples needs 2048.
  const std::size_t chunk = 2 * a.frame_size;
  if (a.pending.size() < chunk) return {};
  std::vector<float> all = std::move(a.pending);
  a.pending.clear();
  // Integer division rounds down to whole chunks. With chunk 2048 and 5000 floats waiting, whole
  // is 4096, two frames are sent and 904 floats stay for the next call.
  const std::size_t whole = all.size() / chunk * chunk;
  a.pending.assign(all.begin() + static_cast<std::ptrdiff_t>(whole), all.end());
  for (std::size_t off = 0; off < whole; off += chunk) {
    if (auto r = s.deinterleave_stereo_frame(std::span<const float>(all).subspan(off, chunk)); !r) {
      a.pending.clear();  // the samples not yet encoded are dropped
      return r;
    }
  }
  return {};
}

// Takes the exporter by value, so its state is destroyed on return and the file closed, whether or
// not the trailer was written.
Result<ExportStats, ExportError> Exporter::finish(Exporter exporter) {
  State& s = *exporter.s_;
  // A null frame tells the encoder that no more input comes. It then releases the pictures it held
  // back, and the drain below runs until EOF.
  if (const int rc = avcodec_send_frame(s.video.ctx.get(), nullptr); rc < 0) return Err{ExportError::encode(rc)};
  if (auto r = drain_encoder_packets(s.video.ctx.get(), s.output.fmt, s.video.index, s.video.encoder_tb,
                                     s.video.stream_tb);
      !r)
    return Err{std::move(r).error()};
  if (s.audio) {
    auto& a = *s.audio;
    // Less than one full frame is left here, and it has to go in before the null frame, after
    // which the encoder accepts no more samples.
    if (!a.pending.empty()) {
      std::vector<float> rest = std::move(a.pending);
      a.pending.clear();
      if (auto r = s.deinterleave_stereo_frame(rest); !r) return Err{std::move(r).error()};
    }
    if (const int rc = avcodec_send_frame(a.stream.ctx.get(), nullptr); rc < 0) return Err{ExportError::encode(rc)};
    if (auto r = drain_encoder_packets(a.stream.ctx.get(), s.output.fmt, a.stream.index, a.stream.encoder_tb,
                                       a.stream.stream_tb);
        !r)
      return Err{std::move(r).error()};
  }
  // Written after both encoders are drained, because it also flushes the packets the muxer still
  // holds for interleaving and completes the container's index where it has one.
  if (const int rc = av_write_trailer(s.output.fmt); rc < 0) return Err{ExportError::muxer(rc)};
  VLOG_DEBUG(kTarget, "exported timeline", {"frames", s.frames_written}, {"self.width", s.width},
             {"self.height", s.height});
  return ExportStats{s.frames_written, s.width, s.height};
}

}  // namespace vantrel_encoder
