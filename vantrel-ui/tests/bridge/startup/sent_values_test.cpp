// What a pane or a shortcut sent for a clip stands until a version that holds
// it comes in, not only until the next version: the real main window with the
// program's own handlers, the editor's commands going out over the worker's
// channel as the program sends them (each with its place), read here, and the
// versions reported by the test, each saying how far the worker has got. A
// version taken before the worker got to the last commands (an earlier
// command's, as a busy worker posts it) leaves what they sent standing.

#include "installed_shell.hpp"
#include "two_clips.hpp"

#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/bridge/handlers/session_records.hpp"
#include "vantrel_ui/bridge/handlers/worker_commands.hpp"
#include "vantrel_ui/globals/all.hpp"

#include <vantrel_common/channel.hpp>

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

#include <cmath>
#include <functional>
#include <vector>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace vantrel_ui {
namespace {

namespace vm = vantrel_models;
namespace pw = preview_worker;

class SentValues : public testing::InstalledShellTest {
 protected:
  void SetUp() override {
    auto [tx, rx] = vantrel_common::unbounded_channel<pw::WorkerCommand>();
    worker_queue.emplace(std::move(rx));
    ASSERT_NO_FATAL_FAILURE(install_shell("sent-values", [tx = std::move(tx)](UiGlobals& g) {
      return handlers::worker_commands(tx, handlers::shown_session(*g.session()), g.app_state());
    }));
    show({}, 0);
    shell.globals().app_state()->set_show_home(false);
    ASSERT_NO_FATAL_FAILURE(show_window());
  }

  // A version of the project that holds the editor's commands up to `done`.
  void show(const testing::Shown& shown, std::uint64_t done) {
    handlers::SessionFacts facts;
    facts.commands_done = done;
    handlers::apply_projection(*shell.globals().session(), testing::two_clips(shown), facts, {});
    QCoreApplication::processEvents();
  }
  static testing::Shown at(double position_x) {
    testing::Shown s;
    s.position_x = static_cast<float>(position_x);
    return s;
  }
  // The edits of kind `V` that went out since the last call, as the worker
  // gets them.
  template <class V>
  std::vector<pw::WorkerCommand> taken() {
    std::vector<pw::WorkerCommand> out;
    for (;;) {
      auto r = worker_queue->try_recv();
      auto* c = std::get_if<pw::WorkerCommand>(&r);
      if (!c) return out;
      last_seq = std::max(last_seq, c->seq);
      if (c->is<V>()) out.push_back(std::move(*c));
    }
  }
  double canvas_width() {
    return shell.globals().session()->project().value("timeline").toMap().value("canvas_width").toDouble();
  }

