// The editor page's timeline, populated: the window is rendered and the texts
// and elements are checked where the panel puts them (toolbar captions and the
// timecode, ruler labels, markers, the in/out range, the playhead, track rows,
// a transition block with its name). The picture is saved beside the test binary.

#include "qt_app.hpp"

#include "vantrel_ui/bridge/base/main_window.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/timeline/transition_layer.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <cmath>
#include <functional>

namespace vantrel_ui {
namespace {

QVariantMap clip(const char* id, const char* name, int start, int duration) {
  return {{"id", id},           {"name", name},         {"start", start},      {"duration", duration},
          {"start_rate_num", 30}, {"start_rate_den", 1}, {"duration_rate_num", 30}, {"duration_rate_den", 1}};
}

QVariantMap track(const char* id, const char* name, int kind, QRgb color, QVariantList clips,
                  QVariantList transitions = {}) {
  return {{"id", id},        {"name", name},           {"kind", kind},
          {"color", QColor::fromRgba(color)},          {"enabled", true},
          {"locked", false}, {"muted", false},         {"duck_source", false},
          {"clips", clips},  {"transitions", transitions}};
}

// Three tracks at 30 fps over 20 s; a cross fade at the cut of the video
// track; two markers; in/out at 2 s and 8 s; the playhead at 5 s.
QVariantMap populated_project() {
  QVariantList tracks{
      track("3", "T1", 2, 0xFF5E8B7E, {clip("30", "Title", 60, 150)}),
      track("1", "V1", 0, 0xFF4A6FA5, {clip("10", "Beach", 0, 300), clip("11", "City", 300, 300)},
            {QVariantMap{{"label", "Cross Fade"},
                         {"clip_id", "10"},
                         {"transition_id", "crossfade"},
                         {"at_tick", 300},
                         {"duration", 30}}}),
      track("2", "A1", 1, 0xFFC99846, {clip("20", "Music", 0, 600)}),
  };
  QVariantList markers{
      QVariantMap{{"id", "1"}, {"name", "Intro"}, {"color", QColor::fromRgba(0xFFF55A5A)}, {"tick", 30}},
      QVariantMap{{"id", "2"}, {"name", ""}, {"color", QColor::fromRgba(0xFF00E5C7)}, {"tick", 450}},
  };
  return {{"timeline", QVariantMap{{"rate_num", 30},
                                   {"rate_den", 1},
                                   {"drop_frame", false},
                                   {"tracks", tracks},
                                   {"markers", markers}}}};
}

class TimelineShot : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::app();
    auto created = MainWindow::create();
    ASSERT_TRUE(created.ok()) << created.error();
    window_ = std::move(created.value());
    UiGlobals& g = window_->globals();
    // The program's own answers for the timeline's end and its timecodes.
    handlers::install_geometry_handlers(g);

    g.app_state()->set_show_home(false);
    g.app_state()->set_assistant_visible(false);
    g.timeline_state()->set_zoom(2.0);
    g.timeline_state()->set_playhead(150);
    g.timeline_state()->set_in_point(60);
    g.timeline_state()->set_out_point(240);
    g.session()->apply_project(populated_project());
    window_->window()->resize(1600, 1000);
    window_->window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_->window()));
  }

  static QQuickItem* find(QQuickItem* from, const QString& name, const QString& text = {}) {
    if (from->objectName() == name &&
        (text.isEmpty() || from->property("text").toString() == text) && from->isVisible())
      return from;
    for (QQuickItem* child : from->childItems()) {
      if (QQuickItem* found = find(child, name, text)) return found;
    }
    return nullptr;
  }
  QQuickItem* item(const char* name, const QString& text = {}) {
    return find(window_->window()->contentItem(), QString::fromLatin1(name), text);
  }
  QList<QQuickItem*> all(const char* name) {
    QList<QQuickItem*> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* from) {
      if (from->objectName() == QLatin1String(name) && from->isVisible()) out << from;
      for (QQuickItem* child : from->childItems()) walk(child);
    };
    walk(window_->window()->contentItem());
    return out;
  }
  QRectF rect_of(QQuickItem* it) {
    return QRectF(it->mapToScene(QPointF(0, 0)), QSizeF(it->width(), it->height()));
  }

  QImage shot(const char* file) {
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QImage image = window_->window()->grabWindow();
    image.save(QStringLiteral(VANTREL_UI_SHOT_DIR "/") + QString::fromLatin1(file));
    return image;
  }

  // Zoomed in, the window before and after the view is scrolled to start at
  // `view_start` px of the lanes; saved as `<name>-unscrolled.png` and
  // `<name>-scrolled.png`.
  std::pair<QImage, QImage> zoomed_shots_scrolled_to(int view_start, const std::string& name) {
    UiGlobals& g = window_->globals();
    g.timeline_state()->set_zoom(6.0);
    const QImage before = shot((name + "-unscrolled.png").c_str());
    g.timeline_interaction()->set_scroll_x(-view_start);
    const QImage after = shot((name + "-scrolled.png").c_str());
    EXPECT_EQ(g.timeline_interaction()->scroll_x(), -view_start);
    return {before, after};
  }

  std::unique_ptr<MainWindow> window_;
};

