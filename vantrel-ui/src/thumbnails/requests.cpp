/*
 * Decides which kind of thumbnail a media gets.
 */
#include "vantrel_ui/thumbnails/requests.hpp"

namespace vantrel_ui::thumbnails {

std::string_view kind_name(ThumbnailKind kind) {
  switch (kind) {
    case ThumbnailKind::Video: return "Video";
    case ThumbnailKind::Audio: return "Audio";
    case ThumbnailKind::Image: return "Image";
  }
  return "Video";
}

// The order matters: an image wins over its width, and sound counts only without a picture. Media
// with none of these falls back to Video.
ThumbnailKind kind_of(const vantrel_models::MediaSource& media) {
  if (media.is_image) return ThumbnailKind::Image;
  if (media.width != 0) return ThumbnailKind::Video;
  if (media.has_audio) return ThumbnailKind::Audio;
  return ThumbnailKind::Video;
}

}  // namespace vantrel_ui::thumbnails
