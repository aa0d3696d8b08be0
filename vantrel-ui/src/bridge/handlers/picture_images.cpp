#include "vantrel_ui/bridge/handlers/picture_images.hpp"

#include <algorithm>

namespace vantrel_ui::handlers {

QImage PictureImages::image_of(const std::shared_ptr<const strips::Picture>& picture) {
  if (!picture || picture->width == 0 || picture->height == 0 ||
      picture->rgba.size() < static_cast<std::size_t>(picture->width) * picture->height * 4) {
    return {};
  }
  auto it = images_.find(picture.get());
  // An address may be reused by a later picture once the first one is gone.
  if (it != images_.end() && it->picture.lock() == picture) return it->image;
  const auto& p = *picture;
  // The image owns a copy of the pixels, so it outlives the cache's picture.
  QImage image = QImage(p.rgba.data(), static_cast<int>(p.width), static_cast<int>(p.height),
                        static_cast<qsizetype>(p.width) * 4, QImage::Format_RGBA8888)
                     .copy();
  images_.insert(picture.get(), Entry{picture, image});
  if (images_.size() >= prune_at_) prune();
  return image;
}

void PictureImages::prune() {
  for (auto it = images_.begin(); it != images_.end();) {
    it = it->picture.expired() ? images_.erase(it) : std::next(it);
  }
  // Pruning again only once the live set has doubled keeps it cheap.
  prune_at_ = std::max(256, static_cast<int>(images_.size()) * 2);
}

}  // namespace vantrel_ui::handlers
