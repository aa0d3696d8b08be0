// Journeys through the assistant panel with a stand-in model that knows only
// what the program tells it: the project in the system message and the
// answers to its calls. A plan that builds on what it just made finds the
// ids it needs there, and the user sees every call the program refused.

#include "assistant_journey.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace journeys {
namespace {

// The project the model was given in the request's system message.
json project_told(const fake_server::Request& request) {
  const json messages = json::parse(request.body, nullptr, false)["messages"];
  const std::string system = messages.at(0).value("content", "");
  const auto at = system.find("'editor'):\n");
  if (at == std::string::npos) return json();
  return json::parse(system.substr(at + 11), nullptr, false)["project"];
}
// The answer to the model's last call.
std::string last_result(const fake_server::Request& request) {
  std::string out;
  const json body = json::parse(request.body, nullptr, false);
  for (const auto& m : body["messages"]) {
    if (m.value("role", "") == "tool") out = m.value("content", "");
  }
  return out;
}

// add_track, then a title on the track its answer names: the stand-in reads
// the id from "(track N)", as a model would, and without it sends none (and
// the title is refused). Applied, the title lies on the new track.
TEST_F(AssistantJourney, APlanPutsItsTitleOnTheTrackItJustMade) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  std::optional<std::uint64_t> named;
  ASSERT_NO_FATAL_FAILURE(answer_by({
      [](const fake_server::Request&) { return tool_turn({{"add_track", {{"kind", "text"}, {"name", "Titles"}}}}); },
      [&](const fake_server::Request& r) {
        std::smatch m;
        const std::string told = last_result(r);
        if (std::regex_search(told, m, std::regex("\\(track (\\d+)\\)"))) named = std::stoull(m[1]);
        return tool_turn({{"add_generated", {{"track", named ? json(*named) : json(nullptr)}, {"start", 0}, {"duration", 1},
                                             {"generator", {{"type", "text"}, {"content", "HELLO"}}}}}});
      },
      [](const fake_server::Request&) { return answer_turn("Added a title."); },
  }));
  ASSERT_NO_FATAL_FAILURE(request_applied("a title on a track of its own", false));
  ASSERT_TRUE(named.has_value()) << "the model was not told the new track's id";

  const json tracks = app().global("Session", "project")["timeline"]["tracks"];
  const json* titles = nullptr;
  for (const auto& t : tracks) {
    if (t.value("id", "") == std::to_string(*named)) titles = &t;
  }
  ASSERT_NE(titles, nullptr) << tracks.dump();
  EXPECT_EQ(titles->value("name", ""), "Titles");
  const auto on_it = clips_of(json::array({*titles}));
  ASSERT_EQ(on_it.size(), 1u) << "the title is not on the track the answer named: " << tracks.dump();
  EXPECT_EQ(on_it[0].value("text", ""), "HELLO");
  // No refusal was shown: the plan went in whole.
  for (const auto& r : rows()) EXPECT_NE(r.value("kind", ""), "error") << r.dump();
}

// A previewed plan whose calls the program refuses: a clip that does not
// exist, and a move of a clip on the track the plan just locked. The
// conversation shows each refusal in the window's words beside the step that
// went in, while the card waits, and the applied plan holds that step alone.
TEST_F(AssistantJourney, TheUserSeesEveryCallTheProgramRefused) {
  ASSERT_NO_FATAL_FAILURE(start_with_clip(clip_));
  const auto spans = clip_spans();
  std::string track_name;
  ASSERT_NO_FATAL_FAILURE(answer_by({
      [&](const fake_server::Request& r) {
        const json project = project_told(r);
        json track, clip;
        for (const auto& t : project.value("tracks", json::array())) {
          if (!t.value("clips", json::array()).empty()) {
            track = t;
            clip = t["clips"][0];
          }
        }
        track_name = track.value("name", "");
        return tool_turn({{"remove_clip", {{"clip", 999999}}},
                          {"set_track_locked", {{"track", track.value("id", 0)}, {"locked", true}}},
                          {"move_clip", {{"clip", clip.value("id", 0)}, {"to_track", track.value("id", 0)}, {"start", 1}}}});
      },
      [](const fake_server::Request&) { return answer_turn("Locked the track."); },
  }));
  if (app().global("AssistantState", "preview_before_applying") != true) {
    ASSERT_TRUE(app().click("assistant_preview_toggle"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("AssistantState", "preview_before_applying") == true; }));
  }
  const std::size_t before = rows().size();
  ASSERT_TRUE(app().click("assistant_composer_input"));
  ASSERT_TRUE(app().type("lock the track and move the clip"));
  ASSERT_TRUE(app().key("Return"));
  ASSERT_TRUE(app().wait_shown("plan_apply_touch")) << "no plan card; the last entry: " << last_row_text();
  ASSERT_FALSE(track_name.empty());

  std::vector<std::string> shown;
  const auto r = rows();
  for (std::size_t i = before + 1; i < r.size(); ++i) shown.push_back(r[i].value("kind", "") + ": " + r[i].value("text", ""));
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 3),
            (std::vector<std::string>{"error: Couldn't delete: clip 999999 does not exist",
                                      "action: locked track " + track_name,
                                      "error: Couldn't move the clip: the clip is on the locked track " + track_name}));
  EXPECT_TRUE(app().wait_shown("ErrorMessageRow"));
  EXPECT_EQ(app().global("AssistantState", "plan_actions").size(), 1u);

  ASSERT_TRUE(app().click("plan_apply_touch"));
  ASSERT_TRUE(app().wait_for([&] { return last_row_kind() == "applied"; })) << "not applied: " << last_row_text();
  EXPECT_EQ(last_row_text(), "Applied 1 edit as one undo step.");
  EXPECT_EQ(clip_spans(), spans) << "the refused move went in";
}

}  // namespace
}  // namespace journeys
