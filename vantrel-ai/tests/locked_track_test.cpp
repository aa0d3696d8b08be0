// The assistant meets the track locks the user set: an edit of a clip on a
// locked track is refused in the sandbox, the model is told why, and the plan
// takes no step for it.
#include "fake_server.hpp"
#include "project_fixture.hpp"

#include "vantrel_ai/providers/openai_compat.hpp"
#include "vantrel_ai/validate.hpp"

#include <gtest/gtest.h>

namespace {
using namespace vantrel_ai;
using json = nlohmann::json;

std::string call_chunk(int index, const std::string& id, const std::string& name, const json& args) {
  return fake_server::data(json{{"choices", json::array({json{{"delta", json{{"tool_calls", json::array({json{
                                    {"index", index}, {"id", id}, {"function", json{{"name", name}, {"arguments", args.dump()}}}}})}}}}})}}
                               .dump());
}

TEST(LockedTrack, ThePlanTakesNoEditOfALockedClipAndTheModelIsToldWhy) {
  vantrel_engine::Engine engine;
  const auto ids = fixture::build(engine);
  ASSERT_TRUE(engine.apply(vantrel_engine::Action::SetTrackLocked{vantrel_models::TrackId{ids.video}, true}));
  const vantrel_models::Project before = engine.project();
  fake_server::Server server({
      fake_server::stream({call_chunk(0, "c1", "remove_clip", {{"clip", ids.clip}}),
                           call_chunk(1, "c2", "set_clip_transform", {{"clip", ids.clip}, {"opacity", 0.5}}),
                           "data: [DONE]\n"}),
      fake_server::stream({fake_server::text_chunk("The clip is on a locked track."), "data: [DONE]\n"}),
  });
  providers::openai_compat::OpenAiCompatProvider provider(server.base_url(), "m", std::nullopt);
  std::vector<validate::AppliedCommand> plan;
  validate::SandboxHost host(engine, plan);
  std::atomic<bool> cancel{false};
  std::vector<std::string> said;
  auto outcome = agent::run_agent(provider, host, agent::EditorView{}, {}, "remove the clip and fade it", {}, cancel,
                                  [&](agent::AgentEvent e) {
                                    if (const auto* r = std::get_if<agent::AgentEvent::Refused>(&e.value)) said.push_back(r->text);
                                  });
  ASSERT_EQ(outcome.end.kind, agent::AgentEnd::Kind::Committed) << outcome.end.reason;
  EXPECT_TRUE(plan.empty());
  EXPECT_TRUE(outcome.steps.empty());
  EXPECT_EQ(engine.project(), before);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  const json messages = json::parse(requests[1].body)["messages"];
  // The model is told the track as its header names it.
  const std::string refusal = "rejected: clip " + std::to_string(ids.clip) + " is on the locked track V1";
  std::vector<std::string> told;
  for (const auto& m : messages) {
    if (m.value("role", "") == "tool") told.push_back(m.value("content", ""));
  }
  EXPECT_EQ(told, (std::vector<std::string>{refusal, refusal}));
  // The user is told too, as the window tells its own refusals.
  EXPECT_EQ(said, (std::vector<std::string>{"Couldn't delete: the clip is on the locked track V1",
                                            "Couldn't change the clip's position and size: the clip is on the locked "
                                            "track V1"}));
}

}  // namespace
