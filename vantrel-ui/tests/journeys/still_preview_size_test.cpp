// Journeys of the size the paused preview's picture is drawn at: for the box
// it is shown in, up to twice that and no more than the canvas, and drawn
// again when the window grows.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

// The width of a size as the driver gives it.
double width_of(const json& size) {
  if (size.is_object()) {
    for (const char* key : {"width", "w"}) {
      if (size.contains(key) && size[key].is_number()) return size[key].get<double>();
    }
  }
  return -1;
}

class StillSizeJourney : public Journey {
 protected:
  static constexpr double kCanvas = 640;
  double drawn() { return width_of(app().prop("preview_frame", "frame_size")); }
  // Drawn for a box `shown` wide: no smaller than it, at most twice it, and
  // no larger than the canvas.
  bool fits(double shown) {
    const double w = drawn();
    return w >= std::min(kCanvas, shown) - 2 && w <= std::min(kCanvas, 2 * shown) + 2;
  }
};

TEST_F(StillSizeJourney, APausedPictureIsDrawnAgainWhenTheWindowGrows) {
  ASSERT_NO_FATAL_FAILURE(use_screen("1920x1200"));
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().resize_window(1280, 800).is_object());
  ASSERT_TRUE(app().key("Home"));
  const double small = app().rect("preview_frame").w;
  ASSERT_GT(small, 0);
  EXPECT_TRUE(app().wait_for([&] { return fits(small); }, 10s))
      << "shown " << small << " wide, drawn " << app().prop("preview_frame", "frame_size").dump();

  const json size = app().resize_window(1900, 1150);
  ASSERT_TRUE(size.is_object()) << size.dump();
  ASSERT_TRUE(app().wait_for([&] { return app().rect("preview_frame").w > small * 1.2; }, 10s))
      << "the preview did not grow with the window";
  const double large = app().rect("preview_frame").w;
  EXPECT_TRUE(app().wait_for([&] { return fits(large); }, 10s))
      << "shown " << large << " wide (was " << small << "), drawn " << app().prop("preview_frame", "frame_size").dump();
}

// Zoomed in on a paused picture, the picture is drawn again for the larger
// box it is shown in.
TEST_F(StillSizeJourney, AZoomedPausedPictureIsDrawnForItsNewSize) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  ASSERT_TRUE(app().key("Home"));
  const double small = app().rect("preview_frame").w;
  ASSERT_GT(small, 0);
  ASSERT_TRUE(app().wait_for([&] { return fits(small); }, 10s));
  ASSERT_TRUE(app().wheel("preview_frame", 480, {"ctrl"}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("PreviewState", "zoom").is_number() &&
                                          app().global("PreviewState", "zoom").get<double>() > 1.5; }, 10s))
      << "the preview did not zoom: " << app().global("PreviewState", "zoom").dump();
  const double zoomed = small * app().global("PreviewState", "zoom").get<double>();
  EXPECT_TRUE(app().wait_for([&] { return fits(zoomed); }, 10s))
      << "shown " << zoomed << " wide (was " << small << "), drawn "
      << app().prop("preview_frame", "frame_size").dump();
}

}  // namespace
}  // namespace journeys
