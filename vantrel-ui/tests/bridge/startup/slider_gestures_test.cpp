// Slider gestures in the text inspector of the real main window, with the
// program's own handlers and the preview worker's commands recorded: a drag
// that ends without its release leaves no preview and no value behind, and a
// press on a track leaves the arrow keys with the slider.

#include "installed_shell.hpp"

#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/bridge/handlers/session_records.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/projection/session_rows.hpp"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace vantrel_ui {
namespace {

namespace vm = vantrel_models;

// Two titles side by side on one text track: clip 7 ("hi", ticks 0 to 300)
// and clip 8 ("ho", ticks 300 to 600).
projection::ProjectRows two_titles() {
  vm::Project p;
  p.id = 1;
  p.timeline.frame_rate = {30, 1};
  vm::Track track;
  track.id = vm::TrackId{3};
  track.kind = vm::TrackKind::Text;
  for (const auto& [id, text] : {std::pair{7, "hi"}, std::pair{8, "ho"}}) {
    vm::Clip c;
    c.id = vm::ClipId{static_cast<std::uint64_t>(id)};
    c.content = vm::ClipSource::Generated{vm::Generator{vm::Generator::Text{text, vm::TextStyle{}}}};
    c.timeline = {{(id - 7) * 300, {30, 1}}, {300, {30, 1}}};
    track.clips.insert(c);
    p.timeline.clip_index[c.id] = track.id;
  }
  p.timeline.order.push_back(track.id);
  p.timeline.tracks[track.id] = track;
  return projection::to_session_record(p, {}, {});
}

class SliderGestures : public testing::InstalledShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(install_shell("slider-gestures"));
    handlers::SessionFacts facts;
    handlers::apply_projection(*shell.globals().session(), two_titles(), facts, {});
    shell.globals().app_state()->set_show_home(false);
    TimelineState* t = shell.globals().timeline_state();
    t->set_selected_clips({QStringLiteral("7")});
    t->set_selected_track("3");
    t->set_selected_clip("7");
    ASSERT_NO_FATAL_FAILURE(show_window());
  }

  void select(const char* clip) {
    TimelineState* t = shell.globals().timeline_state();
    t->set_selected_clips({QString::fromUtf8(clip)});
    t->set_selected_track("3");
    t->set_selected_clip(QString::fromUtf8(clip));
    QCoreApplication::processEvents();
  }
  static QQuickItem* find_named(QQuickItem* root, const QString& name) {
    if (!root || root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems()) {
      if (QQuickItem* found = find_named(child, name)) return found;
    }
    return nullptr;
  }
  // The inspector's slider `name`, scrolled into view.
  QQuickItem* slider(const char* name) {
    QQuickItem* found = find_named(window()->contentItem(), QString::fromUtf8(name));
    QQuickItem* scroll = find_named(window()->contentItem(), QStringLiteral("text_inspector_scroll"));
    if (!found || !scroll) return nullptr;
    const double y = found->mapToItem(scroll, QPointF(0, 0)).y();
    scroll->setProperty("viewport_y", scroll->property("viewport_y").toDouble() + y - 100);
    QCoreApplication::processEvents();
    return found;
  }
  // Where the slider's thumb stands in the window.
  static QPoint thumb_of(QQuickItem* slider) {
    QQuickItem* track = find_named(slider, QStringLiteral("track_touch"));
    return track->mapToScene(QPointF(slider->property("fill_width").toDouble() + 7, 14)).toPoint();
  }
  // The edits of the clip's transform recorded since the last clear.
  std::vector<std::string> transform_edits() {
    std::vector<std::string> out;
    std::copy_if(commands->sent.begin(), commands->sent.end(), std::back_inserter(out),
                 [](const std::string& s) { return s.rfind("set_transform(", 0) == 0; });
    return out;
  }
  long count_of(const std::string& prefix) {
    return std::count_if(commands->sent.begin(), commands->sent.end(),
                         [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
  }
  std::string sent_text() { return testing::RecordingCommands::list(commands->sent); }
};

// The title's Plane rotation dragged to 180, then the drag ends without its
// release: by Escape (which hands the keys back to the timeline and keeps the
// selection) or by selecting the other title. The preview ends in the view and in
// the program; the title, selected again, shows its stored 0, and a click on
// the Opacity thumb (no change) writes nothing.
TEST_F(SliderGestures, ADragEndedWithoutItsReleaseLeavesNothingBehind) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "another title selected");
    select("7");
    commands->sent.clear();
    QQuickItem* rotation = slider("plane_rotation_slider");
    ASSERT_NE(rotation, nullptr);
    const QPoint at = thumb_of(rotation);
    const QPoint end = at + QPoint(std::min(200, window()->width() - 1 - at.x()), 0);
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(window(), end);
    ASSERT_GE(count_of("preview_transform(7,0,0,0,0.5,0.5,1,180,"), 1) << sent_text();
    if (escape) {
      QTest::keyClick(window(), Qt::Key_Escape);
      EXPECT_EQ(shell.globals().timeline_state()->selected_clip(), QStringLiteral("7"));
    } else {
      select("8");
    }
    QTest::qWait(20);
    EXPECT_EQ(count_of("clear_transform_preview("), 1) << sent_text();
    EXPECT_FALSE(shell.globals().preview_state()->transform_override_active());
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, end);
    select("7");
    rotation = slider("plane_rotation_slider");
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->property("value_text").toString(), QStringLiteral("0"));
    QQuickItem* opacity = slider("opacity_slider");
    ASSERT_NE(opacity, nullptr);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, thumb_of(opacity));
    EXPECT_EQ(transform_edits(), std::vector<std::string>{}) << sent_text();
  }
}