  std::optional<vantrel_common::Receiver<pw::WorkerCommand>> worker_queue;
  std::uint64_t last_seq = 0;  // of the commands read so far
};

// Three nudges with the arrow key, the version of the first coming in between
// the second and the third: the third moves on from the second, so the clip
// ends 3 px over, not 2; once a version holds them all, the next starts from
// the clip.
TEST_F(SentValues, ANudgeAfterAnEarlierCommandsVersionStartsFromWhatWasSent) {
  select("7", "3");
  const double px = 1.0 / canvas_width();
  auto nudge = [&] {
    QTest::keyClick(window(), Qt::Key_Right);
    auto sent = taken<pw::WorkerCommand::SetTransform>();
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? pw::WorkerCommand{pw::WorkerCommand::Undo{}} : std::move(sent.front());
  };
  auto x_of = [](const pw::WorkerCommand& c) {
    return c.is<pw::WorkerCommand::SetTransform>() ? c.as<pw::WorkerCommand::SetTransform>().transform.position_x
                                                   : NAN;
  };
  const auto first = nudge();
  EXPECT_NEAR(x_of(first), px, 1e-6);
  const auto second = nudge();
  EXPECT_NEAR(x_of(second), 2 * px, 1e-6);
  EXPECT_GT(second.seq, first.seq);
  show(at(px), first.seq);
  const auto third = nudge();
  EXPECT_NEAR(x_of(third), 3 * px, 1e-6) << "the nudge started from the version of the first";
  show(at(3 * px), third.seq);
  EXPECT_NEAR(x_of(nudge()), 4 * px, 1e-6);
}

// A nudge, then a command the worker makes from its own project (an undo, a
// redo, Fit), then a nudge before any version: what the first nudge sent no
// longer says where the clip will be, so the second waits for the version
// of that command and starts from the clip as it leaves it; it does not put
// the undone nudge back.
TEST_F(SentValues, ANudgeAfterAnUndoOrAFitStartsFromWhatItLeaves) {
  struct Case {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"undo", [this] { QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier); }},
      {"redo", [this] { QTest::keyClick(window(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
      {"fit", [this] { click(item("fit_chip")); }},
  };
  const double px = 1.0 / canvas_width();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    show({}, last_seq);
    select("9", "4");
    QTest::keyClick(window(), Qt::Key_Right);
    ASSERT_EQ(taken<pw::WorkerCommand::SetTransform>().size(), 1u);
    c.act();
    window()->contentItem()->forceActiveFocus();
    shell.globals().app_state()->request_focus();
    QCoreApplication::processEvents();
    QTest::keyClick(window(), Qt::Key_Right);
    EXPECT_TRUE(taken<pw::WorkerCommand::SetTransform>().empty()) << "the nudge went before the version of " << c.what;
    // The version of the command: the clip stands where it was first.
    show({}, last_seq);
    QCoreApplication::processEvents();
    const auto after = taken<pw::WorkerCommand::SetTransform>();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NEAR(after.front().as<pw::WorkerCommand::SetTransform>().transform.position_x, px, 1e-6);
  }
}

// Bold, then italic, clicked on a title; the version of the bold comes in;
// then underline: its edit keeps the italic, which the version shown does not
// hold yet.
TEST_F(SentValues, AStyleClickAfterAnEarlierCommandsVersionKeepsWhatWasSent) {
  select("7", "3");
  click(item("bold_box"));
  const auto bold = taken<pw::WorkerCommand::SetGenerator>();
  ASSERT_EQ(bold.size(), 1u);
  click(item("italic_box"));
  ASSERT_EQ(taken<pw::WorkerCommand::SetGenerator>().size(), 1u);
  testing::Shown bold_only;
  bold_only.bold = true;
  show(bold_only, bold.front().seq);
  click(item("underline_box"));
  const auto underline = taken<pw::WorkerCommand::SetGenerator>();
  ASSERT_EQ(underline.size(), 1u);
  const auto* text = underline.front().as<pw::WorkerCommand::SetGenerator>().content.get_if<vm::Generator::Text>();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->style.bold);
  EXPECT_TRUE(text->style.italic) << "the underline was built on the version of the bold";
  EXPECT_TRUE(text->style.underline);
}

// Up and Down in an effect's value box, pressed faster than the versions
// come back: each version holds an earlier press than the last one made (the
// one before, or none), as a busy worker posts them. Every press sends one
// step on from the press before it, so the ten presses send ten values, each
// once and in order, and none steps back to a value a version showed.
TEST_F(SentValues, EffectBoxStepsGoOnFromWhatWasSentWhileVersionsLag) {
  testing::Shown at_half;
  at_half.glitch_amount = 0.5f;
  show(at_half, last_seq);
  select("9", "4");
  QQuickItem* input = item("EffectsList", "value_input");
  ASSERT_NE(input, nullptr);
  ASSERT_EQ(input->property("text").toString(), "0.5");
  input->forceActiveFocus();
  struct Press {
    Qt::Key key;
    double sent;
    int shown;  // presses back whose version then comes in (0: none)
  };
  const Press presses[] = {
      {Qt::Key_Up, 0.51, 0},   {Qt::Key_Up, 0.52, 1},   {Qt::Key_Up, 0.53, 2},   {Qt::Key_Up, 0.54, 1},
      {Qt::Key_Up, 0.55, 0},   {Qt::Key_Down, 0.54, 2}, {Qt::Key_Down, 0.53, 1}, {Qt::Key_Up, 0.54, 3},
      {Qt::Key_Down, 0.53, 1}, {Qt::Key_Down, 0.52, 2},
  };
  std::vector<pw::WorkerCommand> sent;
  for (const Press& p : presses) {
    SCOPED_TRACE(sent.size());
    QTest::keyClick(window(), p.key);
    auto out = taken<pw::WorkerCommand::SetEffectParam>();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out.front().as<pw::WorkerCommand::SetEffectParam>().value, p.sent, 1e-6);
    sent.push_back(std::move(out.front()));
    if (p.shown > 0 && sent.size() >= static_cast<std::size_t>(p.shown)) {
      const auto& held = sent[sent.size() - p.shown];
      testing::Shown version;
      version.glitch_amount = held.as<pw::WorkerCommand::SetEffectParam>().value;
      show(version, held.seq);
    }
  }
  // A version holding the last press: the box follows the clip again.
  testing::Shown last;
  last.glitch_amount = 0.52f;
  show(last, sent.back().seq);
  EXPECT_EQ(item("EffectsList", "value_input")->property("text").toString(), "0.52");
}

