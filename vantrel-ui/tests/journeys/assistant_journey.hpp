// The fixture of the journeys through the assistant panel: a stand-in chat
// endpoint on this machine that streams the tool calls a model would make,
// and the steps that send a request and read the conversation.

#pragma once

#include "journey.hpp"

#include "../../../vantrel-ai/tests/fake_server.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace journeys {

// The model's turn that makes these tool calls, each a pair of a tool name
// and its arguments.
inline fake_server::Response tool_turn(const std::vector<std::pair<std::string, json>>& calls) {
  json list = json::array();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    list.push_back({{"index", i},
                    {"id", "call" + std::to_string(i)},
                    {"function", {{"name", calls[i].first}, {"arguments", calls[i].second.dump()}}}});
  }
  return fake_server::stream(
      {fake_server::data(json{{"choices", json::array({json{{"delta", json{{"tool_calls", list}}}}})}}.dump()),
       "data: [DONE]\n"});
}
inline fake_server::Response answer_turn(const std::string& text) {
  return fake_server::stream({fake_server::text_chunk(text), "data: [DONE]\n"});
}

class AssistantJourney : public Journey {
 protected:
  // The settings name an endpoint before the program starts, so the panel
  // offers the composer; the endpoint that answers is chosen later
  // (`answer_with`), once the journey knows the ids its calls name.
  void SetUp() override {
    Journey::SetUp();
    ASSERT_NO_FATAL_FAILURE(answer_with({}));
  }
  // Every request from now on goes to a stand-in that answers with `script`.
  void answer_with(std::vector<fake_server::Response> script) {
    server_ = std::make_unique<fake_server::Server>(std::move(script));
    point_the_settings_at_the_server();
  }
  // As `answer_with`, each answer made from the request it answers by what
  // the program told the model there (`fake_server::Responder`).
  void answer_by(std::vector<fake_server::Responder> script) {
    server_ = nullptr;
    server_ = std::make_unique<fake_server::Server>(std::move(script));
    point_the_settings_at_the_server();
  }
  void point_the_settings_at_the_server() {
    fs::create_directories(app().home() / ".vantrel");
    std::ofstream(app().home() / ".vantrel" / "config.toml")
        << "[ai]\nbase_url = \"" << server_->base_url() << "\"\nmodel = \"stand-in\"\n";
  }

  std::vector<json> rows() {
    const json list = app().global("AssistantState", "messages");
    std::vector<json> out;
    if (list.is_array()) out.assign(list.begin(), list.end());
    return out;
  }
  std::string last_row_kind() {
    const auto r = rows();
    return r.empty() ? "" : r.back().value("kind", "");
  }
  std::string last_row_text() {
    const auto r = rows();
    return r.empty() ? "" : r.back().value("text", "");
  }

  // Types a request into the composer and sends it; with the preview on, the
  // plan is applied from its card. Waits for the "applied" entry.
  void request_applied(const std::string& text, bool preview) {
    if (app().global("AssistantState", "preview_before_applying") != preview) {
      ASSERT_TRUE(app().click("assistant_preview_toggle"));
      ASSERT_TRUE(app().wait_for([&] { return app().global("AssistantState", "preview_before_applying") == preview; }));
    }
    const std::size_t before = rows().size();
    ASSERT_TRUE(app().click("assistant_composer_input"));
    ASSERT_TRUE(app().type(text));
    ASSERT_TRUE(app().key("Return"));
    if (preview) {
      ASSERT_TRUE(app().wait_shown("plan_apply_touch")) << "no plan card; the last entry: " << last_row_text();
      ASSERT_TRUE(app().click("plan_apply_touch"));
    }
    ASSERT_TRUE(app().wait_for([&] { return rows().size() > before && last_row_kind() == "applied"; }))
        << "the plan was not applied; the last entry: " << last_row_text();
  }

  std::string clip_id() {
    const auto clips = projection_clips();
    return clips.empty() ? "" : clips[0].value("id", "");
  }

  std::unique_ptr<fake_server::Server> server_;
};

}  // namespace journeys
