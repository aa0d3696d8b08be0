#pragma once
// Shared by the thumbnail and strip code: the next picture of an opened source.

#include "vantrel_common/result.hpp"
#include "vantrel_decoder/error.hpp"
#include "vantrel_decoder/ffmpeg.hpp"

namespace vantrel_decoder::video::detail {

// The next decoded picture, reading and sending packets of the stream as
// needed; null at the end of the stream. `flush_sent` records that the end of
// the input was reached and the decoder is draining.
vantrel_common::Result<ffmpeg::FramePtr, DecodeError> receive_next(AVFormatContext* format, AVCodecContext* codec,
                                                                    int stream_index, bool& flush_sent);

}  // namespace vantrel_decoder::video::detail
