#pragma once
// Turns of a scripted chat model for the wired assistant tests.

#include "../../../../vantrel-ai/tests/fake_server.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace vantrel_ui::testing {

// The model's turn that calls one tool.
inline fake_server::Response tool_turn(const std::string& name, const nlohmann::json& arguments) {
  using json = nlohmann::json;
  return fake_server::stream(
      {fake_server::data(json{{"choices", json::array({json{{"delta", json{{"tool_calls", json::array({json{
                                  {"index", 0}, {"id", "c"},
                                  {"function", json{{"name", name}, {"arguments", arguments.dump()}}}}})}}}}})}}
                             .dump()),
       "data: [DONE]\n"});
}
// The model's turn that answers in words.
inline fake_server::Response answer_turn(const std::string& text) {
  return fake_server::stream({fake_server::text_chunk(text), "data: [DONE]\n"});
}

}  // namespace vantrel_ui::testing
