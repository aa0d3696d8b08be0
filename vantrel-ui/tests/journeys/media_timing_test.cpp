// A screen recording's varying frame rate: at each position of the playhead
// the preview shows the picture on screen in the file at that moment, at any
// speed and across a cut.

#include "journey.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace journeys {
namespace {

// 170 pictures, 320 x 180, ten 1/60 s apart and then two 1/5 s apart, over
// and over; each shows its number in the grey of its left half (number mod 16)
// and its right half (number / 16), 14 levels apart.
void make_screen_recording(const fs::path& file) {
  int status = 1;
  const std::string out = run_command(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
       "color=c=black:s=320x180:r=60:d=4.1,"
       "geq=lum='16+14*if(lt(X\\,160)\\,mod(N\\,16)\\,mod(floor(N/16)\\,16))':cb=128:cr=128",
       "-vf", "setpts='(floor(N/12)*34/60+if(lte(mod(N\\,12)\\,10)\\,mod(N\\,12)/60\\,10/60+1/5))/TB'", "-fps_mode",
       "vfr", "-video_track_timescale", "90000", "-c:v", "libx264", "-preset", "ultrafast", "-threads", "1",
       "-pix_fmt", "yuv420p", "-frames:v", "170", "-fflags", "+bitexact", file.string()},
      &status);
  ASSERT_EQ(status, 0) << "ffmpeg could not make " << file << ": " << out;
}

// The time of picture n in that file.
double picture_time(int n) {
  const int m = n % 12;
  return (n / 12) * 34.0 / 60 + (m <= 10 ? m / 60.0 : 10.0 / 60 + 0.2);
}

// The number a grey shows: full-range RGB of a limited-range level.
int level(double rgb) { return static_cast<int>(std::lround((rgb * 219.0 / 255.0) / 14.0)); }

TEST_F(Journey, AVariableRateClipShowsThePictureOnScreenAtThePlayhead) {
  const fs::path clip = root_ / "media" / "screen.mp4";
  ASSERT_NO_FATAL_FAILURE(make_screen_recording(clip));
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip));
  ASSERT_TRUE(app().key("Home"));
  auto shown = [&] {
    const Colour left = app().colour("preview_frame", {0.15, 0.3, 0.35, 0.7});
    const Colour right = app().colour("preview_frame", {0.65, 0.3, 0.85, 0.7});
    return level(right.g) * 16 + level(left.g);
  };
  // Through a stretch at 60 fps, one at 5 fps and into the next at 60.
  for (int step = 0; step <= 20; ++step) {
    if (step > 0) {
      const double before = playhead_seconds();
      ASSERT_TRUE(app().key("Right"));
      ASSERT_TRUE(app().wait_for([&] { return playhead_seconds() > before; })) << "Right did not step";
    }
    const double t = playhead_seconds();
    int due = 0;
    while (due + 1 < 170 && picture_time(due + 1) <= t + 1e-9) ++due;
    EXPECT_TRUE(app().wait_for([&] { return shown() == due; }, 5s))
        << "at " << t << " s the preview shows picture " << shown() << ", the file shows " << due;
  }
}

// At 1.5x, chosen in the inspector, the source moment at the playhead is
// one and a half times its time: the preview shows the picture on screen in
// the file then, not one of the neighbours a rounded frame would give.
TEST_F(Journey, AVariableRateClipAt1_5xShowsThePictureDue) {
  const fs::path clip = root_ / "media" / "screen.mp4";
  ASSERT_NO_FATAL_FAILURE(make_screen_recording(clip));
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip));
  ASSERT_TRUE(click_track(0.02));
  ASSERT_TRUE(app().wait_shown("rate_dropdown")) << "the inspector shows no speed";
  ASSERT_NO_FATAL_FAILURE(scroll_inspector_to({"rate_dropdown"}));
  const auto length = [&] { return clip_spans().empty() ? -1 : clip_spans()[0].second; };
  const std::int64_t before = length();
  ASSERT_TRUE(app().click("rate_dropdown"));
  ASSERT_TRUE(app().wait_shown("select_option:4"));
  ASSERT_TRUE(app().click("select_option:4"));
  ASSERT_TRUE(app().wait_for([&] { return length() > 0 && length() < before; })) << "1.5x did not reach the clip";
  // Nothing selected, so that Right steps the playhead rather than nudge the clip.
  ASSERT_TRUE(app().click("lanes_area", {0.95, 0.95}));
  ASSERT_TRUE(app().wait_for([&] { return !app().shown("rate_dropdown"); })) << "the clip stayed selected";
  ASSERT_TRUE(app().key("Home"));
  ASSERT_TRUE(app().wait_for([&] { return playhead_seconds() == 0; })) << "Home did not reach the start";
  auto shown = [&] {
    const Colour left = app().colour("preview_frame", {0.15, 0.3, 0.35, 0.7});
    const Colour right = app().colour("preview_frame", {0.65, 0.3, 0.85, 0.7});
    return level(right.g) * 16 + level(left.g);
  };
  for (int step = 0; step <= 24; ++step) {
    if (step > 0) {
      const double at = playhead_seconds();
      ASSERT_TRUE(app().key("Right"));
      ASSERT_TRUE(app().wait_for([&] { return playhead_seconds() > at; })) << "Right did not step";
    }
    const double t = playhead_seconds() * 1.5;
    int due = 0;
    while (due + 1 < 170 && picture_time(due + 1) <= t + 0.0005) ++due;
    EXPECT_TRUE(app().wait_for([&] { return shown() == due; }, 5s))
        << "at " << t << " s of the file the preview shows picture " << shown() << ", the file shows " << due;
  }
}

