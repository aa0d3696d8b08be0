#pragma once
// How a file's pictures are to be read as colours: the matrix and range its
// tags give (the picture's size only where it has none), and whether its light
// is high dynamic range. Every path that turns decoded pictures into what is
// shown or exported reads them through this one decision.

#include <cstdint>

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"
#include "vantrel_decoder/ffmpeg.hpp"
#include "vantrel_decoder/video/frame.hpp"

namespace vantrel_decoder::video {

enum class Transfer : std::uint8_t { Sdr, Pq, Hlg };

struct PictureColours {
  ColourMatrix matrix = ColourMatrix::Bt601;  // including Bt2020 before mapping
  bool full_range = false;
  Transfer transfer = Transfer::Sdr;
  bool bt2020_primaries = false;

  // The 8-bit pictures the compositor draws hold BT.601 or BT.709 SDR; any
  // other picture is mapped to BT.709 SDR first (map_to_sdr).
  bool needs_mapping() const {
    return transfer != Transfer::Sdr || bt2020_primaries || matrix == ColourMatrix::Bt2020;
  }
  friend bool operator==(const PictureColours&, const PictureColours&) = default;
};

// The matrix of an untagged picture of this size: BT.709 for HD and above.
ColourMatrix matrix_for_size(std::uint32_t width, std::uint32_t height);

// The colours of pictures with these tags, pixel format and codec. JPEG-based
// pictures (MJPEG, full-range "J" formats) without a matrix tag are BT.601 and,
// without a range tag, full range. Pictures stored as RGB are converted with
// BT.601 studio range, so they read as that.
PictureColours decide_colours(AVColorSpace space, AVColorPrimaries primaries, AVColorTransferCharacteristic transfer,
                              AVColorRange range, AVPixelFormat format, AVCodecID codec, std::uint32_t width,
                              std::uint32_t height);
// The same from what a codec says of its stream before anything is decoded.
PictureColours colours_of(const AVCodecContext* codec);
// The same from a decoded picture's own tags, the codec's where it has none.
PictureColours colours_of(const AVFrame* picture, AVCodecID codec);

// A high-dynamic-range or BT.2020 picture as an 8-bit 4:2:0 BT.709 SDR one,
// studio range: decoded with its own matrix and range, brought to linear light
// by its transfer (PQ: its absolute light, 100 cd/m² as 1; HLG: its display
// light on a 1000 cd/m² display), its gamut to BT.709, high dynamic range
// tone-mapped by the Hable curve on the brightest channel up to the
// picture's peak (its content light level, else its mastering display's peak,
// else 1000 cd/m²), and written for a BT.1886 display (gamma 2.4).
vantrel_common::Result<ffmpeg::FramePtr, DecodeError> map_to_sdr(const AVFrame* picture, const PictureColours& colours);

// The BT.709 SDR colours map_to_sdr gives.
inline constexpr PictureColours kMappedColours{ColourMatrix::Bt709, false, Transfer::Sdr, false};

// Tells a scaler that converts `colours` pictures to RGB which matrix and
// range to read them with (swscale alone reads every picture as BT.601).
void set_scaler_colours(SwsContext* scaler, const PictureColours& colours);

}  // namespace vantrel_decoder::video
