// Journeys of photos stored sideways or mirrored, as cameras and phones write
// them: each Exif Orientation stands upright on its media card, and a mirrored
// and turned one stays upright in the preview, after a save and a reopen, and
// in the export.

#include "journey.hpp"

#include "../../../tests/support/exif_photo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace journeys {
namespace {

// The stored photo (64 x 36) is four quadrants: red at its top left, green at
// its top right, blue at its bottom left, white at its bottom right.
char stored_quadrant(double u, double v) {
  if (v < 0.5) return u < 0.5 ? 'r' : 'g';
  return u < 0.5 ? 'b' : 'w';
}

// The quadrant colour a point shown at (a, b) of the upright picture (as
// fractions of its width and height) comes from, for Exif Orientation `o`.
char shown_quadrant(int o, double a, double b) {
  double u = a, v = b;
  switch (o) {
    case 2: u = 1 - a; break;
    case 3: u = 1 - a, v = 1 - b; break;
    case 4: v = 1 - b; break;
    case 5: u = b, v = a; break;
    case 6: u = b, v = 1 - a; break;
    case 7: u = 1 - b, v = 1 - a; break;
    case 8: u = 1 - b, v = a; break;
    default: break;
  }
  return stored_quadrant(u, v);
}

// Which quadrant colour `c` is, by its strongest channels: a card may dim
// its poster.
char quadrant_of(const Colour& c) {
  const double top = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
  if (top < 110) return '?';
  if (low > 0.75 * top) return 'w';
  const auto strong = [&](double x) { return x > 0.75 * top; };
  if (strong(c.r) && !strong(c.g) && !strong(c.b)) return 'r';
  if (!strong(c.r) && strong(c.g) && !strong(c.b)) return 'g';
  if (!strong(c.r) && !strong(c.g) && strong(c.b)) return 'b';
  return '?';
}

std::string text_of(const Colour& c) {
  std::ostringstream out;
  out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
  return out.str();
}

class PhotoJourney : public Journey {
 protected:
  // The photo stored with Exif Orientation `o` (1: none written).
  fs::path make_photo(int o) {
    const fs::path stored = root_ / "media" / "stored.jpg";
    if (!fs::exists(stored)) {
      int status = 1;
      const std::string out = run_command(
          {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
           "color=c=red:s=64x36,drawbox=x=32:y=0:w=32:h=18:c=lime:t=fill,drawbox=x=0:y=18:w=32:h=18:c=blue:t=fill,"
           "drawbox=x=32:y=18:w=32:h=18:c=white:t=fill",
           "-frames:v", "1", "-update", "1", "-pix_fmt", "yuvj444p", "-q:v", "1", stored.string()},
          &status);
      EXPECT_EQ(status, 0) << "ffmpeg could not make the photo: " << out;
    }
    const fs::path photo = root_ / "media" / ("photo_" + std::to_string(o) + ".jpg");
    EXPECT_TRUE(vantrel_test::write_with_exif_orientation(stored, photo, o)) << "could not write " << photo;
    return photo;
  }

  // The media card (its index among the cards) whose caption is `name`; -1.
  int card_of(const std::string& name) {
    for (int i = 0; i < 16; ++i) {
      const std::string path = "media_card_*:" + std::to_string(i);
      if (!app().shown(path)) return -1;
      if (app().text(path + "/media_caption") == name) return i;
    }
    return -1;
  }

  void import_photo(const fs::path& file) {
    ASSERT_TRUE(app().click("import_button"));
    ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Import";
    ASSERT_TRUE(app().choose_file(file));
    ASSERT_TRUE(app().wait_for([&] { return card_of(file.filename().string()) >= 0; }))
        << "no card for " << file.filename();
  }

  // Orientations `first` to `first + 3` imported into a new project: each
  // card's poster shows the photo upright, so its top row holds the
  // quadrants the orientation puts there (a card crops its poster to fill
  // it, and its middle still reaches both halves of a portrait photo). Four
  // to a project, so that every card is in sight.
  void expect_cards_upright(int first) {
    ASSERT_NO_FATAL_FAILURE(start_new_project());
    for (int o = first; o < first + 4; ++o) ASSERT_NO_FATAL_FAILURE(import_photo(make_photo(o)));
    for (int o = first; o < first + 4; ++o) {
      SCOPED_TRACE("orientation " + std::to_string(o));
      const int card = card_of("photo_" + std::to_string(o) + ".jpg");
      ASSERT_GE(card, 0);
      const std::string poster = "media_card_*:" + std::to_string(card) + "/media_thumbnail";
      ASSERT_TRUE(app().wait_for([&] { return app().prop(poster, "active") == true; })) << "no poster";
      const Rect box = app().rect(poster);
      ASSERT_GT(box.h, 0);
      ASSERT_LT(box.y + 0.35 * box.h, app().rect("toolbar_split").y) << "the card is out of sight";
      const double f = o >= 5 ? (36.0 / 64) * box.h / box.w : 1.0;
      for (const double a : {0.25, 0.75}) {
        const double x = 0.5 + (a - 0.5) * f;
        const auto shown = [&] { return app().colour(poster, {x - 0.05 * f, 0.12, x + 0.05 * f, 0.3}); };
        EXPECT_TRUE(app().wait_for([&] { return quadrant_of(shown()) == shown_quadrant(o, a, 0.25); }, 10s))
            << "the poster's top " << (a < 0.5 ? "left" : "right") << " shows " << text_of(shown()) << ", not "
            << shown_quadrant(o, a, 0.25);
      }
    }
  }