// Ctrl+B a little after 5 s, between two frames at the file's average rate
// (5100/239 fps), where the frame a cut would round to lies furthest from
// the cut: the second part goes on where the first ends, so through the cut
// and past it the preview shows the picture on screen in the file at each
// position of the playhead. A part started at the rounded frame would show
// the pictures of the 60 fps stretch after it a picture early or late.
TEST_F(Journey, ASplitVariableRateClipShowsThePictureDueAcrossTheCut) {
  const fs::path clip = root_ / "media" / "screen.mp4";
  ASSERT_NO_FATAL_FAILURE(make_screen_recording(clip));
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip));
  const json rate = app().global("Session", "project")["timeline"];
  const double fps = rate.value("rate_num", 0.0) / std::max(1.0, rate.value("rate_den", 1.0));
  ASSERT_GT(fps, 0);
  std::int64_t cut = 0;
  double furthest = -1;
  for (auto t = std::lround(5 * fps); t <= std::lround(5.5 * fps); ++t) {
    const double frames = static_cast<double>(t) / fps * 5100 / 239;
    const double off = std::abs(frames - std::round(frames));
    if (off > furthest) furthest = off, cut = t;
  }
  const auto at = [&] { return app().global("TimelineState", "playhead").get<std::int64_t>(); };

  // Nothing selected, so that Right and Left step the playhead; two clicks
  // on the ruler tell where a third puts it near the cut.
  ASSERT_TRUE(app().click("lanes_area", {0.95, 0.95}));
  ASSERT_TRUE(app().click("toolbar_fit"));
  ASSERT_NO_FATAL_FAILURE(seek_to(0.3));
  ASSERT_TRUE(app().wait_for([&] { return at() > 0; })) << app().text("toolbar_timecode");
  const auto t1 = static_cast<double>(at());
  ASSERT_NO_FATAL_FAILURE(seek_to(0.6));
  ASSERT_TRUE(app().wait_for([&] { return at() > t1; })) << app().text("toolbar_timecode");
  const auto t2 = static_cast<double>(at());
  ASSERT_NO_FATAL_FAILURE(seek_to(0.3 + (static_cast<double>(cut) - t1) / (t2 - t1) * 0.3));
  ASSERT_TRUE(app().wait_for([&] { return std::abs(at() - cut) < 15; })) << app().text("toolbar_timecode");
  for (int n = 0; n < 30 && at() != cut; ++n) {
    const std::int64_t before = at();
    ASSERT_TRUE(app().key(before < cut ? "Right" : "Left"));
    ASSERT_TRUE(app().wait_for([&] { return at() != before; })) << "the playhead did not step";
  }
  ASSERT_EQ(at(), cut);
  // The clip selected, and split where the playhead is.
  ASSERT_TRUE(app().click("track_lane", {0.2, 0.5}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }));
  ASSERT_EQ(at(), cut) << "selecting the clip moved the playhead";
  ASSERT_TRUE(app().key("Ctrl+B"));
  ASSERT_TRUE(app().wait_for([&] { return clip_spans().size() == 2; })) << "Ctrl+B did not split the clip";
  ASSERT_EQ(clip_spans()[1].first, cut);
  ASSERT_TRUE(app().click("lanes_area", {0.95, 0.95}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == ""; }));

  auto shown = [&] {
    const Colour left = app().colour("preview_frame", {0.15, 0.3, 0.35, 0.7});
    const Colour right = app().colour("preview_frame", {0.65, 0.3, 0.85, 0.7});
    return level(right.g) * 16 + level(left.g);
  };
  for (int n = 0; n < 3; ++n) {
    const std::int64_t before = at();
    ASSERT_TRUE(app().key("Left"));
    ASSERT_TRUE(app().wait_for([&] { return at() != before; })) << "Left did not step";
  }
  // From before the cut through the 5 fps stretch after it and the 60 fps
  // stretch that follows.
  for (int step = 0; step <= static_cast<int>(std::lround(0.6 * fps)); ++step) {
    if (step > 0) {
      const std::int64_t before = at();
      ASSERT_TRUE(app().key("Right"));
      ASSERT_TRUE(app().wait_for([&] { return at() > before; })) << "Right did not step";
    }
    const double t = static_cast<double>(at()) / fps;
    int due = 0;
    while (due + 1 < 170 && picture_time(due + 1) <= t + 1e-9) ++due;
    EXPECT_TRUE(app().wait_for([&] { return shown() == due; }, 5s))
        << "at " << t << " s (the cut at " << static_cast<double>(cut) / fps << " s) the preview shows picture "
        << shown() << ", the file shows " << due;
  }
}