int distance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

// How many pixels of `area` are within `tolerance` of `colour`: text drawn in
// a colour leaves at least a few pixels of nearly that colour.
int pixels_like(const QImage& image, QRectF area, QColor colour, int tolerance = 60) {
  int n = 0;
  const QRect r = area.toAlignedRect().intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (distance(image.pixelColor(x, y), colour) <= tolerance) ++n;
    }
  }
  return n;
}

QColor over(QColor top, QColor below) {
  const double a = top.alphaF();
  return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                          top.greenF() * a + below.greenF() * (1 - a),
                          top.blueF() * a + below.blueF() * (1 - a));
}

TEST_F(TimelineShot, PopulatedTimelineDrawsItsPartsInPlace) {
  const QImage image = shot("timeline-1600x1000.png");
  ASSERT_EQ(image.size(), QSize(1600, 1000));

  // Dark blue palette (the default).
  const QColor frame = QColor::fromRgba(0xFF1A2030);
  const QColor text_primary = QColor::fromRgba(0xFFEEF0F4);
  const QColor text_secondary = QColor::fromRgba(0xFF9AA3B5);
  const QColor highlight = QColor::fromRgba(0xFFD4A017);
  const QColor lane = QColor::fromRgba(0xFF161C28);

  // The panel under the 5-px splitter, the full row wide; toolbar, ruler row
  // and body stacked at 0, 40 and 70.
  QQuickItem* panel = item("timeline_panel_frame");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(rect_of(panel), QRectF(8, 592, 1584, 400));
  EXPECT_EQ(rect_of(item("timeline_ruler")), QRectF(168, 632, 1424, 30));
  EXPECT_EQ(rect_of(item("lanes_area")), QRectF(168, 662, 1424, 330));

  // Toolbar captions where the row puts them, drawn in the primary text colour.
  QQuickItem* undo = item("toolbar_undo");
  ASSERT_NE(undo, nullptr);
  EXPECT_EQ(rect_of(undo).topLeft(), QPointF(18, 600));
  for (const char* name : {"toolbar_marker", "toolbar_fit", "toolbar_zoom_in"}) {
    QQuickItem* b = item(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_GT(pixels_like(image, rect_of(b), text_primary), 3) << name;
  }
  // Undo is dimmed: its caption is no longer the full text colour.
  EXPECT_EQ(pixels_like(image, rect_of(undo), text_primary, 30), 0);
  // Active toggles carry the highlight border.
  EXPECT_GT(pixels_like(image, rect_of(item("toolbar_snap")), highlight, 40), 10);
  QQuickItem* timecode = item("toolbar_timecode");
  ASSERT_NE(timecode, nullptr);
  EXPECT_EQ(timecode->property("text").toString(), "00:00:05:00 / 00:00:20:00");
  EXPECT_GT(pixels_like(image, rect_of(timecode), text_secondary), 3);

  // Ruler: second labels centred on their ticks (tick 120 at x 168 + 240).
  QQuickItem* label = item("ruler_tick_label", "00:04");
  ASSERT_NE(label, nullptr);
  const QRectF lr = rect_of(label);
  EXPECT_NEAR(lr.center().x(), 408, 0.5);
  EXPECT_NEAR(lr.center().y(), 647, 0.5);
  EXPECT_GT(pixels_like(image, lr, text_secondary), 3);
  // In/out: the in mark at tick 60 and the tinted band up to tick 240.
  EXPECT_LE(distance(image.pixelColor(289, 637), highlight), 6);
  EXPECT_LE(distance(image.pixelColor(500, 637), over(QColor(212, 160, 23, 25), frame)), 6);
  EXPECT_LE(distance(image.pixelColor(700, 637), frame), 3);
  // Markers: flags in their own colours, the named one with its name.
  EXPECT_LE(distance(image.pixelColor(228, 640), QColor(0xF5, 0x5A, 0x5A)), 6);
  EXPECT_LE(distance(image.pixelColor(1068, 640), QColor(0x00, 0xE5, 0xC7)), 6);
  QQuickItem* intro = item("marker_label", "Intro");
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(rect_of(intro).topLeft(), QPointF(233, 633));
  EXPECT_GT(pixels_like(image, rect_of(intro), QColor(0xF5, 0x5A, 0x5A)), 3);
  // Playhead at tick 150: x 468 in the ruler (handle above) and in the lanes.
  EXPECT_LE(distance(image.pixelColor(468, 655), text_primary), 6);
  EXPECT_LE(distance(image.pixelColor(466, 640), text_primary), 6);
  EXPECT_LE(distance(image.pixelColor(468, 950), QColor(255, 255, 255)), 6);

  // Track rows 68 px apart below the spacer row: T1, V1, A1.
  EXPECT_LE(distance(image.pixelColor(1500, 662 + 68 + 30), lane), 3) << "T1 lane after its clip";
  EXPECT_LE(distance(image.pixelColor(1500, 662 + 68 + 64), frame), 3) << "gap between rows";
  EXPECT_LE(distance(image.pixelColor(300, 662 + 136 + 50), QColor(0x4A, 0x6F, 0xA5)), 6)
      << "V1 clip";
  EXPECT_LE(distance(image.pixelColor(300, 662 + 204 + 50), QColor(0xC9, 0x98, 0x46)), 6)
      << "A1 clip";
  // The transition block centred on the cut at tick 300 (x 768), 60 px wide,
  // drawn by its track's transitions layer with its name.
  QQuickItem* layer = nullptr;
  const QList<QQuickItem*> layers = all("painted_transitions");
  ASSERT_EQ(layers.size(), 3);
  for (QQuickItem* l : layers) {
    // 60 px holds the name cut short.
    if (l->property("texts").toStringList() == QStringList{QStringLiteral("Cross Fa\u2026")}) layer = l;
  }
  ASSERT_NE(layer, nullptr);
  QRectF br = TransitionLayer::block_rect(300, 30, 2.0, layer->height());
  br.translate(layer->mapToScene(QPointF(0, 0)));
  EXPECT_NEAR(br.center().x(), 768, 0.01);
  EXPECT_EQ(br.width(), 60);
  // The block is the translucent transition colour over whatever the clip
  // draws beneath it, sampled just left of the block on the same row.
  const int block_row = static_cast<int>(br.top()) + 4;
  EXPECT_LE(distance(image.pixelColor(745, block_row),
                     over(QColor::fromRgba(0xCCC84A8F),
                          image.pixelColor(static_cast<int>(br.left()) - 3, block_row))),
            10);
  // Its name in the middle of it.
  EXPECT_GT(pixels_like(image, br.adjusted(4, 8, -16, -8), text_primary), 3);
}

// Pixels inside `area` that differ between two shots; -1 when their sizes differ.
int differing_pixels(const QImage& before, const QImage& after, const QRect& area) {
  if (before.size() != after.size()) return -1;
  int differing = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (before.pixel(x, y) != after.pixel(x, y)) ++differing;
    }
  }
  return differing;
}

