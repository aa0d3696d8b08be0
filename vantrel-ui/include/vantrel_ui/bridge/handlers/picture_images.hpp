#pragma once
// The strip tiles' pictures as images for the clips. A tile is asked for at
// every zoom and scroll step; handing out the same image for the same
// picture (the cache shares its pictures) spares a copy of its pixels at each
// step, and lets the clips see at once, by identity, that it has not changed.
//
// UI thread only.

#include <QHash>
#include <QImage>
#include <memory>

#include "vantrel_ui/strips/worker.hpp"

namespace vantrel_ui::handlers {

class PictureImages {
 public:
  // The picture as an image (a null image for none or an empty one): the same
  // image while the picture lives, a new one for a new picture.
  QImage image_of(const std::shared_ptr<const strips::Picture>& picture);
  // How many pictures are held.
  int size() const { return static_cast<int>(images_.size()); }

 private:
  struct Entry {
    std::weak_ptr<const strips::Picture> picture;
    QImage image;
  };
  // Drops the entries whose picture is gone.
  void prune();

  QHash<const strips::Picture*, Entry> images_;
  int prune_at_ = 256;
};

}  // namespace vantrel_ui::handlers