// A 25 fps clip with sound, split with Ctrl+B where a frame begins (1 s),
// and the second part's left edge dragged out under the magnet to where no
// frame begins: the part goes on hearing and showing what it did, so its
// strips start that much earlier in the file, not at a frame rounded to.
TEST_F(Journey, APartDraggedOutBetweenTwoFramesStartsWhereItsFileWasThere) {
  const fs::path file = root_ / "media" / "pal.mp4";
  int status = 1;
  const std::string made = run_command(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
       "testsrc=size=320x180:rate=25:duration=4", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4",
       "-c:v", "libx264", "-preset", "ultrafast", "-threads", "1", "-pix_fmt", "yuv420p", "-c:a", "aac",
       "-fflags", "+bitexact", file.string()},
      &status);
  ASSERT_EQ(status, 0) << "ffmpeg could not make " << file << ": " << made;
  ASSERT_NO_FATAL_FAILURE(start_with_clip(file));
  ASSERT_EQ(app().global("TimelineState", "magnet_enabled"), true);
  const json rate = app().global("Session", "project")["timeline"];
  const auto num = rate.value("rate_num", 0LL), den = rate.value("rate_den", 1LL);
  ASSERT_TRUE(num > 0 && den > 0 && num % den == 0) << num << "/" << den;
  const std::int64_t cut = num / den;
  const auto at = [&] { return app().global("TimelineState", "playhead").get<std::int64_t>(); };
  ASSERT_TRUE(app().click("toolbar_fit"));
  ASSERT_TRUE(app().click("lanes_area", {0.95, 0.95}));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == ""; }));
  ASSERT_TRUE(app().key("Home"));
  ASSERT_TRUE(app().wait_for([&] { return at() == 0; }));
  while (at() < cut) {
    const std::int64_t before = at();
    ASSERT_TRUE(app().key("Right"));
    ASSERT_TRUE(app().wait_for([&] { return at() > before; })) << "Right did not step";
  }
  ASSERT_EQ(at(), cut);
  ASSERT_TRUE(click_track(0.1));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") != ""; }));
  ASSERT_TRUE(app().key("Ctrl+B"));
  ASSERT_TRUE(app().wait_for([&] { return clip_spans().size() == 2; })) << "Ctrl+B did not split the clip";
  ASSERT_EQ(clip_spans()[1].first, cut);

  const auto second = [&] {
    for (const auto& c : projection_clips()) {
      if (c.value("start", -1LL) == cut) return c;
    }
    return json();
  };
  const std::string id = second().value("id", "");
  ASSERT_TRUE(click_track(0.7));
  ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == id; }));
  std::string item;
  ASSERT_TRUE(app().wait_for([&] {
    for (int i = 0; i < 4 && item.empty(); ++i) {
      if (app().prop("timeline_clip:" + std::to_string(i), "clip_id") == id) item = "timeline_clip:" + std::to_string(i);
    }
    return !item.empty();
  }));
  const json before = second();
  const auto length = before.value("duration", 0LL);
  const double from = before.value("source_start_seconds", -1.0);
  ASSERT_NEAR(from, 1.0, 1e-4);
  // About seven ticks out, which no whole number of frames makes.
  const Rect part = app().rect(item), area = app().rect("lanes_area");
  const double x = part.x - 7.4 * part.w / static_cast<double>(length);
  ASSERT_TRUE(app().drag(item + "/left_trim_zone", {0.5, 0.5}, "lanes_area",
                         {(x - area.x) / area.w, (part.y + part.h / 2 - area.y) / area.h}));
  ASSERT_TRUE(app().wait_for([&] { return second().value("duration", 0LL) > length; })) << "the edge did not move";
  const json after = second();
  const auto out = after.value("duration", 0LL) - length;
  ASSERT_NE(out * 25 * den % num, 0) << "the edge went out by " << out << " ticks, a whole number of frames";
  EXPECT_NEAR(after.value("source_start_seconds", -1.0), from - static_cast<double>(out * den) / static_cast<double>(num),
              1e-4)
      << "dragged out by " << out << " ticks";
}

}  // namespace
}  // namespace journeys