// After a press on a slider's track the arrows step that slider, one edit per
// step, instead of nudging the clip on the canvas.
TEST_F(SliderGestures, APressOnATrackKeepsTheArrowKeys) {
  QQuickItem* rotation = slider("plane_rotation_slider");
  ASSERT_NE(rotation, nullptr);
  QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, thumb_of(rotation));
  commands->sent.clear();
  QTest::keyClick(window(), Qt::Key_Right);
  QTest::keyClick(window(), Qt::Key_Right);
  EXPECT_EQ(transform_edits(), (std::vector<std::string>{"set_transform(7,0,0,0,0.5,0.5,1,1,1)",
                                                         "set_transform(7,0,0,0,0.5,0.5,1,2,1)"}))
      << sent_text();
}

// A slider keeps the keys after its drag has ended, and Escape then clears the
// selection at once, handing the keys back to the timeline; a slider reached
// by Tab only hands the keys back and keeps the selection.
TEST_F(SliderGestures, EscapeAfterASliderGestureClearsTheSelectionAtOnce) {
  struct Case {
    const char* what;
    const char* name;
    bool tab_only;  // the keys reach the slider by Tab, with no press
  };
  const Case cases[] = {
      {"a Plane rotation drag", "plane_rotation_slider", false},
      {"a font size drag", "font_size_slider", false},
      {"the Plane rotation slider reached by Tab", "plane_rotation_slider", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    select("7");
    QQuickItem* s = slider(c.name);
    ASSERT_NE(s, nullptr);
    QQuickItem* keys = find_named(s, QStringLiteral("slider_keys"));
    QQuickItem* holder = keys ? keys : s;
    if (c.tab_only) {
      window()->contentItem()->forceActiveFocus();
      for (int i = 0; i < 100 && window()->activeFocusItem() != holder; ++i) QTest::keyClick(window(), Qt::Key_Tab);
      ASSERT_EQ(window()->activeFocusItem(), holder) << "Tab did not reach the slider";
    } else {
      const QPoint at = keys ? thumb_of(s) : s->mapToScene(QPointF(s->property("thumb_x").toDouble() + 7, 14)).toPoint();
      QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, at);
      QTest::mouseMove(window(), at + QPoint(30, 0));
      QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 0));
      ASSERT_EQ(window()->activeFocusItem(), holder);
    }
    QTest::keyClick(window(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QQuickItem* focused = window()->activeFocusItem();
    EXPECT_EQ(focused ? focused->objectName() : QString(), QStringLiteral("key_scope"));
    EXPECT_EQ(shell.globals().timeline_state()->selected_clip(), c.tab_only ? QStringLiteral("7") : QString());
  }
}

}  // namespace
}  // namespace vantrel_ui
