// A request typed into the assistant with no provider set up: the panel says
// why nothing came of it, in sight, and keeps what was typed so that it can
// be sent again once the settings name one.

#include "journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

constexpr const char* kRefusal = "No AI provider configured. Add an endpoint and model in Settings";

// Whether the item at `path` lies inside the item at `within`, both whole.
bool inside(RunningApp& app, const std::string& path, const std::string& within) {
  const Rect r = app.rect(path), box = app.rect(within);
  return r.w > 0 && r.h > 0 && r.x >= box.x - 0.5 && r.y >= box.y - 0.5 && r.x + r.w <= box.x + box.w + 0.5 &&
         r.y + r.h <= box.y + box.h + 0.5;
}

TEST_F(Journey, ARequestWithNoProviderSaysWhyAndKeepsTheText) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  if (app().global("AppState", "assistant_visible") != true) {
    ASSERT_TRUE(app().click("top_bar_assistant_toggle"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("AppState", "assistant_visible") == true; }));
  }
  ASSERT_TRUE(app().wait_shown("ProviderSetupCard"));
  const std::string request = "trim the selected clip to 4 seconds";
  for (const std::string how : {"Return", "send button"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(app().click("assistant_composer_input"));
    if (app().global("AssistantState", "prompt_text") != request) {
      ASSERT_TRUE(app().type(request));
    }
    ASSERT_EQ(app().global("AssistantState", "prompt_text"), request);
    const json before = app().global("AssistantState", "messages");
    const std::size_t rows_before = before.is_array() ? before.size() : 0;
    if (how == "Return") {
      ASSERT_TRUE(app().key("Return"));
    } else {
      ASSERT_TRUE(app().click("ComposerSendButton"));
    }
    // The refusal is said in the conversation, and the row saying it is in
    // sight in the panel.
    ASSERT_TRUE(app().wait_for([&] {
      const json rows = app().global("AssistantState", "messages");
      return rows.is_array() && rows.size() > rows_before &&
             rows.back().value("text", "").rfind(kRefusal, 0) == 0;
    })) << app().global("AssistantState", "messages").dump();
    EXPECT_EQ(app().global("AssistantState", "messages").back().value("kind", ""), "error");
    ASSERT_TRUE(app().wait_for([&] { return app().global("AssistantState", "busy") == false; }));
    // The set-up card may leave the conversation no room to show it in: the
    // refusal is said at the foot of the window too.
    const std::string said = app().global("AssistantState", "messages").back().value("text", "");
    EXPECT_TRUE(inside(app(), "ErrorMessageRow", "assistant_conversation") ||
                app().wait_for([&] { return app().text("passing_notice_text") == said; }, 5s))
        << "the refusal is not in sight";
    // What was typed stays in the composer.
    EXPECT_EQ(app().global("AssistantState", "prompt_text"), request);
    EXPECT_EQ(app().text("assistant_composer_input"), request);
  }
}

}  // namespace
}  // namespace journeys
