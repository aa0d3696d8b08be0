// The test driver's socket: a journey whose name makes its folders' path
// long still starts, since the socket lives in a short folder of its own; a
// socket path that a local socket address cannot hold is refused by the
// program with the reason said, not cut short to another name.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

// The name alone puts the journey's home folder past the hundred-odd bytes
// a local socket address holds.
TEST_F(Journey, AJourneyWhoseNameIsLongEnoughToPutItsHomeFolderPastWhatALocalSocketAddressHoldsStillStarts) {
  ASSERT_GT((app().home() / "driver-1.sock").native().size(), 108u) << "the name is not long enough to tell";
  ASSERT_TRUE(app().start()) << app().diagnostics();
  ASSERT_TRUE(app().wait_shown("NewProjectCard")) << app().diagnostics();
  ASSERT_NO_FATAL_FAILURE(close_home_and_quit());
}

TEST_F(Journey, TheProgramSaysWhyItsDriverCannotConnect) {
  struct Case {
    const char* what;
    std::string socket;
    std::string said;
  };
  const std::string too_long = (root_ / std::string(120, 's')).string() + ".sock";
  const std::vector<Case> cases = {
      {"a path too long for a socket address", too_long,
       "the socket path " + too_long + " is " + std::to_string(too_long.size()) +
           " bytes, longer than the 107 a local socket address holds"},
      {"nothing listening", (root_ / "none.sock").string(), "cannot connect to " + (root_ / "none.sock").string()},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string out =
        run_command({"sh", "-c", "QT_QPA_PLATFORM=offscreen exec \"$0\" --test-driver \"$1\" 2>&1",
                     program_path().string(), c.socket},
                    &status);
    EXPECT_EQ(status, 1) << c.what << ": " << out;
    EXPECT_NE(out.find("Error: the test driver could not connect: " + c.said), std::string::npos)
        << c.what << ": " << out;
  }
}

}  // namespace
}  // namespace journeys
