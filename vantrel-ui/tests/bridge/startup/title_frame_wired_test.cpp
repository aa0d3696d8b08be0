// A title's selection frame, as the preview's handlers answer for it, against
// the picture the preview worker draws: the frame surrounds the text where it
// is drawn, and a click picks the title on its letters and not on empty
// picture, whatever the alignment; a blank title is not framed at all; and
// every title stays framed where it is drawn after edits of it and of others.

#include "wired_fixture.hpp"

#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/handlers/worker_commands.hpp"
#include "vantrel_ui/bridge/startup/ports.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"
#include "vantrel_ui/strips/worker.hpp"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace vantrel_ui {
namespace {

struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive
  bool empty() const { return x1 < x0; }
};

// The bright pixels of a frame on a black background: the title's letters.
Box ink_of(const QImage& frame) {
  Box b{frame.width(), frame.height(), -1, -1};
  const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x)
      if (qGray(rgb.pixel(x, y)) > 128) {
        b.x0 = std::min(b.x0, x);
        b.x1 = std::max(b.x1, x);
        b.y0 = std::min(b.y0, y);
        b.y1 = std::max(b.y1, y);
      }
  return b;
}

class TitleFrameWired : public testing::WiredFixture {
 protected:
  TitleFrameWired() : WiredFixture("vantrel-title-frame") {}

  void SetUp() override {
    WiredFixture::SetUp();
    preview = spawn_preview(preview_config());
    ASSERT_TRUE(preview);
    commands = handlers::worker_commands(preview->sender());
    handlers::install_editing_handlers(g, commands, nullptr);
    handlers::install_clip_properties_handlers(g, commands);
    handlers::install_geometry_handlers(g);
  }

  void TearDown() override {
    drop_ui();
    if (preview) preview->shutdown();
  }

  std::optional<preview_worker::PreviewWorker> preview;

  QVariantMap clip_row(const QString& id) {
    for (const QVariant& c : clip_rows()) {
      if (c.toMap().value("id").toString() == id) return c.toMap();
    }
    return {};
  }

  // Whether the title's frame at `tick`, in view pixels of a view the
  // preview's size, surrounds the letters of the frame the worker draws
  // there now.
  bool framed_where_drawn(const QString& id, qint64 tick) {
    g.session()->request_frame(tick);
    QTest::qWait(50);
    const QImage frame = g.preview_state()->frame();
    const Box ink = ink_of(frame);
    if (frame.isNull() || ink.empty()) return false;
    const QVariantMap b =
        g.transform_gizmo()->gizmo_bounds(id, tick, frame.width(), frame.height(), 1.0, 0.0, 0.0, false, QVariant());
    const auto near = [&](const char* key, double want, double within) {
      return std::abs(b.value(key).toDouble() - want) <= within;
    };
    return b.value("valid").toBool() && near("corner_x0", ink.x0, 3) && near("corner_x2", ink.x1 + 1, 3) &&
           near("corner_y0", ink.y0, 6) && near("corner_y2", ink.y1 + 1, 6);
  }
};

TEST_F(TitleFrameWired, TheFrameAndTheClickFollowTheDrawnText) {
  Session& s = *g.session();
  s.drop_generator("text", "", 0, 60, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 1; }, 20000));
  const QVariantMap clip = clip_rows().at(0).toMap();
  const QString id = clip.value("id").toString();

  struct Case {
    const char* name;
    int align_h, align_v;  // 0 left / top, 1 centre / middle, 2 right / bottom
  } cases[] = {{"left", 0, 1}, {"right", 2, 1}, {"left and top", 0, 0}, {"centred", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVariantMap style = clip.value("text_style").toMap();
    style["align_h"] = c.align_h;
    style["align_v"] = c.align_v;
    g.clip_inspector()->set_generator(id, clip.value("text").toString(), style);
    // The frame shown once the edit is in, with the letters where asked.
    Box ink;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const QVariantMap now = clip_rows().value(0).toMap().value("text_style").toMap();
          if (now.value("align_h").toInt() != c.align_h || now.value("align_v").toInt() != c.align_v) return false;
          s.request_frame(0);
          QTest::qWait(50);
          ink = ink_of(g.preview_state()->frame());
          if (ink.empty()) return false;
          const int w = g.preview_state()->frame().width();
          const int mid = (ink.x0 + ink.x1) / 2;
          return c.align_h == 0 ? mid < w / 3 : c.align_h == 2 ? mid > 2 * w / 3 : std::abs(mid - w / 2) < w / 10;
        },
        20000));
    const QImage frame = g.preview_state()->frame();
    const double vw = frame.width(), vh = frame.height();

    // The frame in view pixels of a view the preview's size, at zoom 1.
    const QVariantMap b = g.transform_gizmo()->gizmo_bounds(id, 0, vw, vh, 1.0, 0.0, 0.0, false, QVariant());
    ASSERT_TRUE(b.value("valid").toBool());
    const double left = b.value("corner_x0").toDouble(), top = b.value("corner_y0").toDouble();
    const double right = b.value("corner_x2").toDouble(), bottom = b.value("corner_y2").toDouble();
    EXPECT_NEAR(left, ink.x0, 3);
    EXPECT_NEAR(right, ink.x1 + 1, 3);
    EXPECT_NEAR(top, ink.y0, 6);
    EXPECT_NEAR(bottom, ink.y1 + 1, 6);

    // A click on the letters picks the title; one on empty picture beside
    // them does not.
    const double lx = (ink.x0 + ink.x1) / 2.0, ly = (ink.y0 + ink.y1) / 2.0;
    EXPECT_EQ(g.transform_gizmo()->gizmo_handles(0, lx, ly, vw, vh, 1.0, 0.0, 0.0).value("clip_id").toString(), id);
    EXPECT_TRUE(g.transform_gizmo()->gizmo_contains(id, 0, lx, ly, vw, vh, 1.0, 0.0, 0.0));
    const double ex = c.align_h == 0 ? vw * 0.9 : vw * 0.1;  // the other side of the picture
    EXPECT_EQ(g.transform_gizmo()->gizmo_handles(0, ex, ly, vw, vh, 1.0, 0.0, 0.0).value("clip_id").toString(), "");
  }

  // Blank, the title draws nothing: it has no frame, and a click anywhere on
  // the picture picks nothing.
  g.clip_inspector()->set_generator(id, "   ", clip.value("text_style").toMap());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QVariantMap now = clip_rows().value(0).toMap();
        return now.value("text").toString() == "   " && now.value("layer_width").toInt() > 0;
      },
      20000));
  const double vw = 1280, vh = 720;
  EXPECT_FALSE(g.transform_gizmo()->gizmo_bounds(id, 0, vw, vh, 1.0, 0.0, 0.0, false, QVariant()).value("valid").toBool());
  for (const double fx : {0.1, 0.5, 0.9}) {
    EXPECT_EQ(g.transform_gizmo()->gizmo_handles(0, vw * fx, vh / 2, vw, vh, 1.0, 0.0, 0.0).value("clip_id").toString(),
              "");
  }
}