// Zoomed in and scrolled so that the cross fade lies just left of the lanes
// (close enough that its layer still holds it, with nothing of that layer in
// view), the track headers look exactly as they do unscrolled: nothing of the
// lanes paints beside them.
TEST_F(TimelineShot, LaneContentScrolledOutOfViewStaysOffTheHeaders) {
  // The block (1,710 to 1,890 px of the lanes) ends 30 px left of the view.
  const auto [before, after] = zoomed_shots_scrolled_to(1920, "timeline");
  const QRect beside = QRect(QPoint(8, 662), QPoint(167, 991));
  EXPECT_EQ(differing_pixels(before, after, beside), 0);
  EXPECT_EQ(pixels_like(after, beside, QColor::fromRgb(0xC8, 0x4A, 0x8F), 40), 0) << "transition colour";
}

// The same for the playhead: scrolled so that it lies 60 px left of the
// lanes, nothing of it shows in the corner left of the ruler.
TEST_F(TimelineShot, PlayheadScrolledOutOfViewStaysOffTheRulerCorner) {
  // The playhead (tick 150) is at 900 px of the lanes.
  const auto [before, after] = zoomed_shots_scrolled_to(960, "timeline-playhead");
  EXPECT_EQ(differing_pixels(before, after, QRect(QPoint(8, 632), QPoint(167, 661))), 0);
}

}  // namespace
}  // namespace vantrel_ui
