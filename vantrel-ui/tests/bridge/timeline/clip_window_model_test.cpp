// A lane's clips near the view: rows come and go as the window moves, rows
// that stay keep their place, pinned clips stay wherever they are, and the
// source's own changes (a clip moved out of view, removed, added) follow.

#include "../../qt_app.hpp"

#include "vantrel_ui/bridge/timeline/clip_window_model.hpp"
#include "vantrel_ui/bridge/timeline/plain_clip_layer.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <utility>

#include <QAbstractItemModelTester>
#include <QPainter>
#include <QSignalSpy>

namespace vantrel_ui {
namespace {

QVariantMap clip(const QString& id, int start, int duration) {
  return {{"id", id}, {"name", "Clip " + id}, {"base_start", start}, {"duration", duration}};
}

class ClipWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::app();
    // Ten 90-tick clips, 100 ticks apart: 0, 100, ... 900.
    QVariantList rows;
    for (int i = 0; i < 10; ++i) rows << clip(QString::number(i), i * 100, 90);
    source.sync(rows);
    window.set_source(QVariant::fromValue(static_cast<QObject*>(&source)));
    // At 1 px per tick a 100-px view spans 100 ticks: the window is the view
    // and 100 ticks either side.
    window.set_zoom(1.0);
    window.set_view_width(100.0);
  }
  QStringList ids() const { return window.keys(); }

