#pragma once
// The thumbnail worker's request message, sent by the preview worker for every
// media item that enters or re-enters the pool.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "vantrel_models/ids.hpp"
#include "vantrel_models/media.hpp"

namespace vantrel_ui::thumbnails {

enum class ThumbnailKind : std::uint8_t { Video = 0, Audio = 1, Image = 2 };

std::string_view kind_name(ThumbnailKind kind);

// Image for a still; Video with a picture; Audio with sound only; else Video.
ThumbnailKind kind_of(const vantrel_models::MediaSource& media);

struct ThumbnailRequest {
  std::filesystem::path path;
  vantrel_models::MediaId media_id;
  ThumbnailKind kind = ThumbnailKind::Video;
  // The open project's media epoch when the picture was asked for: a picture
  // of a project that has since been replaced is never shown.
  std::uint64_t epoch = 0;
};

}  // namespace vantrel_ui::thumbnails
