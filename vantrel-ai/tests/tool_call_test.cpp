// Tool-call arguments as a chat server may send them: members nobody asked
// for, values nested without end, and what a failure tells the model.
#include "vantrel_ai/command.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace {
using namespace vantrel_ai;
using json = nlohmann::json;

// Wraps the inner text in the given number of arrays: nested(2) gives "[[1]]", and a depth of 0
// gives the inner text alone.
std::string nested(std::size_t depth, const std::string& inner = "1") {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

TEST(ToolCall, AnUnknownMemberIsSkippedWhateverItHolds) {
  // The deepest value has 100000 levels, where code that skipped it with one call per level could
  // run out of stack.
  for (std::size_t depth : {1u, 128u, 100000u}) {
    SCOPED_TRACE(depth);
    const json args = json::parse(R"({"kind": "video", "name": "B", "extra": )" + nested(depth) + "}");
    auto cmd = wire::parse_tool_call("add_track", args);
    ASSERT_TRUE(cmd.ok()) << cmd.error();
    const auto* add = std::get_if<wire::AddTrack>(&cmd.value().value);
    // get_if gives null when the variant holds another command, so this has to stop the test
    // before the name is read.
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->name, "B");
  }
}

TEST(ToolCall, FailuresNameTheFieldAndNoPosition) {
  // An error ending in * is compared as a prefix, for messages whose tail is not pinned here; the
  // others must match in full.
  struct Case {
    const char* tool;
    std::string args;
    std::string error;
  } cases[] = {
      {"add_track", R"({"kind": 3})", "invalid arguments for add_track: invalid type: integer `3`, expected *"},
      {"add_track", R"({"name": "B"})", "invalid arguments for add_track: missing field `kind`"},
      {"add_track", R"({"kind": "Video"})", "invalid arguments for add_track: unknown variant `Video`*"},
      // A known field nested far too deep is refused by its reader at once.
      {"add_track", R"({"kind": )" + nested(100000, "\"video\"") + "}",
       "invalid arguments for add_track: invalid type: sequence, expected *"},
      {"remove_clip", nested(300), "invalid arguments for remove_clip: invalid type: sequence, expected *"},
  };
  for (const auto& c : cases) {
    // The deepest arguments run to over 200000 characters, so the trace shows just their start.
    SCOPED_TRACE(c.args.substr(0, 60));
    auto cmd = wire::parse_tool_call(c.tool, json::parse(c.args));
    ASSERT_FALSE(cmd.ok());
    const std::string& e = cmd.error();
    EXPECT_EQ(e.find(" at line "), std::string::npos) << e;
    EXPECT_EQ(e.find("column"), std::string::npos) << e;
    if (c.error.back() == '*') {
      // Drops the star, then looks for the rest at position 0 only, which makes this a starts-with
      // test.
      EXPECT_EQ(e.rfind(c.error.substr(0, c.error.size() - 1), 0), 0u) << e;
    } else {
      EXPECT_EQ(e, c.error);
    }
  }
}

}  // namespace