// Two steps of the second effect's Amount, then the first effect removed,
// then a step before any version comes in: the list shows the chain as it
// will stand at once, the second effect first with the value sent for it,
// and the step goes to that effect's new place, one step on from the value
// sent. A version of the steps alone leaves that standing; the version that
// holds everything shows the clip.
TEST_F(SentValues, AStepAfterAnEffectIsRemovedGoesToItsNewPlaceFromTheValueSent) {
  testing::Shown two;
  two.effects = 2;
  two.glitch_amount = 0.2f;
  show(two, last_seq);
  select("9", "4");
  auto boxes = [&] {
    std::vector<QQuickItem*> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
      if (at->objectName() == QLatin1String("value_input") && at->isVisible()) out.push_back(at);
      for (QQuickItem* child : at->childItems()) walk(child);
    };
    if (QQuickItem* list = item("EffectsList")) walk(list);
    return out;
  };
  auto text_of = [](QQuickItem* box) { return box->property("text").toString().toStdString(); };
  ASSERT_EQ(boxes().size(), 4u);  // amount and seed of each
  ASSERT_EQ(text_of(boxes()[2]), "0.5");
  boxes()[2]->forceActiveFocus();
  QTest::keyClick(window(), Qt::Key_Up);
  QTest::keyClick(window(), Qt::Key_Up);
  const auto steps = taken<pw::WorkerCommand::SetEffectParam>();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps.back().as<pw::WorkerCommand::SetEffectParam>().index, 1u);

  click(item("EffectsList", "remove_effect"));
  const auto removed = taken<pw::WorkerCommand::RemoveEffect>();
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed.front().as<pw::WorkerCommand::RemoveEffect>().index, 0u);
  ASSERT_EQ(boxes().size(), 2u) << "the removed effect is still listed";
  EXPECT_EQ(text_of(boxes()[0]), "0.52");

  boxes()[0]->forceActiveFocus();
  QTest::keyClick(window(), Qt::Key_Up);
  const auto after = taken<pw::WorkerCommand::SetEffectParam>();
  ASSERT_EQ(after.size(), 1u);
  const auto& set = after.front().as<pw::WorkerCommand::SetEffectParam>();
  EXPECT_EQ(set.index, 0u);
  EXPECT_EQ(set.effect_id, "glitch");
  EXPECT_EQ(set.param, "amount");
  EXPECT_NEAR(set.value, 0.53, 1e-6);

  show(two, steps.back().seq);
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(text_of(boxes()[0]), "0.53");
  testing::Shown one;
  one.glitch_amount = 0.53f;
  show(one, after.front().seq);
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(text_of(boxes()[0]), "0.53");
}

}  // namespace
}  // namespace vantrel_ui