// Two titles, one left and one right of the picture at two times: after a
// title is typed anew, the other moved, both edits undone and the canvas made
// square, each is framed where its letters are drawn.
TEST_F(TitleFrameWired, EveryTitleStaysFramedWhereItIsDrawnAfterEdits) {
  Session& s = *g.session();
  s.drop_generator("text", "", 0, 60, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 1; }, 20000));
  const QString left = clip_rows().at(0).toMap().value("id").toString();
  const QString track = track_rows().at(0).toMap().value("id").toString();
  s.drop_generator("text", track, 100, 60, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 2; }, 20000));
  QString right;
  for (const QVariant& c : clip_rows()) {
    if (c.toMap().value("id").toString() != left) right = c.toMap().value("id").toString();
  }
  const auto set_text = [&](const QString& id, const QString& text, int align_h) {
    QVariantMap style = clip_row(id).value("text_style").toMap();
    style["align_h"] = align_h;
    style["align_v"] = 1;
    g.clip_inspector()->set_generator(id, text, style);
    return QTest::qWaitFor(
        [&] {
          const QVariantMap row = clip_row(id);
          return row.value("text").toString() == text && row.value("text_style").toMap().value("align_h") == align_h;
        },
        20000);
  };
  ASSERT_TRUE(set_text(left, "Left", 0));
  ASSERT_TRUE(set_text(right, "Right", 2));
  const auto framed = [&](const QString& id, qint64 tick) {
    return QTest::qWaitFor([&] { return framed_where_drawn(id, tick); }, 20000);
  };
  EXPECT_TRUE(framed(left, 10));
  EXPECT_TRUE(framed(right, 110));

  // The left title typed anew and longer; the right one is drawn as it was.
  ASSERT_TRUE(set_text(left, "Left, typed anew at greater length", 0));
  EXPECT_TRUE(framed(left, 10));
  EXPECT_TRUE(framed(right, 110));

  // The right title moved later, its text as it was.
  s.move_clip(right, track, 300, 0, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_row(right).value("start").toLongLong() == 300; }, 20000));
  EXPECT_TRUE(framed(right, 310));

  // Both undone: the right title back in its place, the left one's short text.
  s.undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_row(right).value("start").toLongLong() == 100; }, 20000));
  EXPECT_TRUE(framed(right, 110));
  s.undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_row(left).value("text").toString() == "Left"; }, 20000));
  EXPECT_TRUE(framed(left, 10));
  EXPECT_TRUE(framed(right, 110));

  // The left title scaled down towards the middle: its footprint is the
  // same, placed anew.
  vantrel_models::TransformSample smaller;
  smaller.scale = 0.7f;
  commands->set_transform(left.toStdString(), 0, smaller);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_row(left).value("scale").toDouble() < 0.8; }, 20000));
  EXPECT_TRUE(framed(left, 10));

  // A title dropped and undone, then another dropped in its place and typed:
  // the new one is framed as its own text is drawn, whatever id it was given.
  s.drop_generator("text", track, 500, 60, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 3; }, 20000));
  s.undo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 2; }, 20000));
  s.drop_generator("text", track, 500, 60, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return clip_rows().size() == 3; }, 20000));
  QString again;
  for (const QVariant& c : clip_rows()) {
    const QString id = c.toMap().value("id").toString();
    if (id != left && id != right) again = id;
  }
  ASSERT_TRUE(set_text(again, "Dropped again, on the right", 2));
  EXPECT_TRUE(framed(again, 510));

  // A square canvas draws them again at its size.
  g.canvas_actions()->apply_canvas(kinds::CanvasAspect::Aspect1x1, QColor(0, 0, 0));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const QVariantMap p = s.project().value("timeline").toMap();
        return p.value("canvas_width").toDouble() > 0 &&
               p.value("canvas_width").toDouble() == p.value("canvas_height").toDouble();
      },
      20000));
  EXPECT_TRUE(framed(left, 10));
  EXPECT_TRUE(framed(right, 110));
  EXPECT_TRUE(framed(again, 510));
}

}  // namespace
}  // namespace vantrel_ui
