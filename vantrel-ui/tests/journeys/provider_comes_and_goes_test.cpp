// The assistant's provider set up while the program runs, and taken away
// again: a request refused for want of one keeps its text, goes out once the
// settings name one, and is refused again, text kept, once they name none.

#include "assistant_journey.hpp"

#include <gtest/gtest.h>

namespace journeys {
namespace {

constexpr const char* kRefusal = "No AI provider configured. Add an endpoint and model in Settings";

class ProviderJourney : public AssistantJourney {
 protected:
  fs::path config() { return app().home() / ".vantrel" / "config.toml"; }
  // Sends what the composer holds; the row it brings.
  json send_and_wait_row() {
    const std::size_t before = rows().size();
    if (!app().click("assistant_composer_input") || !app().key("Return")) return json();
    app().wait_for([&] { return rows().size() > before && app().global("AssistantState", "busy") == false; });
    return rows().size() > before ? rows().back() : json();
  }
};

TEST_F(ProviderJourney, AProviderAddedThenRemoved) {
  fs::remove(config());
  answer_with({answer_turn("Nothing to change."), answer_turn("Nothing to change.")});
  fs::remove(config());
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  if (app().global("AppState", "assistant_visible") != true) {
    ASSERT_TRUE(app().click("top_bar_assistant_toggle"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("AppState", "assistant_visible") == true; }));
  }
  const std::string request = "what is on the timeline";
  ASSERT_TRUE(app().click("assistant_composer_input"));
  ASSERT_TRUE(app().type(request));
  json row = send_and_wait_row();
  EXPECT_EQ(row.value("text", "").rfind(kRefusal, 0), 0u) << row.dump();
  EXPECT_EQ(app().global("AssistantState", "prompt_text"), request);

  point_the_settings_at_the_server();
  row = send_and_wait_row();
  EXPECT_TRUE(app().wait_for([&] { return last_row_text().find("Nothing to change.") != std::string::npos; }, 20s))
      << "with a provider set up the request did not go out: " << app().global("AssistantState", "messages").dump();

  fs::remove(config());
  ASSERT_TRUE(app().click("assistant_composer_input"));
  if (app().global("AssistantState", "prompt_text") != request) {
    ASSERT_TRUE(app().type(request));
  }
  row = send_and_wait_row();
  EXPECT_TRUE(app().wait_for([&] { return last_row_text().rfind(kRefusal, 0) == 0; }, 10s))
      << "with the provider gone the request was not refused: " << last_row_text();
  EXPECT_EQ(app().global("AssistantState", "prompt_text"), request) << "the refused text was not kept";
}

}  // namespace
}  // namespace journeys
