// What waits for the user's answer belongs to the project it was asked for:
// a dialog of a project another one has replaced closes as cancelled, an
// answer given for it after the window began to show the other project is
// refused, and a dialog of the project now shown (or of none) stays. A
// question the user's command asks opens at once, after the typing is sent;
// one that opens by itself while the user is in the middle of something
// shows aside, leaving the keys, until the user has finished.

#include "vantrel_ui/bridge/startup/session_dialogs.hpp"

#include "../../qt_app.hpp"
#include "fakes.hpp"
#include "vantrel_ui/bridge/base/user_input.hpp"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel_ui::startup {
namespace {

using testing::FakeDialogs;

// The bound dialogs over fakes the test answers, with the shown session the
// test sets.
struct Bound {
  std::optional<std::uint64_t> shown = 1;
  FakeDialogs* fake = nullptr;
  std::unique_ptr<SessionDialogs> dialogs;
  // What each dialog's `done` was told, in order ("none" for no answer).
  std::vector<std::string> told;

  // Whether the user is in the middle of something, as the test says.
  bool busy = false;
  // What happened, in order: "commit" for each time the typing was sent,
  // the title of each message as it reached the platform.
  std::vector<std::string> events;

  Bound() {
    auto platform = std::make_unique<FakeDialogs>();
    fake = platform.get();
    dialogs = std::make_unique<SessionDialogs>(
        std::move(platform), [this] { return shown; }, [this] { return busy; },
        [this] { events.push_back("commit"); });
  }
  void open_file(const std::string& name) {
    dialogs->file({FileDialogSpec::Kind::SaveFile, {}, std::nullopt, std::nullopt},
                  [this, name](std::optional<fs::path> p) { told.push_back(name + ":" + (p ? p->string() : "none")); });
  }
  void open_files(const std::string& name) {
    dialogs->several_files({FileDialogSpec::Kind::OpenFile, {}, std::nullopt, std::nullopt},
                           [this, name](std::optional<std::vector<fs::path>> chosen) {
                             std::string line = name + ":";
                             if (!chosen) line += "none";
                             for (std::size_t i = 0; chosen && i < chosen->size(); ++i) {
                               if (i > 0) line += ' ';
                               line += (*chosen)[i].string();
                             }
                             told.push_back(line);
                           });
  }
  void open_message(const std::string& name, Opens opens = Opens::ByItself) {
    dialogs->message({Level::Warning, name, "?", {"Yes", "No"}, Dismiss::LastButton, opens},
                     [this, name](std::optional<int> a) {
                       told.push_back(name + ":" + (a ? std::to_string(*a) : "none"));
                     });
  }
  std::size_t open_on_screen() const { return fake->files.size() + fake->messages.size(); }
};

TEST(SessionDialogs, ADialogOfAReplacedProjectClosesAsCancelled) {
  Bound b;
  b.open_file("save");
  b.open_message("question");
  EXPECT_EQ(b.dialogs->waiting(), 2u);
  b.shown = 2;
  b.dialogs->project_replaced();
  EXPECT_EQ(b.told, (std::vector<std::string>{"save:none", "question:none"}));
  EXPECT_EQ(b.open_on_screen(), 0u) << "the platform's dialogs stayed open";
  EXPECT_EQ(b.dialogs->waiting(), 0u);
  // Told once: a second replacement finds nothing to close.
  b.shown = 3;
  b.dialogs->project_replaced();
  EXPECT_EQ(b.told.size(), 2u);
}

TEST(SessionDialogs, AnAnswerForAProjectNoLongerShownIsRefused) {
  enum class Ask { File, Files, Button };
  struct Case {
    const char* name;
    std::optional<std::uint64_t> shown_at_answer;
    Ask ask;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"a file chosen for the project shown", 1, Ask::File, "d:/films/cut.vantrel"},
      {"a file chosen once another project shows", 2, Ask::File, "d:none"},
      {"files chosen for the project shown", 1, Ask::Files, "d:/m/a.mp4 /m/b.wav"},
      {"files chosen once another project shows", 2, Ask::Files, "d:none"},
      {"a button for the project shown", 1, Ask::Button, "d:0"},
      {"a button once another project shows", 2, Ask::Button, "d:none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bound b;
    if (c.ask == Ask::File) b.open_file("d");
    else if (c.ask == Ask::Files) b.open_files("d");
    else b.open_message("d");
    b.shown = c.shown_at_answer;
    if (c.ask == Ask::File) b.fake->answer_file(fs::path("/films/cut.vantrel"));
    else if (c.ask == Ask::Files) b.fake->answer_files({"/m/a.mp4", "/m/b.wav"});
    else b.fake->answer_message(0);
    EXPECT_EQ(b.told, std::vector<std::string>{c.want});
    EXPECT_EQ(b.dialogs->waiting(), 0u);
  }
}

TEST(SessionDialogs, DialogsOfTheProjectShownOrOfNoneStay) {
  Bound b;
  b.shown = std::nullopt;
  b.open_message("restore");  // before the window shows any project
  b.shown = 1;
  b.open_file("import");
  b.shown = 2;
  b.open_message("offer");  // opened for the project that replaced the first
  b.dialogs->project_replaced();
  EXPECT_EQ(b.told, std::vector<std::string>{"import:none"});
  ASSERT_EQ(b.fake->messages.size(), 2u);
  b.fake->answer_message(0);
  b.fake->answer_message(1);
  EXPECT_EQ(b.told, (std::vector<std::string>{"import:none", "restore:0", "offer:1"}));
}

TEST(SessionDialogs, ClosingOrRaisingReachesThePlatform) {
  Bound b;
  b.open_file("a");
  b.open_file("b");
  b.dialogs->raise();
  EXPECT_EQ(b.fake->raised, 1);
  b.dialogs->close(2);
  EXPECT_EQ(b.told, std::vector<std::string>{"b:none"});
  ASSERT_EQ(b.fake->files.size(), 1u);
  b.fake->answer_file(fs::path("/x"));
  EXPECT_EQ(b.told, (std::vector<std::string>{"b:none", "a:/x"}));
}

// Asked inside the user's own key or click.
template <class F>
void as_user(F&& ask) {
  const QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  const UserInput::Delivery delivery(&key);
  ask();
}

// Questions asked while the user is in the middle of something (a box holds
// the keys). Each opens at once. One the user's command asks takes the keys,
// once the typing has been sent, as does one asked inside the user's own key
// or click; one that opens by itself shows aside and takes the keys once the
// user has finished, or when raised; one answered or closed while aside is
// given nothing. With the user not busy, none shows aside.
TEST(SessionDialogs, AQuestionTheUserAskedForOpensAtOnceAndOneByItselfShowsAside) {
  (void)vantrel_ui::testing::app();
  struct Case {
    const char* name;
    Opens opens;
    bool busy;
    bool by_user;
    std::function<void(Bound&)> then;  // while the user is still busy
    bool aside;                        // shown aside
    bool keys_taken;                   // told to take the keys once the user is done
    std::vector<std::string> events;
  };
  const auto raise = [](Bound& b) { b.dialogs->raise(); };
  const auto answer = [](Bound& b) { b.fake->answer_message(0); };
  const auto replaced = [](Bound& b) {
    b.shown = 2;
    b.dialogs->project_replaced();
  };
  const auto none = [](Bound&) {};
  const std::vector<Case> cases = {
      {"the user's command, over a box", Opens::OnCommand, true, false, none, false, false, {"commit", "q"}},
      {"the user's command, nothing held", Opens::OnCommand, false, false, none, false, false, {"commit", "q"}},
      {"by itself, over a box", Opens::ByItself, true, false, none, true, true, {"q"}},
      {"by itself, inside the user's key", Opens::ByItself, true, true, none, false, false, {"q"}},
      {"by itself, nothing held", Opens::ByItself, false, false, none, false, false, {"q"}},
      {"by itself, raised", Opens::ByItself, true, false, raise, true, true, {"q"}},
      {"by itself, answered while aside", Opens::ByItself, true, false, answer, true, false, {"q"}},
      {"by itself, its project replaced", Opens::ByItself, true, false, replaced, true, false, {"q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bound b;
    b.busy = c.busy;
    const auto open = [&] { b.open_message("q", c.opens); };
    if (c.by_user) {
      as_user(open);
    } else {
      open();
    }
    ASSERT_EQ(b.fake->messages.size(), 1u) << "it did not open at once";
    for (const auto& m : b.fake->messages) b.events.push_back(m.spec.title);
    EXPECT_EQ(b.events, c.events);
    EXPECT_EQ(b.fake->messages.front().spec.aside, c.aside);
    const Dialogs::Ask ask = b.fake->messages.front().ask;
    c.then(b);
    QTest::qWait(3 * SessionDialogs::aside_check_ms);
    // Only a raise gives the keys while the user is still busy.
    EXPECT_EQ(b.fake->keys_taken.empty(), b.fake->raised == 0) << "the keys went while the user was still busy";
    b.busy = false;
    QTest::qWait(3 * SessionDialogs::aside_check_ms);
    EXPECT_EQ(b.fake->keys_taken, c.keys_taken ? std::vector<Dialogs::Ask>{ask} : std::vector<Dialogs::Ask>{});
    EXPECT_EQ(b.dialogs->aside(), 0u);
  }
}

// A dialog's answer that comes after the dialogs are gone (the program
// ending) acts on nothing.
TEST(SessionDialogs, AnAnswerAfterTheDialogsAreGoneIsRefused) {
  auto platform = std::make_unique<FakeDialogs>();
  FakeDialogs* fake = platform.get();
  std::optional<fs::path> told = fs::path("unset");
  FakeDialogs outliving;
  {
    SessionDialogs dialogs(std::move(platform), [] { return std::optional<std::uint64_t>(1); });
    dialogs.file({}, [&told](std::optional<fs::path> p) { told = p; });
    // The platform's dialog outlives the binding.
    outliving.files = std::move(fake->files);
  }
  outliving.answer_file(fs::path("/late"));
  EXPECT_FALSE(told);
}

}  // namespace
}  // namespace vantrel_ui::startup
