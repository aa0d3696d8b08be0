// The strip pictures handed to the clips as images: one image per live
// picture, its pixels intact, a new one for a new picture.
#include "vantrel_ui/bridge/handlers/picture_images.hpp"

#include <gtest/gtest.h>

namespace st = vantrel_ui::strips;
namespace sh = vantrel_ui::handlers;

namespace {

std::shared_ptr<const st::Picture> picture(std::uint32_t w, std::uint32_t h, std::uint8_t red) {
  auto p = std::make_shared<st::Picture>();
  p->width = w;
  p->height = h;
  p->rgba.assign(static_cast<std::size_t>(w) * h * 4, 0xFF);
  for (std::size_t i = 0; i < p->rgba.size(); i += 4) p->rgba[i] = red;
  return p;
}

TEST(PictureImages, OneImagePerLivePicture) {
  sh::PictureImages images;
  const auto a = picture(4, 2, 10);
  const QImage first = images.image_of(a);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), QSize(4, 2));
  EXPECT_EQ(QColor(first.pixel(3, 1)), QColor(10, 255, 255));
  // Asked again (every zoom step asks): the very same image, no new copy.
  EXPECT_EQ(images.image_of(a).cacheKey(), first.cacheKey());
  const auto b = picture(4, 2, 200);
  const QImage second = images.image_of(b);
  EXPECT_NE(second.cacheKey(), first.cacheKey());
  EXPECT_EQ(QColor(second.pixel(0, 0)), QColor(200, 255, 255));
}

TEST(PictureImages, ImageOutlivesItsPictureAndAReusedAddressIsANewPicture) {
  sh::PictureImages images;
  auto a = picture(2, 2, 50);
  const QImage kept = images.image_of(a);
  const st::Picture *address = a.get();
  a.reset();
  // The clip's image keeps its own pixels after the cache lets go.
  EXPECT_EQ(QColor(kept.pixel(1, 1)), QColor(50, 255, 255));
  // A later picture at any address, even the old one, gets its own image.
  auto b = picture(2, 2, 90);
  const QImage next = images.image_of(b);
  if (b.get() == address) {
    EXPECT_NE(next.cacheKey(), kept.cacheKey());
  }
  EXPECT_EQ(QColor(next.pixel(0, 0)), QColor(90, 255, 255));
}

TEST(PictureImages, NoPictureOrABadOneGivesNoImage) {
  sh::PictureImages images;
  auto empty = std::make_shared<st::Picture>();
  auto short_pixels = std::make_shared<st::Picture>();
  short_pixels->width = 8;
  short_pixels->height = 8;
  short_pixels->rgba.assign(10, 0);
  EXPECT_TRUE(images.image_of(nullptr).isNull());
  EXPECT_TRUE(images.image_of(empty).isNull());
  EXPECT_TRUE(images.image_of(short_pixels).isNull());
  EXPECT_EQ(images.size(), 0);
}

TEST(PictureImages, PicturesThatAreGoneAreLetGo) {
  sh::PictureImages images;
  const auto live = picture(1, 1, 1);
  images.image_of(live);
  // Many short-lived pictures: the set does not keep growing with them.
  for (int i = 0; i < 2000; ++i) images.image_of(picture(1, 1, 2));
  EXPECT_LT(images.size(), 300);
  EXPECT_EQ(images.image_of(live).cacheKey(), images.image_of(live).cacheKey());
}

}  // namespace
