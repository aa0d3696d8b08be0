// The program's window made active again after the user was elsewhere
// (another program's window had the keys): the media files are looked at
// again, each time, and only then.
#include "installed_shell.hpp"

#include <QWindow>

#include <algorithm>

namespace vantrel_ui {
namespace {

class ComingBack : public testing::InstalledShellTest {
 protected:
  void SetUp() override { install_shell("coming-back"); }
  long checks() const { return std::count(commands->sent.begin(), commands->sent.end(), "check_media()"); }
};

TEST_F(ComingBack, TheMediaFilesAreLookedAtAgainEachTimeTheWindowIsActiveAgain) {
  ASSERT_NO_FATAL_FAILURE(show_window());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
  EXPECT_EQ(checks(), 1);
  // Another window has the keys: nothing is looked at while the user is there.
  QWindow elsewhere;
  elsewhere.resize(200, 200);
  elsewhere.show();
  for (int round = 0; round < 2; ++round) {
    elsewhere.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    EXPECT_FALSE(window()->isActive());
    EXPECT_EQ(checks(), 1 + round);
    window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    EXPECT_EQ(checks(), 2 + round);
  }
}

}  // namespace
}  // namespace vantrel_ui