  // The upright photo (`portrait`: 36 x 64, else 64 x 36) fitted into the 16:9
  // preview: its quadrants against those orientation `o` puts there.
  void expect_preview_upright(int o, const std::string& when) {
    const bool portrait = o >= 5;
    const double half_w = portrait ? (36.0 / 64) * (9.0 / 16) / 2 : 0.5;
    for (const double a : {0.25, 0.75}) {
      for (const double b : {0.25, 0.75}) {
        const double x = 0.5 + (a - 0.5) * 2 * half_w, y = b;
        const auto shown = [&] { return app().colour("preview_frame", {x - 0.03, y - 0.08, x + 0.03, y + 0.08}); };
        EXPECT_TRUE(app().wait_for([&] { return quadrant_of(shown()) == shown_quadrant(o, a, b); }, 10s))
            << when << ": the preview at (" << a << ", " << b << ") of the photo shows " << text_of(shown())
            << ", not " << shown_quadrant(o, a, b);
      }
    }
  }
};

TEST_F(PhotoJourney, TheUnturnedOrientationsStandUprightOnTheirCards) { expect_cards_upright(1); }
TEST_F(PhotoJourney, TheTurnedOrientationsStandUprightOnTheirCards) { expect_cards_upright(5); }

// A photo mirrored and turned (Exif Orientation 7) on the timeline: upright in
// the preview, still so once the project is saved, closed and opened again,
// and in the exported file.
TEST_F(PhotoJourney, AMirroredPhotoStaysUprightThroughSaveReopenAndExport) {
  constexpr int o = 7;
  const fs::path photo = make_photo(o);
  ASSERT_NO_FATAL_FAILURE(start_new_project());
  ASSERT_NO_FATAL_FAILURE(import_photo(photo));
  ASSERT_NO_FATAL_FAILURE(drop_clip_on_timeline());
  ASSERT_TRUE(app().key("Home"));
  ASSERT_NO_FATAL_FAILURE(expect_preview_upright(o, "placed"));
  // The clip's strip tile on the timeline stands upright too.
  ASSERT_TRUE(click_track(0.02));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }));
  ASSERT_TRUE(app().wait_shown("clip_tile")) << "the clip shows no tile";
  for (const double a : {0.25, 0.75}) {
    const double x = a < 0.5 ? 0.12 : 0.68;
    const auto shown = [&] { return app().colour("clip_tile", {x, 0.12, x + 0.2, 0.3}); };
    EXPECT_TRUE(app().wait_for([&] { return quadrant_of(shown()) == shown_quadrant(o, a, 0.25); }, 10s))
        << "the tile's top " << (a < 0.5 ? "left" : "right") << " shows " << text_of(shown()) << ", not "
        << shown_quadrant(o, a, 0.25);
  }

  const fs::path project = root_ / "projects" / "Mirrored.vantrel";
  fs::create_directories(project.parent_path());
  ASSERT_NO_FATAL_FAILURE(save_as(project));
  ASSERT_TRUE(app().click("top_bar_close"));
  ASSERT_TRUE(app().wait_shown("RecentList"));
  ASSERT_TRUE(app().key("Ctrl+O"));
  ASSERT_TRUE(app().wait_file_dialog()) << "no file dialog after Ctrl+O";
  ASSERT_TRUE(app().choose_file(project));
  ASSERT_TRUE(app().wait_for(
      [&] { return app().global("Session", "title") == "Mirrored" && app().global("Session", "opening") == false; },
      60s))
      << "the saved project did not open again";
  ASSERT_TRUE(app().wait_shown("lanes_area"));
  ASSERT_TRUE(app().key("Home"));
  ASSERT_NO_FATAL_FAILURE(expect_preview_upright(o, "reopened"));

  std::string rgb;
  ASSERT_NO_FATAL_FAILURE(export_and_read_frame(root_ / "exports" / "mirrored.mp4", 3, rgb));
  // The canvas is 16:9: its size from the bytes of one RGB picture.
  const int height = static_cast<int>(std::lround(std::sqrt(rgb.size() / 3.0 * 9 / 16)));
  const int width = height * 16 / 9;
  ASSERT_EQ(std::size_t(width) * height * 3, rgb.size()) << "the export is not 16:9";
  const double half_w = (36.0 / 64) * (9.0 / 16) / 2;
  for (const double a : {0.25, 0.75}) {
    for (const double b : {0.25, 0.75}) {
      const double x = 0.5 + (a - 0.5) * 2 * half_w;
      const Colour c = box_colour(rgb, width, height, {x - 0.03, b - 0.08, x + 0.03, b + 0.08});
      EXPECT_EQ(quadrant_of(c), shown_quadrant(o, a, b))
          << "the export at (" << a << ", " << b << ") of the photo shows " << text_of(c);
    }
  }
}

}  // namespace
}  // namespace journeys