  RowModel source;
  ClipWindowModel window;
  QAbstractItemModelTester tester{&window, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(ClipWindow, ShowsTheClipsThatMeetTheWindowIncludingPartlyCoveredOnes) {
  // Window -100 .. 200: clip 2 starts on the right edge.
  EXPECT_EQ(window.first_tick(), -100.0);
  EXPECT_EQ(window.last_tick(), 200.0);
  EXPECT_EQ(ids(), (QStringList{"0", "1", "2"}));
  // Every field of the source reads through.
  const QHash<int, QByteArray> roles = window.roleNames();
  EXPECT_EQ(window.data(window.index(1), roles.key("name")).toString(), "Clip 1");
  EXPECT_EQ(window.data(window.index(2), roles.key("base_start")).toInt(), 200);
}

TEST_F(ClipWindow, ScrollingBringsClipsInAndLetsFarOnesGoKeepingTheRest) {
  QSignalSpy inserted(&window, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&window, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&window, &QAbstractItemModel::modelReset);
  window.set_scroll_x(-20.0);  // within the slack: nothing moves
  EXPECT_EQ(ids(), (QStringList{"0", "1", "2"}));
  EXPECT_EQ(inserted.count(), 0);
  window.set_scroll_x(-450.0);  // view 450 .. 550, window 350 .. 650
  EXPECT_EQ(ids(), (QStringList{"3", "4", "5", "6"}));
  EXPECT_EQ(reset.count(), 0);
  window.set_scroll_x(-500.0);  // right margin 50 < 75: window 400 .. 700
  EXPECT_EQ(ids(), (QStringList{"3", "4", "5", "6", "7"}));
  // Only the new clip was inserted; the others kept their rows.
  EXPECT_EQ(inserted.count(), 2);
  EXPECT_GE(removed.count(), 1);
}

TEST_F(ClipWindow, PinnedClipsStayOutsideTheWindow) {
  window.set_pinned({"1"});  // being dragged
  window.set_scroll_x(-800.0);
  EXPECT_EQ(ids(), (QStringList{"1", "7", "8", "9"}));
  window.set_pinned({""});  // released
  EXPECT_EQ(ids(), (QStringList{"7", "8", "9"}));
}

TEST_F(ClipWindow, FollowsTheSourceMovesAdditionsAndRemovals) {
  QSignalSpy changed(&window, &QAbstractItemModel::dataChanged);
  QVariantList rows;
  for (int i = 0; i < 10; ++i) rows << clip(QString::number(i), i * 100, 90);
  // Clip 1 moves far away, clip 9 moves into view, clip 0 is renamed, a new
  // clip lands in view and clip 2 is removed.
  rows[1] = clip("1", 5000, 90);
  rows[9] = clip("9", 150, 20);
  rows[0] = QVariantMap{{"id", "0"}, {"name", "Renamed"}, {"base_start", 0}, {"duration", 90}};
  rows.removeAt(2);
  rows.insert(1, clip("new", 50, 10));
  source.sync(rows);
  EXPECT_EQ(ids(), (QStringList{"0", "new", "9"}));
  EXPECT_GE(changed.count(), 1);
  const int name = window.roleNames().key("name");
  EXPECT_EQ(window.data(window.index(0), name).toString(), "Renamed");
}

// Rows added at the end of the source, or cut from its end, as a project
// going into the models in stages brings them, leave the window as a window
// over the whole list made afresh shows it, wherever the view is: an added
// clip that starts before the last, a long one, one pinned far away.
TEST_F(ClipWindow, RowsAddedAndCutAtTheEndShowAsTheWholeListDoes) {
  window.set_pinned({"3"});
  auto rows_from = [](int first, int count, int start, int step, int duration) {
    QVector<QVariantMap> out;
    for (int i = 0; i < count; ++i) out << clip(QString::number(first + i), start + i * step, duration);
    return out;
  };
  const struct Step {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"clips after the last", [&] { ASSERT_TRUE(source.append(rows_from(10, 20, 1000, 100, 90))); }},
      {"a long clip", [&] { ASSERT_TRUE(source.append(rows_from(30, 1, 3000, 0, 2000))); }},
      {"a clip before the last", [&] { ASSERT_TRUE(source.append(rows_from(31, 1, 450, 0, 30))); }},
      {"the end cut", [&] { source.keep_first(25); }},
      {"clips after the cut", [&] { ASSERT_TRUE(source.append(rows_from(40, 5, 2500, 100, 90))); }},
      {"all but the first two cut", [&] { source.keep_first(2); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    RowModel whole;
    whole.sync(source.to_list());
    ClipWindowModel afresh;
    afresh.set_source(QVariant::fromValue(static_cast<QObject*>(&whole)));
    afresh.set_zoom(1.0);
    afresh.set_view_width(100.0);
    afresh.set_pinned({"3"});
    for (double x : {0.0, -450.0, -1500.0, -2600.0, -4400.0}) {
      window.set_scroll_x(x);
      afresh.set_scroll_x(x);
      EXPECT_EQ(ids(), afresh.keys()) << "scrolled to " << x;
    }
  }
}

TEST_F(ClipWindow, WithoutAViewEveryClipIsShown) {
  window.set_view_width(0.0);
  EXPECT_EQ(window.count(), 10);
  window.set_source(QVariant());
  EXPECT_EQ(window.count(), 0);
}

// ---- clips painted instead of given an item ------------------------------

QVariantMap media_clip(const QString& id, int start, int duration, const QVariantMap& extra = {}) {
  QVariantMap r = clip(id, start, duration);
  r.insert("media_id", "7");
  r.insert("kind", "video");
  r.insert("has_audio", true);
  r.insert("source_start_seconds", 1.5);
  r.insert("speed", 2.0);
  r.insert("beat_ticks", QVariantList{});
  r.insert("fade_in", 0.0);
  r.insert("fade_out", 0.0);
  for (auto it = extra.constBegin(); it != extra.constEnd(); ++it) r.insert(it.key(), it.value());
  return r;
}

TEST(PlainClips, WhichClipsArePainted) {
  testing::app();
  using Facts = ClipWindowModel::RowFacts;
  Facts plain;
  plain.placed = true;
  plain.media_id = "7";
  Facts beats = plain;
  beats.has_beats = true;
  Facts fades = plain;
  fades.has_fades = true;
  Facts badges = plain;
  badges.volume = 0.5;
  badges.speed_text = "2x";
  Facts keyed = plain;
  keyed.volume_keyed = true;
  Facts no_media = plain;
  no_media.media_id.clear();
  Facts solid = plain;
  solid.kind = "solid";
  Facts unplaced = plain;
  unplaced.placed = false;
  constexpr int video = 0, audio = 1, text = 2;
  struct Case {
    const char* tag;
    Facts row;
    int kind;
    double width;
    bool painted;
  } cases[] = {
      {"narrow picture", plain, video, 12, true},
      {"picture with its name band and length", plain, video, 300, true},
      {"sound", plain, audio, 300, true},
      {"text lane", plain, text, 12, false},
      {"no medium (generated)", no_media, video, 12, false},
      {"solid fill", solid, video, 12, false},
      {"not placed", unplaced, video, 12, false},
      {"beat ticks from 24 px", beats, video, 30, false},
      {"beat ticks hidden up to 24 px", beats, video, 24, true},
      {"fade curves on sound are painted too", fades, audio, 300, true},
      {"a fade on a picture shows only its badge", fades, video, 300, true},
      {"badges are painted too", badges, audio, 300, true},
      {"volume envelope on sound from 40 px", keyed, audio, 40.5, false},
      {"volume envelope hidden up to 40 px", keyed, audio, 40, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClipWindowModel::paints_plain(c.row, c.kind, c.width), c.painted) << c.tag;
  }
}

QVariantMap beats() { return {{"beat_ticks", QVariantList{3, 6}}}; }

class PlainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::app();
    // Ten 10-tick clips, 20 ticks apart, on a picture lane, each with beat
    // ticks (shown from 24 px); at zoom 2 they are 20 px wide.
    QVariantList rows;
    for (int i = 0; i < 10; ++i) rows << media_clip(QString::number(i), i * 20, 10, beats());
    source.sync(rows);
    window.set_source(QVariant::fromValue(static_cast<QObject*>(&source)));
    window.set_track_kind(0);
    window.set_paint_plain(true);
    window.set_zoom(2.0);
    window.set_view_width(100.0);
  }
  QStringList painted() const {
    QStringList out;
    for (const auto& p : window.painted()) out << p.key;
    return out;
  }

  RowModel source;
  ClipWindowModel window;
  QAbstractItemModelTester tester{&window, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(PlainWindow, ClipsArePaintedUntilTheZoomShowsTheirBeats) {
  // View 0 .. 50 ticks, window -50 .. 100.
  EXPECT_TRUE(window.keys().isEmpty());
  EXPECT_EQ(painted(), (QStringList{"0", "1", "2", "3", "4", "5"}));
  const auto& first = window.painted()[1];
  EXPECT_EQ(first.start, 20.0);
  EXPECT_EQ(first.duration, 10.0);
  EXPECT_EQ(first.media_id, "7");
  EXPECT_EQ(first.source_start_s, 1.5);
  EXPECT_EQ(first.speed, 2.0);
  EXPECT_TRUE(first.has_audio);

  EXPECT_EQ(first.name, "Clip 1");
  // At zoom 5.5 the clips are 55 px wide and show their beat ticks: items,
  // and nothing painted.
  QSignalSpy painted_changed(&window, &ClipWindowModel::painted_changed);
  window.set_zoom(5.5);  // view 0 .. 18 ticks, window -18 .. 36
  EXPECT_TRUE(painted().isEmpty());
  EXPECT_EQ(window.keys(), (QStringList{"0", "1"}));
  EXPECT_EQ(painted_changed.count(), 1);
  window.set_zoom(2.0);
  EXPECT_TRUE(window.keys().isEmpty());
}

TEST_F(PlainWindow, WholeAndPinnedClipsGetItemsAndTheLaneFindsPaintedOnes) {
  window.set_whole({"2"});  // under the pointer
  window.set_pinned({"9"});  // being dragged, far from the view
  EXPECT_EQ(window.keys(), (QStringList{"2", "9"}));
  EXPECT_EQ(painted(), (QStringList{"0", "1", "3", "4", "5"}));
  // Clip 1 covers 40 .. 60 px; 60 is clip 1's end and the gap's start.
  EXPECT_EQ(window.painted_at(40.0), "1");
  EXPECT_EQ(window.painted_at(59.9), "1");
  EXPECT_EQ(window.painted_at(60.0), "");
  EXPECT_EQ(window.painted_at(85.0), "") << "clip 2 has its item";
}

TEST_F(PlainWindow, AnEditThatAddsDetailGivesTheClipItsItem) {
  QVariantList rows;
  for (int i = 0; i < 10; ++i) rows << media_clip(QString::number(i), i * 20, 10, {{"speed_text", "2x"}});
  source.sync(rows);
  window.set_zoom(3.0);  // 30 px: beat ticks and sound fades would show
  EXPECT_TRUE(window.keys().isEmpty());
  rows[1] = media_clip("1", 20, 10, beats());
  source.sync(rows);
  EXPECT_EQ(window.keys(), (QStringList{"1"}));
  EXPECT_FALSE(painted().contains("1"));
  // A sound lane shows its volume keyframes from 40 px, a picture lane
  // never.
  rows[0] = media_clip("0", 0, 10, {{"volume_keyframed", true}, {"fade_out", 0.2}});
  source.sync(rows);
  EXPECT_EQ(window.keys(), (QStringList{"1"}));
  window.set_track_kind(1);
  EXPECT_EQ(window.keys(), (QStringList{"1"}));
  window.set_zoom(4.5);  // 45 px
  EXPECT_EQ(window.keys(), (QStringList{"0", "1"}));
  // Painting off: every clip in the window has its item.
  const int in_window = window.count() + window.painted_count();
  window.set_paint_plain(false);
  EXPECT_EQ(window.painted_count(), 0);
  EXPECT_EQ(window.count(), in_window);
}

// A source that counts what is read of it.
class CountedRows : public RowModel {
 public:
  QVariant data(const QModelIndex& index, int role) const override {
    ++reads;
    return RowModel::data(index, role);
  }
  mutable int reads = 0;
};

QStringList keys_of(const QVector<ClipWindowModel::Painted>& painted) {
  QStringList out;
  for (const auto& p : painted) out << p.key;
  return out;
}

// A new snapshot that changes, adds, removes or moves a few clips of a long
// lane has the window read those rows only, not every row again for each
// change; and the window ends as one made afresh over the same rows.
TEST(ClipWindowSnapshots, OnlyTheRowsASnapshotChangesAreReadAgain) {
  testing::app();
  constexpr int kClips = 400;
  QVariantList rows;
  for (int i = 0; i < kClips; ++i) rows << media_clip(QString::number(i), i * 20, 10);
  CountedRows source;
  source.sync(rows);
  ClipWindowModel window;
  window.set_source(QVariant::fromValue(static_cast<QObject*>(&source)));
  window.set_track_kind(0);
  window.set_paint_plain(true);
  window.set_zoom(2.0);
  window.set_view_width(100.0);
  ASSERT_FALSE(window.painted().isEmpty());
  const int fields = media_clip("x", 0, 1).size();

  struct Step {
    const char* what;
    std::function<void(QVariantList&)> edit;
    int rows_read;  // at most this many rows' fields are read
  } steps[] = {
      {"a painted clip renamed", [](QVariantList& r) { r[2] = media_clip("2", 40, 10, {{"name", "Two"}}); }, 1},
      {"every clip 1 tick later",
       [](QVariantList& r) {
         for (int i = 0; i < r.size(); ++i) {
           QVariantMap m = r[i].toMap();
           m["base_start"] = m["base_start"].toInt() + 1;
           r[i] = m;
         }
       },
       kClips},
      {"a clip removed and one added", [](QVariantList& r) { r.removeAt(1); r.insert(3, media_clip("new", 70, 5)); }, 1},
      {"a clip moved far along", [](QVariantList& r) { r.move(0, 200); }, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.edit(rows);
    source.reads = 0;
    source.sync(rows);
    EXPECT_LE(source.reads, (step.rows_read + 2) * (fields + 2));

    ClipWindowModel fresh;
    fresh.set_source(QVariant::fromValue(static_cast<QObject*>(&source)));
    fresh.set_track_kind(0);
    fresh.set_paint_plain(true);
    fresh.set_zoom(2.0);
    fresh.set_view_width(100.0);
    EXPECT_EQ(window.keys(), fresh.keys());
    EXPECT_EQ(keys_of(window.painted()), keys_of(fresh.painted()));
    EXPECT_TRUE(window.painted() == fresh.painted());
  }
  const auto two = std::find_if(window.painted().cbegin(), window.painted().cend(),
                                [](const ClipWindowModel::Painted& p) { return p.key == "2"; });
  ASSERT_NE(two, window.painted().cend());
  EXPECT_EQ(two->name, "Two");

  // The window looks near the view only, so a long clip that starts far
  // before it and a pinned clip far after it must still be found: in the
  // rows in order of start, the first clip now lasts into the view and the
  // last one is being dragged.
  QVariantList ordered;
  for (int i = 0; i < kClips; ++i) ordered << media_clip(QString::number(i), i * 20, 10);
  ordered[0] = media_clip("0", -5000, 6000, beats());
  source.sync(ordered);
  window.set_scroll_x(-2000.0);  // the view from tick 1000
  window.set_pinned({QString::number(kClips - 1)});
  EXPECT_EQ(window.keys(), (QStringList{"0", QString::number(kClips - 1)}));
  QStringList meeting;
  for (int i = 1; i < kClips; ++i) {
    if (i * 20 + 10 >= window.first_tick() && i * 20 <= window.last_tick()) meeting << QString::number(i);
  }
  ASSERT_FALSE(meeting.isEmpty());
  EXPECT_EQ(keys_of(window.painted()), meeting);
}

TEST(PlainTiles, ATileIsCutToTheClipWithTheMatchingPartOfItsPicture) {
  QImage wide(200, 100, QImage::Format_ARGB32);  // twice as wide as high
  wide.fill(Qt::red);
  using Fit = PlainClipLayer::Fit;
  PlainClipLayer::Tile t;
  // A 64 x 50 tile over a 20-px clip, stretched: the left 20/64 of the picture.
  ASSERT_TRUE(PlainClipLayer::cut_tile({100, 5, 64, 50}, {100, 5, 20, 50}, wide, Fit::Stretch, &t));
  EXPECT_EQ(t.target, QRectF(100, 5, 20, 50));
  EXPECT_DOUBLE_EQ(t.source.x(), 0.0);
  EXPECT_DOUBLE_EQ(t.source.width(), 200.0 * 20 / 64);
  EXPECT_DOUBLE_EQ(t.source.height(), 100.0);
  // Covering: the 64 x 50 box takes a 128 x 100 middle of the picture, and
  // the tile starting 10 px left of the clip shows from 10/64 of it.
  ASSERT_TRUE(PlainClipLayer::cut_tile({90, 5, 64, 50}, {100, 5, 20, 50}, wide, Fit::Cover, &t));
  EXPECT_EQ(t.target, QRectF(100, 5, 20, 50));
  EXPECT_DOUBLE_EQ(t.source.x(), 36.0 + 128.0 * 10 / 64);
  EXPECT_DOUBLE_EQ(t.source.width(), 128.0 * 20 / 64);
  // Outside the clip, or without a picture: nothing.
  EXPECT_FALSE(PlainClipLayer::cut_tile({130, 5, 64, 50}, {100, 5, 20, 50}, wide, Fit::Cover, &t));
  EXPECT_FALSE(PlainClipLayer::cut_tile({100, 5, 64, 50}, {100, 5, 20, 50}, QImage(), Fit::Cover, &t));
}

// The rounded ends meet the middle on whole pixels inside the body, for any
// place and width at which a zoom puts a clip; a body under a pixel keeps
// its own edges rather than growing an end of negative width.
TEST(PlainBodies, EndsMeetTheMiddleOnWholePixelsInsideTheBody) {
  for (const double width : {0.3, 0.9, 1.0, 2.5, 5.0, 7.9, 20.0}) {
    const double end = std::min(4.0, width / 2.0);
    for (int tenth = 0; tenth <= 10; ++tenth) {
      const QRectF body(10.0 + tenth / 10.0, 5, width, 40);
      const auto [left, right] = PlainClipLayer::body_seams(body, end);
      SCOPED_TRACE(::testing::Message() << "x " << body.x() << " width " << width);
      EXPECT_GE(left, body.x());
      EXPECT_LE(left, right);
      EXPECT_LE(right, body.right());
      if (width >= 1.0) {
        EXPECT_EQ(left, std::round(left));
        EXPECT_EQ(right, std::round(right));
      }
    }
  }
  // A narrow body: both seams on the pixel nearest its centre.
  EXPECT_EQ(PlainClipLayer::body_seams({10.2, 5, 5, 40}, 2.5), std::make_pair(13.0, 13.0));
  // Under a pixel: the left end is empty and the right one the whole body.
  const auto [left, right] = PlainClipLayer::body_seams({10.2, 5, 0.4, 40}, 0.2);
  EXPECT_DOUBLE_EQ(left, 10.2);
  EXPECT_DOUBLE_EQ(right, 10.2);
}

TEST(PlainBadges, AVolumeIsWrittenAsAWholePercentHalvesToEven) {
  const struct {
    double volume;
    const char* text;
  } cases[] = {
      {1.5, "150%"},   {0.25, "25%"},   {2.0, "200%"},    {0.999, "100%"}, {1.004, "100%"},
      {0.125, "12%"},  {1.125, "112%"}, {0.375, "38%"},   {0.004, "0%"},   {-0.004, "0%"},
      // Stored in single precision, just below 1.005.
      {1.005, "100%"}, {-0.125, "-12%"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainClipLayer::percent_text(c.volume), QString::fromLatin1(c.text)) << c.volume;
}

// The muted badge's speaker and cross, drawn ten times their size: a view
// box unit is 8 px here (the 10 x 10 box fits the 8 x 8 square), a stroke
// 10 px wide. The speaker's box starts at 0.8, the cross runs from 7 to 9.4
// and from 3.6 to 6.4, and its ends are flat: the stroke stops square at the
// last point (square ends would reach 3 to 4 px further, the older, smaller
// cross 2 px less far).
TEST(PlainBadges, TheMutedSpeakerIsDrawnSharpFromItsOwnPoints) {
  testing::app();
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(10.0, 10.0);
  PlainClipLayer::draw_badge_icon(p, PlainClipLayer::BadgeIcon::Muted, Qt::white);
  p.end();
  // The lit extent of the columns from `from` on: first and last column,
  // first and last row.
  auto extent = [&](int from) {
    int x0 = 100, x1 = -1, y0 = 100, y1 = -1;
    for (int y = 0; y < 100; ++y) {
      for (int x = from; x < 100; ++x) {
        if (qAlpha(image.pixel(x, y)) < 128) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
    return std::array<int, 4>{x0, x1, y0, y1};
  };
  // The speaker's left side on 0.8 (6.4 px), its stroke 5 px either side.
  EXPECT_EQ(extent(0)[0], 1);
  // The cross, right of the speaker.
  const auto cross = extent(53);
  EXPECT_EQ(cross[1], 78);
  EXPECT_EQ(cross[2], 26);
  EXPECT_EQ(cross[3], 53);
}

}  // namespace
}  // namespace vantrel_ui
