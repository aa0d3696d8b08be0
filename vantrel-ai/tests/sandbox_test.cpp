#include "fake_server.hpp"
#include "project_fixture.hpp"

#include "vantrel_ai/providers/openai_compat.hpp"
#include "vantrel_ai/validate.hpp"
#include "vantrel_engine/action/arrange.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <regex>
#include <tuple>

namespace {
using namespace vantrel_ai;
using validate::AppliedCommand;
using validate::CreatedEntity;
using json = nlohmann::json;

wire::WireCommand parse(const std::string& tool, const std::string& args) {
  auto r = wire::parse_tool_call(tool, json::parse(args));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.value();
}

std::string call_chunk(int index, const std::string& id, const std::string& name, const std::string& args) {
  return fake_server::data(json{{"choices", json::array({json{{"delta", json{{"tool_calls", json::array({json{
                                    {"index", index}, {"id", id}, {"function", json{{"name", name}, {"arguments", args}}}}})}}}}})}}
                               .dump());
}

// A tool call of a scripted prompt and the line it is expected to get.
struct Step {
  std::string tool;
  json args;
  std::string line;  // what follows "ok: "
};
// What a prompt made of `steps` left: each step's line as the plan shows it
// and as the model was told it, and the plan.
struct Told {
  std::vector<std::string> rows, results;
  std::vector<AppliedCommand> plan;
};
// `unchanged`: how many of the steps change nothing (they make no step of
// the plan).
Told run_steps(vantrel_engine::Engine& engine, const std::vector<Step>& steps, std::size_t unchanged = 0) {
  std::vector<fake_server::Response> script;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string call_id = std::string("c").append(std::to_string(i));
    script.push_back(fake_server::stream({call_chunk(0, call_id, steps[i].tool, steps[i].args.dump()),
                                          "data: [DONE]\n"}));
  }
  script.push_back(fake_server::stream({fake_server::text_chunk("Done."), "data: [DONE]\n"}));
  fake_server::Server server(std::move(script));
  providers::openai_compat::OpenAiCompatProvider provider(server.base_url(), "m", std::nullopt);
  Told told;
  validate::SandboxHost host(engine, told.plan);
  std::atomic<bool> cancel{false};
  auto outcome = agent::run_agent(provider, host, agent::EditorView{}, {}, "arrange", {}, cancel, [&](agent::AgentEvent e) {
    if (const auto* step = std::get_if<agent::AgentEvent::Step>(&e.value)) told.rows.push_back(step->step.summary);
  });
  EXPECT_EQ(outcome.end.kind, agent::AgentEnd::Kind::Committed) << outcome.end.reason;
  EXPECT_EQ(told.plan.size(), steps.size() - unchanged);
  EXPECT_EQ(told.rows.size(), steps.size());
  const auto reqs = server.requests();
  if (reqs.size() != steps.size() + 1) {
    ADD_FAILURE() << "the model was asked " << reqs.size() << " times";
    return told;
  }
  const json asked = json::parse(reqs.back().body);
  for (const auto& m : asked["messages"]) {
    if (m.value("role", "") == "tool") told.results.push_back(m.value("content", ""));
  }
  EXPECT_EQ(told.results.size(), steps.size());
  return told;
}

// A clip of `length` ticks of the fixture's media from `start` on, put on
// `track` at `start` (the fixture runs at 30 fps).
uint64_t add_at(vantrel_engine::Engine& engine, const fixture::Ids& ids, uint64_t track, int64_t start, int64_t length) {
  namespace vm = vantrel_models;
  const vm::Rational r{30, 1};
  return fixture::created(engine.apply(vantrel_engine::Action::AddClip{
      vm::TrackId{track}, vm::MediaId{ids.media}, vm::TimeRange{vm::RationalTime{start, r}, vm::RationalTime{length, r}},
      vm::RationalTime{start, r}}));
}

TEST(Sandbox, FullRunAddsATrackAsOneUndoStep) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  const auto tracks_before = engine.project().timeline.order.size();
  fake_server::Server server({
      fake_server::stream({call_chunk(0, "c1", "add_track", R"({"kind":"sticker",)"),
                           call_chunk(0, "", "", R"("name":"Overlay"})"),
                           call_chunk(1, "c2", "add_generated", json{{"track", ids.text}, {"start", 0}, {"duration", 2},
                                                                    {"generator", {{"type", "text"}, {"content", "Hi"}}}}.dump()),
                           "data: [DONE]\n"}),
      fake_server::stream({fake_server::text_chunk("Added a track and a title."), "data: [DONE]\n"}),
  });
  providers::openai_compat::OpenAiCompatProvider provider(server.base_url(), "m", std::nullopt);
  std::vector<AppliedCommand> plan;
  validate::SandboxHost host(engine, plan);
  std::atomic<bool> cancel{false};
  auto outcome = agent::run_agent(provider, host, agent::EditorView{}, {}, "add an overlay track", {}, cancel,
                                  [](agent::AgentEvent) {});
  ASSERT_EQ(outcome.end.kind, agent::AgentEnd::Kind::Committed) << outcome.end.reason;
  EXPECT_EQ(outcome.reply, "Added a track and a title.");
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].created.kind, CreatedEntity::Kind::Track);
  EXPECT_EQ(plan[1].created.kind, CreatedEntity::Kind::Clip);
  EXPECT_EQ(engine.project().timeline.order.size(), tracks_before + 1);
  // The system message went first, with the project state.
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  auto body = json::parse(reqs[0].body);
  const std::string system = body["messages"][0]["content"];
  EXPECT_NE(system.find("Current state (the user's selection and playhead are in 'editor'):\n{\"editor\":"), std::string::npos);
  EXPECT_EQ(body["tools"].size(), 39u);
  // The model reads the track as its header shows it, and its id.
  EXPECT_EQ(json::parse(reqs[1].body)["messages"][3]["content"],
            "ok: added sticker track 'Overlay' (track " + std::to_string(plan[0].created.id) + ")");
  EXPECT_EQ(json::parse(reqs[1].body)["messages"][4]["content"].get<std::string>().rfind(
                "ok: added text 'Hi' at 0.00s for 2.00s on track " + engine.project().timeline.track_title(
                                                                          vantrel_models::TrackId{ids.text}) + " (new clip ",
                0),
            0u);
  // Both edits are one undo step.
  ASSERT_TRUE(engine.undo());
  EXPECT_EQ(engine.project().timeline.order.size(), tracks_before);
  EXPECT_EQ(engine.project().timeline.track(vantrel_models::TrackId{ids.text})->clips_iter().size(), 0u);
}

// The last tool result the model was sent in a request.
std::string last_result(const fake_server::Request& request) {
  std::string out;
  const json body = json::parse(request.body);
  for (const auto& m : body["messages"]) {
    if (m.value("role", "") == "tool") out = m.value("content", "");
  }
  return out;
}
// A turn of one tool call.
fake_server::Response one_call(const std::string& tool, const json& args) {
  return fake_server::stream({call_chunk(0, "c", tool, args.dump()), "data: [DONE]\n"});
}

// A plan that builds on what it just made: the stand-in model knows only
// what it is told, so it finds the new track's id in the answer to
// add_track, and the title it puts there lands on that track.
TEST(Sandbox, APlanPutsAClipOnTheTrackItsResultNamed) {
  vantrel_engine::Engine engine;
  fixture::build(engine);
  std::optional<std::uint64_t> named;
  fake_server::Server server(std::vector<fake_server::Responder>{
      [](const fake_server::Request&) { return one_call("add_track", {{"kind", "text"}, {"name", "Titles"}}); },
      [&](const fake_server::Request& r) {
        std::smatch m;
        const std::string told = last_result(r);
        if (std::regex_search(told, m, std::regex("\\(track (\\d+)\\)"))) named = std::stoull(m[1]);
        // Without an id a model sends none, and the call is refused.
        return one_call("add_generated", {{"track", named ? json(*named) : json(nullptr)}, {"start", 0}, {"duration", 2},
                                          {"generator", {{"type", "text"}, {"content", "Hello"}}}});
      },
      [](const fake_server::Request&) {
        return fake_server::stream({fake_server::text_chunk("Done."), "data: [DONE]\n"});
      },
  });
  providers::openai_compat::OpenAiCompatProvider provider(server.base_url(), "m", std::nullopt);
  std::vector<AppliedCommand> plan;
  validate::SandboxHost host(engine, plan);
  std::atomic<bool> cancel{false};
  auto outcome = agent::run_agent(provider, host, agent::EditorView{}, {}, "a title on a track of its own", {}, cancel,
                                  [](agent::AgentEvent) {});
  ASSERT_EQ(outcome.end.kind, agent::AgentEnd::Kind::Committed) << outcome.end.reason;
  ASSERT_GE(server.requests().size(), 2u);
  ASSERT_TRUE(named.has_value()) << "the model was not told the new track's id: " << last_result(server.requests()[1]);
  ASSERT_EQ(plan.size(), 2u) << last_result(server.requests().back());
  EXPECT_EQ(plan[0].created.id, *named);
  const vantrel_models::Timeline& tl = engine.project().timeline;
  const vantrel_models::Track* titles = tl.track(vantrel_models::TrackId{*named});
  ASSERT_NE(titles, nullptr);
  EXPECT_EQ(titles->name, "Titles");
  ASSERT_EQ(titles->clips.size(), 1u);
  EXPECT_EQ(tl.track_of_clip(vantrel_models::ClipId{plan[1].created.id}), vantrel_models::TrackId{*named});
}

TEST(Sandbox, RefusalsRecordNothingAndDryRunChangesNothing) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  std::vector<AppliedCommand> plan;
  validate::SandboxHost host(engine, plan);
  const auto before = engine.project();
  auto refused = host.apply(parse("remove_clip", R"({"clip":999999})"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("clip 999999 does not exist; clips on the timeline: ", 0), 0u);
  // The engine's refusal names the track as its header does, for the model.
  auto overlapping = host.apply(parse("add_clip", json{{"track", ids.video}, {"media", ids.media}, {"source_start", 0},
                                                       {"source_duration", 1}, {"start", 1}}.dump()));
  ASSERT_FALSE(overlapping.ok());
  EXPECT_EQ(overlapping.error(), "clip overlaps an existing clip on track V1");
  EXPECT_TRUE(host.dry_run(parse("remove_clip", json{{"clip", ids.clip}}.dump())).ok());
  EXPECT_EQ(engine.project(), before);
  EXPECT_TRUE(plan.empty());
  ASSERT_TRUE(host.apply(parse("set_clip_audio", json{{"clip", ids.clip}, {"volume", 0.5}}.dump())).ok());
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].created.kind, CreatedEntity::Kind::Nothing);
}

// A marker asked for where one is already, or one moved onto another's
// time, is refused: its flag would hide under the other's. The model is told
// which marker is there.
TEST(Sandbox, NoMarkerGoesWhereOneIs) {
  vantrel_engine::Engine engine;
  fixture::build(engine);
  std::vector<AppliedCommand> plan;
  validate::SandboxHost host(engine, plan);
  auto first = host.apply(parse("add_marker", R"({"at":1.25,"name":"Drop"})"));
  ASSERT_TRUE(first.ok()) << first.error();
  const std::string there = std::to_string(engine.project().timeline.markers.at(0).id.value);
  auto again = host.apply(parse("add_marker", R"({"at":1.25})"));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "invalid parameter: marker " + there + " is at that time already");
  auto other = host.apply(parse("add_marker", R"({"at":2})"));
  ASSERT_TRUE(other.ok()) << other.error();
  const std::string moved = std::to_string(engine.project().timeline.markers.at(1).id.value);
  auto onto = host.apply(parse("set_marker", R"({"marker":)" + moved + R"(,"at":1.25})"));
  ASSERT_FALSE(onto.ok());
  EXPECT_EQ(onto.error(), "invalid parameter: marker " + there + " is at that time already");
  EXPECT_EQ(engine.project().timeline.markers.size(), 2u);
  EXPECT_EQ(plan.size(), 2u);
}

// The session made a track of its own after the copy was taken: the plan's
// new track gets another id there, and the steps that name it follow.
TEST(Sandbox, ReplayRemapsIdsCreatedEarlierInThePlan) {
  vantrel_engine::Engine sandbox, session;
  auto ids = fixture::build(sandbox);
  session.replace_project(sandbox.project());
  ASSERT_TRUE(session.apply(vantrel_engine::Action::AddTrack{vantrel_models::TrackKind::Video, "meanwhile", std::nullopt}).ok());
  std::vector<AppliedCommand> plan;
  validate::SandboxHost host(sandbox, plan);
  sandbox.begin_group();
  auto track = host.apply(parse("add_track", R"({"kind":"sticker","name":"S2"})"));
  ASSERT_TRUE(track.ok());
  const uint64_t sandbox_track = plan[0].created.id;
  ASSERT_TRUE(host.apply(parse("split_clip", json{{"clip", ids.clip}, {"at", 1}}.dump())).ok());
  const uint64_t right_part = plan[1].created.id;
  ASSERT_TRUE(host.apply(parse("add_generated", json{{"track", sandbox_track}, {"start", 0}, {"duration", 1},
                                                     {"generator", {{"type", "solid"}, {"rgba", {1, 2, 3, 255}}}}}.dump())).ok());
  ASSERT_TRUE(host.apply(parse("remove_clip", json{{"clip", right_part}}.dump())).ok());
  sandbox.commit_group();

  ASSERT_TRUE(validate::replay_plan(session, plan).ok());
  const auto& tl = session.project().timeline;
  EXPECT_EQ(tl.order.size(), sandbox.project().timeline.order.size() + 1);
  EXPECT_EQ(tl.track(vantrel_models::TrackId{sandbox_track})->name, "meanwhile");
  const vantrel_models::TrackId s2 = tl.order.back();
  ASSERT_EQ(tl.track(s2)->name, "S2");
  EXPECT_EQ(tl.track(s2)->clips_iter().size(), 1u);  // the solid followed its track
  const auto* video = tl.track(vantrel_models::TrackId{ids.video});
  ASSERT_EQ(video->clips_iter().size(), 1u);  // the right part the session's split made is gone
  EXPECT_EQ(tl.clip(vantrel_models::ClipId{ids.clip})->timeline.duration.value, 30);
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(session.project().timeline.order.size(), sandbox.project().timeline.order.size());
}

// The sandbox is a copy of the session: what a plan makes there has the id
// the session gives it on replay, so the rows and the model name the ids the
// project will have, also after an edit the engine refused and after a run
// that was rolled back.
TEST(Sandbox, WhatAPlanMakesHasTheIdsTheSessionGivesIt) {
  vantrel_engine::Engine session, sandbox;
  auto ids = fixture::build(session);
  sandbox.replace_project(session.project());
  {
    std::vector<AppliedCommand> stopped;
    validate::SandboxHost host(sandbox, stopped);
    host.begin_group();
    ASSERT_TRUE(host.apply(parse("add_track", R"({"kind":"video","name":"gone"})")).ok());
    ASSERT_TRUE(host.apply(parse("add_marker", R"({"at":0.5})")).ok());
    host.rollback_group();
  }
  std::vector<AppliedCommand> plan;
  validate::SandboxHost host(sandbox, plan);
  auto title = [](double start, double duration, uint64_t track) {
    return json{{"track", track}, {"start", start}, {"duration", duration},
                {"generator", {{"type", "text"}, {"content", "HELLO"}}}}.dump();
  };
  host.begin_group();
  ASSERT_TRUE(host.apply(parse("add_track", R"({"kind":"text","name":"Titles"})")).ok());
  const uint64_t titles = plan.back().created.id;
  ASSERT_TRUE(host.apply(parse("add_generated", title(0, 2, titles))).ok());
  auto overlapping = host.apply(parse("add_generated", title(1, 2, titles)));
  ASSERT_FALSE(overlapping.ok()) << "the engine was to refuse a title over the first";
  ASSERT_TRUE(host.apply(parse("add_generated", title(2, 1, titles))).ok());
  const uint64_t second_title = plan.back().created.id;
  ASSERT_TRUE(host.apply(parse("split_clip", json{{"clip", ids.clip}, {"at", 1}}.dump())).ok());
  const uint64_t right_part = plan.back().created.id;
  ASSERT_TRUE(host.apply(parse("add_marker", R"({"at":1,"name":"Intro"})")).ok());
  const uint64_t intro = plan.back().created.id;
  ASSERT_TRUE(host.apply(parse("link_clips", json{{"clips", {ids.clip, right_part}}}.dump())).ok());
  host.commit_group();

  ASSERT_TRUE(validate::replay_plan(session, plan).ok());
  const auto& tl = session.project().timeline;
  ASSERT_NE(tl.track(vantrel_models::TrackId{titles}), nullptr);
  EXPECT_EQ(tl.track(vantrel_models::TrackId{titles})->name, "Titles");
  EXPECT_EQ(tl.track_of_clip(vantrel_models::ClipId{second_title}), vantrel_models::TrackId{titles});
  EXPECT_EQ(tl.track_of_clip(vantrel_models::ClipId{right_part}), vantrel_models::TrackId{ids.video});
  ASSERT_NE(tl.marker(vantrel_models::MarkerId{intro}), nullptr);
  EXPECT_EQ(tl.marker(vantrel_models::MarkerId{intro})->name, "Intro");
  // Everything else too, link groups included: the two projects are the same.
  EXPECT_EQ(session.project(), sandbox.project());
}

// A transition asked longer than its clips allow is set to what they allow,
// and the line says so; under the magnet a shift of clips that would open a
// gap in the main track is refused with the reason, and changes nothing.
TEST(Sandbox, TheAssistantsEditsKeepTheMainTrackWholeAndTransitionsWithinTheirClips) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  using A = vantrel_engine::Action;
  namespace vm = vantrel_models;
  // V1: a [0,90) and b [90,120), a cross fade between them.
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  ASSERT_TRUE(engine.apply(A::AddTransition{vm::ClipId{ids.clip}, "crossfade"}).ok());
  engine.set_edit_rules({true, true});
  const std::string a_id = std::to_string(ids.clip);
  const std::vector<Step> steps{
      {"set_transition", {{"clip", ids.clip}, {"seconds", 5.0}},
       "set transition after clip " + a_id + " to 5s; the transition after clip " + a_id +
           " was shortened to 1.00s to fit its clips"},
  };
  const Told told = run_steps(engine, steps);
  ASSERT_EQ(told.rows.size(), 1u);
  EXPECT_EQ(told.rows[0], steps[0].line);
  EXPECT_EQ(engine.project().timeline.track(vm::TrackId{ids.video})->transitions.at(0).duration, 30);

  const vm::Project before = engine.project();
  std::vector<AppliedCommand> plan;
  validate::SandboxHost host(engine, plan);
  auto shifted = host.apply(parse("shift_clips", json{{"track", ids.video}, {"from", 3.0}, {"delta", 1.0}}.dump()));
  ASSERT_FALSE(shifted.ok());
  EXPECT_NE(shifted.error().find("the magnet keeps track V1 free of gaps, and this shift would leave one"),
            std::string::npos)
      << shifted.error();
  EXPECT_EQ(engine.project(), before);
  EXPECT_EQ(engine.project().clip(vm::ClipId{b})->timeline.start.value, 90);

  // A ripple insert into the middle of a goes in at a cut, as a drop does,
  // and says so; the clips after it make room.
  auto inserted = host.apply(parse("ripple_insert", json{{"track", ids.video}, {"media", ids.media}, {"source_start", 0.0},
                                                          {"source_duration", 0.5}, {"at", 1.0}}.dump()));
  ASSERT_TRUE(inserted.ok()) << inserted.error();
  ASSERT_TRUE(inserted->aftermath.placed.has_value());
  EXPECT_EQ(inserted->aftermath.placed->start, 0.0);
  EXPECT_EQ(inserted->aftermath.placed->why, agent::Aftermath::Place::Why::AtACut);
  EXPECT_EQ(engine.project().clip(vm::ClipId{ids.clip})->timeline.start.value, 15);
  EXPECT_EQ(engine.project().clip(vm::ClipId{b})->timeline.start.value, 105);

  // A picture moved onto the sound track goes to a new track above V1, which
  // stays the main track: b closes up behind it.
  ASSERT_TRUE(host.apply(parse("move_clip", json{{"clip", ids.clip}, {"to_track", ids.audio}, {"start", 0.0}}.dump()))
                  .ok());
  const auto& tl = engine.project().timeline;
  EXPECT_EQ(vantrel_engine::action::arrange::main_lane(tl), vm::TrackId{ids.video});
  EXPECT_NE(tl.track_of_clip(vm::ClipId{ids.clip}), vm::TrackId{ids.video});
  EXPECT_EQ(tl.clip(vm::ClipId{b})->timeline.start.value, 15);
}

// Each line says what the edit did where that is more than the command
// names: under the magnet a clip put onto the main track goes in at a cut,
// not at the time asked for; a track the edit left empty is gone; a
// transition the edit took away is said (one a trim leaves longer than its
// clips stays as it was). The model reads the same lines the plan shows.
TEST(Sandbox, EachLineSaysWhatTheEditDidBesidesWhatItNames) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  using A = vantrel_engine::Action;
  namespace vm = vantrel_models;
  // V1: a [0,90) and b [90,120), a cross fade of 15 ticks between them; V2
  // holds d [0,15) alone.
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  ASSERT_TRUE(engine.apply(A::AddTransition{vm::ClipId{ids.clip}, "crossfade"}).ok());
  ASSERT_TRUE(engine.apply(A::SetTransition{vm::ClipId{ids.clip}, 15}).ok());
  const uint64_t v2 = fixture::created(engine.apply(A::AddTrack{vm::TrackKind::Video, "V2", std::nullopt}));
  const uint64_t d = add_at(engine, ids, v2, 0, 15);
  engine.set_edit_rules({true, true});
  ASSERT_EQ(vantrel_engine::action::arrange::main_lane(engine.project().timeline), vm::TrackId{ids.video});

  const std::string a_id = std::to_string(ids.clip), b_id = std::to_string(b), d_id = std::to_string(d);
  // Tracks as their headers show them.
  const std::string video = engine.project().timeline.track_title(vm::TrackId{ids.video});
  const std::string second = engine.project().timeline.track_title(vm::TrackId{v2});
  const std::string media = std::to_string(ids.media);
  const std::string cut = "; the magnet put it in at a cut of the main track, and the clips after it moved)";
  // "(new clip N)": N is the clip the step made.
  const std::vector<Step> steps{
      // b is left shorter than a's cross fade into it, which is cut down to b.
      {"trim_clip", {{"clip", b}, {"start", 3.0}, {"duration", 0.2}},
       "trimmed clip " + b_id + " to 3.00s\xE2\x80\x93" "3.20s; the transition after clip " + a_id +
           " was shortened to 0.20s to fit its clips"},
      // b [90,96) is past a's middle: d goes in before b, at 3 s.
      {"move_clip", {{"clip", d}, {"to_track", ids.video}, {"start", 2.0}},
       "moved clip " + d_id + " to 3.00s on track " + video + " (asked for 2.00s" + cut + "; clip " + b_id +
           " moved by +0.50s; track " + second + " was left empty and removed; the transition after clip " + a_id +
           " is gone"},
      {"add_clip", {{"track", ids.video}, {"media", ids.media}, {"source_start", 0.0}, {"source_duration", 1.0}, {"start", 0.2}},
       "placed media " + media + " (0.00s\xE2\x80\x93" "1.00s of source) at 0.00s on track " + video +
           " (asked for 0.20s" + cut + " (new clip N); clips " + a_id + ", " + b_id + ", " + d_id + " moved by +1.00s"},
      // b asked into the place it has: nothing changes, and that is said.
      {"move_clip", {{"clip", b}, {"to_track", ids.video}, {"start", 4.5}},
       "Nothing changed: the project already was as asked (moved clip " + b_id + " to 4.50s on track " + video + ")."},
      // Past the end of the main track the magnet puts it at the end, and
      // no clip after it moves.
      {"add_clip", {{"track", ids.video}, {"media", ids.media}, {"source_start", 0.0}, {"source_duration", 1.0}, {"start", 20.0}},
       "placed media " + media + " (0.00s\xE2\x80\x93" "1.00s of source) at 4.70s on track " + video +
           " (asked for 20.00s; the magnet put it in at a cut of the main track) (new clip N)"},
  };
  const auto unchanged = static_cast<std::size_t>(std::count_if(
      steps.begin(), steps.end(), [](const Step& st) { return st.line.rfind("Nothing changed", 0) == 0; }));
  const Told told = run_steps(engine, steps, unchanged);
  ASSERT_EQ(told.rows.size(), steps.size());
  ASSERT_EQ(told.results.size(), steps.size());
  const auto& rows = told.rows;
  const auto& results = told.results;
  const auto& plan = told.plan;
  std::size_t in_plan = 0;  // the plan's step of steps[i]: no step for one that changed nothing
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].tool + " " + steps[i].args.dump());
    std::string line = steps[i].line;
    if (const auto n = line.find("(new clip N)"); n != std::string::npos) {
      line.replace(n, 12, "(new clip " + std::to_string(plan[in_plan].created.id) + ")");
    }
    if (line.rfind("Nothing changed", 0) != 0) ++in_plan;
    EXPECT_EQ(rows[i], line);
    EXPECT_EQ(results[i], "ok: " + line);
  }
  EXPECT_EQ(engine.project().timeline.track(vm::TrackId{v2}), nullptr);
  EXPECT_EQ(engine.project().clip(vm::ClipId{d})->timeline.start.value, 120);
}

// A split inside a transition hands it to the new part that meets its cut,
// no longer than that part: the line names the clip it follows now and the
// length it was cut to.
TEST(Sandbox, ASplitInsideATransitionSaysWhichClipItNowFollows) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  using A = vantrel_engine::Action;
  namespace vm = vantrel_models;
  // V1: a [0,90) and b [90,120), a cross fade of 24 ticks over the cut.
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  ASSERT_TRUE(engine.apply(A::AddTransition{vm::ClipId{ids.clip}, "crossfade"}).ok());
  const std::string a_id = std::to_string(ids.clip);
  const Told told = run_steps(engine, {{"split_clip", {{"clip", ids.clip}, {"at", 2.8}}, ""}});
  ASSERT_EQ(told.plan.size(), 1u);
  const std::string part = std::to_string(told.plan[0].created.id);
  const std::string line =
      "split clip " + a_id + " at 2.80s (new clip " + part + "); the transition after clip " + a_id + " now follows clip " +
      part + " and was shortened to 0.20s to fit its clips";
  ASSERT_EQ(told.rows.size(), 1u);
  EXPECT_EQ(told.rows[0], line);
  EXPECT_EQ(told.results[0], "ok: " + line);
  const auto& list = engine.project().timeline.track(vm::TrackId{ids.video})->transitions;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], (vm::Transition{vm::ClipId{told.plan[0].created.id}, vm::ClipId{b}, "crossfade", 6}));
}

// A J cut's pair slowed by the assistant keeps its sound in sync: the lead
// doubles and the part that would run onto the sound before it is cut, which
// the line says; that sound stays where it is.
TEST(Sandbox, ASlowedJCutsSoundCutBesideTheSoundBeforeIsSaid) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  using A = vantrel_engine::Action;
  namespace vm = vantrel_models;
  // V1: a [0,90) then b [90,120); A1: a sound of its own [0,75), then b's
  // sound [75,120) leading b by half a second, linked to b.
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  const uint64_t before = add_at(engine, ids, ids.audio, 0, 75);
  const uint64_t sound = add_at(engine, ids, ids.audio, 75, 45);
  ASSERT_TRUE(engine.apply(A::LinkClips{{vm::ClipId{b}, vm::ClipId{sound}}}).ok());
  engine.set_edit_rules({true, true});
  const Told told = run_steps(engine, {{"set_clip_speed", {{"clip", b}, {"speed", 0.5}}, ""}});
  ASSERT_EQ(told.rows.size(), 1u);
  EXPECT_NE(told.rows[0].find("clip " + std::to_string(sound) +
                              " now lasts 2.50s (cut to keep in sync with its picture)"),
            std::string::npos)
      << told.rows[0];
  const vm::Clip& heard = *engine.project().clip(vm::ClipId{sound});
  EXPECT_EQ(heard.timeline.start.value, 75);
  EXPECT_EQ(heard.timeline.duration.value, 75);
  EXPECT_EQ(engine.project().clip(vm::ClipId{before})->timeline, (vm::TimeRange{{0, {30, 1}}, {75, {30, 1}}}));
}

// The same retime asked of the J cut's sound itself: its picture slows with
// it, and the sound's lead would run onto the sound before it, so it is cut
// there; the line says so as it does for a partner's cut.
TEST(Sandbox, ASlowedJCutSoundNamedItselfSaysItWasCut) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  using A = vantrel_engine::Action;
  namespace vm = vantrel_models;
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  const uint64_t before = add_at(engine, ids, ids.audio, 0, 75);
  const uint64_t sound = add_at(engine, ids, ids.audio, 75, 45);
  ASSERT_TRUE(engine.apply(A::LinkClips{{vm::ClipId{b}, vm::ClipId{sound}}}).ok());
  engine.set_edit_rules({true, true});
  const std::int64_t source_before = engine.project().clip(vm::ClipId{sound})->content.media()->source.duration.value;
  const Told told = run_steps(engine, {{"set_clip_speed", {{"clip", sound}, {"speed", 0.5}}, ""}});
  ASSERT_EQ(told.rows.size(), 1u);
  const vm::Clip& heard = *engine.project().clip(vm::ClipId{sound});
  ASSERT_LT(heard.content.media()->source.duration.value, source_before);
  EXPECT_NE(told.rows[0].find("set clip " + std::to_string(sound) + " speed 0.5x"), std::string::npos) << told.rows[0];
  EXPECT_NE(told.rows[0].find("(cut to keep in sync with its picture)"),
            std::string::npos)
      << told.rows[0];
  EXPECT_EQ(engine.project().clip(vm::ClipId{before})->timeline, (vm::TimeRange{{0, {30, 1}}, {75, {30, 1}}}));
}

// Under the magnet every edit that carries a J cut's pair left along V1 cuts
// the lead that would run onto the sound before it, and its line says so as
// a retime's does; so does a ramp, which cuts the sound to its picture. V1:
// a [0,90), mid [90,120), b [120,150); A1: a's sound [0,90), then b's
// [105,150) leading b by half a second.
TEST(Sandbox, EveryEditThatCutsAJCutsSoundSaysSo) {
  using A = vantrel_engine::Action;
  namespace vm = vantrel_models;
  struct Case {
    const char* what;
    std::function<Step(uint64_t mid, uint64_t b)> step;
    std::string lasts;  // the cut sound's length as the line says it; empty: not checked
  };
  const Case cases[] = {
      {"ripple_delete of the clip before the pair",
       [](uint64_t mid, uint64_t) { return Step{"ripple_delete", {{"clip", mid}}, ""}; }, "1.00s"},
      {"remove_clip of the clip before the pair",
       [](uint64_t mid, uint64_t) { return Step{"remove_clip", {{"clip", mid}}, ""}; }, "1.00s"},
      {"a trim of the clip before the pair",
       [](uint64_t mid, uint64_t) {
         return Step{"trim_clip", {{"clip", mid}, {"start", 3.0}, {"duration", 0.2}}, ""};
       },
       "1.20s"},
      {"a ramp of the pair",
       [](uint64_t, uint64_t b) { return Step{"set_speed_curve", {{"clip", b}, {"preset", "ramp_up"}}, ""}; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vantrel_engine::Engine engine;
    auto ids = fixture::build(engine);
    const uint64_t a_sound = add_at(engine, ids, ids.audio, 0, 90);
    ASSERT_TRUE(engine.apply(A::LinkClips{{vm::ClipId{ids.clip}, vm::ClipId{a_sound}}}).ok());
    const uint64_t mid = add_at(engine, ids, ids.video, 90, 30);
    const uint64_t b = add_at(engine, ids, ids.video, 120, 30);
    const uint64_t sound = add_at(engine, ids, ids.audio, 105, 45);
    ASSERT_TRUE(engine.apply(A::LinkClips{{vm::ClipId{b}, vm::ClipId{sound}}}).ok());
    engine.set_edit_rules({true, true});
    const std::int64_t source_before = engine.project().clip(vm::ClipId{sound})->content.media()->source.duration.value;
    const Told told = run_steps(engine, {c.step(mid, b)});
    ASSERT_EQ(told.rows.size(), 1u);
    const vm::Clip& heard = *engine.project().clip(vm::ClipId{sound});
    ASSERT_LT(heard.content.media()->source.duration.value, source_before);
    const std::string said = "clip " + std::to_string(sound) + " now lasts " +
                             (c.lasts.empty() ? std::string() : c.lasts + " ");
    const std::size_t at = told.rows[0].find(said);
    ASSERT_NE(at, std::string::npos) << told.rows[0];
    EXPECT_NE(told.rows[0].find("(cut to keep in sync with its picture)", at), std::string::npos) << told.rows[0];
  }
}

// A track the user asked the assistant to name "V3" keeps that name: the
// next track the program names counts around it.
TEST(Sandbox, ATrackNamedLikeTheProgramsOwnKeepsTheNameAsked) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  namespace vm = vantrel_models;
  const Told told = run_steps(engine, {{"add_track", {{"kind", "video"}, {"name", "V3"}}, ""},
                                       {"add_track", {{"kind", "video"}, {"name", ""}}, ""}});
  ASSERT_EQ(told.plan.size(), 2u);
  const vm::Timeline& tl = engine.project().timeline;
  std::vector<std::string> pictures;
  for (vm::TrackId id : tl.order) {
    if (tl.track(id)->kind == vm::TrackKind::Video) pictures.push_back(tl.track_title(id));
  }
  EXPECT_EQ(pictures, (std::vector<std::string>{"V1", "V3", "V4"}));
  EXPECT_EQ(tl.track_title(vm::TrackId{ids.video}), "V1");
}

// The assistant's add_track puts the new track after the tracks of its kind
// (or where it asks, a picture track never below the main track) and moves
// no other: the order the tracks show in, and the main track, stay.
TEST(Sandbox, AnAddedTrackLeavesTheOtherTracksInTheirOrder) {
  namespace vm = vantrel_models;
  struct Case {
    const char* kind;
    std::optional<std::size_t> index;
    std::vector<std::string> order;  // after, by title ("NEW" the track made)
  };
  const Case cases[] = {
      {"video", std::nullopt, {"A1", "V1", "T1", "S1", "NEW"}},
      {"audio", std::nullopt, {"A1", "NEW", "V1", "T1", "S1"}},
      {"text", std::nullopt, {"A1", "V1", "T1", "S1", "NEW"}},
      {"video", 0, {"A1", "V1", "NEW", "T1", "S1"}},
      {"audio", 9, {"A1", "NEW", "V1", "T1", "S1"}},
      {"sticker", 0, {"A1", "NEW", "V1", "T1", "S1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.index ? " at " + std::to_string(*c.index) : ""));
    vantrel_engine::Engine engine;
    fixture::build(engine);
    const auto main = vantrel_engine::action::arrange::main_lane(engine.project().timeline);
    json args{{"kind", c.kind}, {"name", "NEW"}};
    if (c.index) args["index"] = *c.index;
    const Told told = run_steps(engine, {{"add_track", args, ""}});
    ASSERT_EQ(told.plan.size(), 1u);
    const vm::Timeline& tl = engine.project().timeline;
    std::vector<std::string> order;
    for (vm::TrackId id : tl.order) order.push_back(tl.track_title(id));
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(vantrel_engine::action::arrange::main_lane(tl), main);
  }
}

// With linkage an edit of a picture reaches its sound on another track, and
// the magnet pushes the clips after it: the line names every clip the edit
// moved, cut, made or took away besides the one the command names, so the
// model does not go on with clips that are gone or elsewhere.
TEST(Sandbox, EachLineNamesTheLinkedAndPushedClipsTheEditReached) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  using A = vantrel_engine::Action;
  namespace vm = vantrel_models;
  // V1: a [0,90) then b [90,120); A1: b's sound [90,120), linked to b.
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  const uint64_t sound = add_at(engine, ids, ids.audio, 90, 30);
  ASSERT_TRUE(engine.apply(A::LinkClips{{vm::ClipId{b}, vm::ClipId{sound}}}).ok());
  engine.set_edit_rules({true, true});

  const std::string a_id = std::to_string(ids.clip), b_id = std::to_string(b), s_id = std::to_string(sound);
  // "N": the right part of b, "M": the right part of its sound, "PARTS" both
  // in the order of their ids.
  const std::vector<Step> steps{
      // a at 2x lasts 1.5 s: b and its sound follow its end.
      {"set_clip_speed", {{"clip", ids.clip}, {"speed", 2.0}},
       "set clip " + a_id + " speed 2x (it now lies at 0.00s\xE2\x80\x93" "1.50s); clips " + b_id + ", " + s_id +
           " moved by -1.50s"},
      // b [45,75) and its sound cut at 2 s: both left parts keep their ids.
      {"split_clip", {{"clip", b}, {"at", 2.0}},
       "split clip " + b_id + " at 2.00s (new clip N); clip " + s_id + " now lasts 0.50s; new clip M as well"},
      // b's left part goes with its sound; the right parts close the hole.
      {"remove_clip", {{"clip", b}}, "removed clip " + b_id + "; clips PARTS moved by -0.50s; clip " + s_id +
                                         " was removed with it"},
  };
  const Told told = run_steps(engine, steps);
  ASSERT_EQ(told.rows.size(), steps.size());
  ASSERT_EQ(told.results.size(), steps.size());
  const vm::Track& audio = *engine.project().timeline.track(vm::TrackId{ids.audio});
  ASSERT_EQ(audio.clips.size(), 1u);
  const uint64_t right_id = told.plan[1].created.id, sound_right_id = audio.sorted_clips().front()->id.value;
  const std::string right = std::to_string(right_id), sound_right = std::to_string(sound_right_id);
  const std::string parts = right_id < sound_right_id ? right + ", " + sound_right : sound_right + ", " + right;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].tool);
    std::string line = std::regex_replace(steps[i].line, std::regex("\\bN\\b"), right);
    line = std::regex_replace(line, std::regex("\\bM\\b"), sound_right);
    line = std::regex_replace(line, std::regex("PARTS"), parts);
    EXPECT_EQ(told.rows[i], line);
    EXPECT_EQ(told.results[i], "ok: " + line);
  }
}

// A line gives the place the project holds after the edit: with the magnet
// on, a head trim of a clip on the main track leaves a gap that the magnet
// closes, and the line says where the clip went and why. Elsewhere, or with
// the magnet off, the clip stays where it was asked for.
TEST(Sandbox, ATrimsLineGivesThePlaceTheMagnetLeftTheClip) {
  namespace vm = vantrel_models;
  using A = vantrel_engine::Action;
  const std::string dash = "\xE2\x80\x93";
  struct Case {
    const char* what;
    bool magnet;
    bool main_track;
    std::string line;  // "B": the trimmed clip
  };
  const std::vector<Case> cases{
      {"the magnet closes the gap on the main track", true, true,
       "trimmed clip B to 3.00s" + dash + "3.50s (asked for 3.50s" + dash + "4.00s; the magnet closed the gap on the main track)"},
      {"without the magnet the clip keeps its place", false, true, "trimmed clip B to 3.50s" + dash + "4.00s"},
      {"the magnet leaves another track alone", true, false, "trimmed clip B to 3.50s" + dash + "4.00s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vantrel_engine::Engine engine;
    auto ids = fixture::build(engine);
    // The main track: a [0,90) then b [90,120); or b alone at [90,120) on V2.
    uint64_t track = ids.video;
    if (!c.main_track) track = fixture::created(engine.apply(A::AddTrack{vm::TrackKind::Video, "V2", std::nullopt}));
    const uint64_t b = add_at(engine, ids, track, 90, 30);
    engine.set_edit_rules({c.magnet, false});
    const Told told = run_steps(engine, {{"trim_clip", {{"clip", b}, {"start", 3.5}, {"duration", 0.5}}, ""}});
    ASSERT_EQ(told.rows.size(), 1u);
    const std::string line = std::regex_replace(c.line, std::regex("\\bB\\b"), std::to_string(b));
    EXPECT_EQ(told.rows[0], line);
    EXPECT_EQ(told.results[0], "ok: " + line);
    const vm::Clip* clip = engine.project().clip(vm::ClipId{b});
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->timeline.start.value, c.magnet && c.main_track ? 90 : 105);
  }
}

// A line says what moved as the project holds it after the edit: a ripple
// at the end of a track, or on an empty one, moves nothing and says so.
TEST(Sandbox, ARipplesLineSaysWhatMovedAsTheProjectHoldsIt) {
  namespace vm = vantrel_models;
  using A = vantrel_engine::Action;
  struct Case {
    const char* what;
    Step step;  // "B": the clip b, "V2": an empty video track; "(new clip N)" the clip made
  };
  const std::vector<Case> cases{
      {"a ripple insert before b pushes it",
       {"ripple_insert", {{"track", "V1"}, {"media", 0}, {"source_start", 0}, {"source_duration", 1}, {"at", 3}},
        "ripple-inserted media M at 3.00s on track V1 (later clips moved right) (new clip N); clip B moved by +1.00s"}},
      {"a ripple insert after the last clip moves nothing",
       {"ripple_insert", {{"track", "V1"}, {"media", 0}, {"source_start", 0}, {"source_duration", 1}, {"at", 4}},
        "ripple-inserted media M at 4.00s on track V1 (new clip N)"}},
      {"a ripple insert on an empty track moves nothing",
       {"ripple_insert", {{"track", "V2"}, {"media", 0}, {"source_start", 0}, {"source_duration", 1}, {"at", 1}},
        "ripple-inserted media M at 1.00s on track V2 (new clip N)"}},
      {"a ripple delete of the last clip closes no gap",
       {"ripple_delete", {{"clip", "B"}}, "ripple-deleted clip B"}},
      {"a ripple delete before b closes the gap",
       {"ripple_delete", {{"clip", "A"}}, "ripple-deleted clip A (later clips closed the gap); clip B moved by -3.00s"}},
      {"a shift past every clip moves none",
       {"shift_clips", {{"track", "V1"}, {"from", 5}, {"delta", 1}},
        "Nothing changed: the project already was as asked (shifted no clips on track V1: none starts at or after "
        "5.00s)."}},
      {"a shift from b moves it",
       {"shift_clips", {{"track", "V1"}, {"from", 3}, {"delta", 1}},
        "shifted clips on track V1 from 3.00s by +1.00s; clip B moved by +1.00s"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vantrel_engine::Engine engine;
    auto ids = fixture::build(engine);
    // V1: a [0,90) then b [90,120); V2 empty.
    const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
    const uint64_t v2 = fixture::created(engine.apply(A::AddTrack{vm::TrackKind::Video, "V2", std::nullopt}));
    Step step = c.step;
    for (auto& [key, value] : step.args.items()) {
      if (value == "V1") value = ids.video;
      if (value == "V2") value = v2;
      if (value == "A") value = ids.clip;
      if (value == "B") value = b;
      if (key == "media") value = ids.media;
    }
    const Told told = run_steps(engine, {step}, step.line.rfind("Nothing changed", 0) == 0 ? 1 : 0);
    ASSERT_EQ(told.rows.size(), 1u);
    std::string line = std::regex_replace(step.line, std::regex("\\bB\\b"), std::to_string(b));
    line = std::regex_replace(line, std::regex("\\bA\\b"), std::to_string(ids.clip));
    line = std::regex_replace(line, std::regex("\\bM\\b"), std::to_string(ids.media));
    if (!told.plan.empty() && told.plan[0].created.id != 0) {
      line = std::regex_replace(line, std::regex("\\bN\\b"), std::to_string(told.plan[0].created.id));
    }
    EXPECT_EQ(told.rows[0], line);
    EXPECT_EQ(told.results[0], "ok: " + line);
  }
}

// The assistant's edits of a part of a clip at 2x keep it a part of its
// whole: 2x again changes nothing, and a trim past an end of the whole
// takes the whole with it, for every part.
TEST(Sandbox, APartOfARetimedClipKeepsItsWholeThroughTheAssistantsEdits) {
  namespace vm = vantrel_models;
  using A = vantrel_engine::Action;
  struct Case {
    const char* what;
    bool left;  // the step names the left part, else the right one
    json args;  // besides "clip"
    std::string tool;
  };
  // The clip's source from 1 s to 3 s at 2x, at [60,90), split at 75.
  const std::vector<Case> cases{
      {"the speed the part has", false, {{"speed", 2.0}}, "set_clip_speed"},
      {"the speed and direction the part has", true, {{"speed", 2.0}, {"reversed", false}}, "set_clip_speed"},
      {"the right part's end past the whole's", false, {{"start", 2.5}, {"duration", 1.0}}, "trim_clip"},
      {"the left part's start before the whole's", true, {{"start", 1.5}, {"duration", 1.0}}, "trim_clip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vantrel_engine::Engine engine;
    auto ids = fixture::build(engine);
    const vm::Rational r{30, 1};
    const vm::ClipId a{ids.clip};
    ASSERT_TRUE(engine.apply(A::TrimClip{a, {{30, r}, {60, r}}}).ok());
    ASSERT_TRUE(engine.apply(A::MoveClip{a, vm::TrackId{ids.video}, {60, r}}).ok());
    ASSERT_TRUE(engine.apply(A::SetClipSpeed{a, {2, 1}, false}).ok());
    ASSERT_EQ(engine.project().clip(a)->timeline, (vm::TimeRange{{60, r}, {30, r}}));
    const uint64_t right = fixture::created(engine.apply(A::SplitClip{a, {75, r}}));
    const vm::Project before = engine.project();
    json args = c.args;
    args["clip"] = c.left ? ids.clip : right;
    const bool same_speed = c.tool == "set_clip_speed";
    const Told told = run_steps(engine, {{c.tool, args, ""}}, same_speed ? 1 : 0);
    if (same_speed) {
      // Said as changing nothing, and no step of the plan (no undo step).
      ASSERT_EQ(told.rows.size(), 1u);
      EXPECT_EQ(told.rows[0].rfind("Nothing changed: the project already was as asked (set clip ", 0), 0u) << told.rows[0];
      EXPECT_TRUE(told.plan.empty());
    }
    const vm::Project& after = engine.project();
    const vm::Clip* parts[] = {after.clip(a), after.clip(vm::ClipId{right})};
    ASSERT_NE(parts[0], nullptr);
    ASSERT_NE(parts[1], nullptr);
    if (c.tool == "set_clip_speed") {
      EXPECT_EQ(after.timeline, before.timeline) << "the same speed changed the part";
      continue;
    }
    for (const vm::Clip* p : parts) {
      ASSERT_NE(p->sound_origin(), nullptr) << "clip " << p->id.value << " lies outside its whole";
      EXPECT_TRUE(p->sound_origin()->same_whole(*parts[0]->sound_origin()));
      EXPECT_EQ(p->timeline.start.value - p->origin->offset, parts[0]->timeline.start.value - parts[0]->origin->offset);
    }
    EXPECT_GT(parts[0]->origin->length, 30) << "the whole did not grow";
  }
}

// A plan that adds a nameless video track below the user's V1 and then
// removes that V1: while the card waits, the headers still read as before,
// so the rows name the user's V1 as "V1" (and as "V2", the name it takes
// once applied, while it has one) and the new track by its id and the name
// it will take; the removal says which clips go with the track.
TEST(Sandbox, APlanNamesTracksAsTheUserSeesThemAndWhatGoesWithARemovedOne) {
  namespace vm = vantrel_models;
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  const uint64_t c = add_at(engine, ids, ids.video, 120, 30);
  vm::Project nameless = engine.project();
  for (auto& [id, track] : nameless.timeline.tracks) track.name.clear();
  engine.replace_project(std::move(nameless));
  ASSERT_EQ(engine.project().timeline.track_title(vm::TrackId{ids.video}), "V1");

  const Told told = run_steps(engine, {{"add_track", {{"kind", "video"}, {"name", ""}, {"index", 0}}, ""},
                                       {"set_track_muted", {{"track", ids.video}, {"muted", true}}, ""},
                                       {"set_track_muted", {{"track", ids.video}, {"muted", false}}, ""},
                                       {"remove_track", {{"track", ids.video}}, ""}});
  ASSERT_EQ(told.rows.size(), 4u);
  const uint64_t made = told.plan[0].created.id;
  // Made above V1 it reads V2; once V1 is gone it is the first picture
  // track, and reads V1.
  ASSERT_EQ(engine.project().timeline.track_title(vm::TrackId{made}), "V1");
  const std::vector<std::string> lines{
      "added video track (track " + std::to_string(made) + ", to be shown as V2)",
      "muted track V1",
      "unmuted track V1",
      "removed track V1 and its clips " + std::to_string(ids.clip) + ", " + std::to_string(b) + ", " + std::to_string(c),
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(told.rows[i], lines[i]);
    EXPECT_EQ(told.results[i], "ok: " + lines[i]);
  }
}

// Under the magnet the assistant's move of a picture with its sound along
// the main track goes in at a cut, as the window's drag does: the main track
// keeps no gap and the sound moves by as much.
TEST(Sandbox, UnderTheMagnetALinkedPairMovedAlongTheMainTrackLeavesNoGap) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  using A = vantrel_engine::Action;
  namespace vm = vantrel_models;
  // V1: a [0,90), b [90,120), c [120,150); A1: b's sound [90,120), linked.
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  const uint64_t c = add_at(engine, ids, ids.video, 120, 30);
  const uint64_t sound = add_at(engine, ids, ids.audio, 90, 30);
  ASSERT_TRUE(engine.apply(A::LinkClips{{vm::ClipId{b}, vm::ClipId{sound}}}).ok());
  engine.set_edit_rules({true, true});
  // Asked for 4.8 s, past c's middle: in after c.
  const Told told = run_steps(engine, {{"move_clip", {{"clip", b}, {"to_track", ids.video}, {"start", 4.8}}, ""}});
  ASSERT_EQ(told.results.size(), 1u);
  EXPECT_EQ(told.results[0].rfind("ok: moved clip " + std::to_string(b) + " to 4.00s", 0), 0u) << told.results[0];
  const vm::Project& p = engine.project();
  EXPECT_EQ(p.clip(vm::ClipId{c})->timeline.start.value, 90);
  EXPECT_EQ(p.clip(vm::ClipId{b})->timeline.start.value, 120);
  EXPECT_EQ(p.clip(vm::ClipId{sound})->timeline.start.value, 120);
  int64_t end = 0;
  for (const vm::Clip* clip : p.timeline.track(vm::TrackId{ids.video})->sorted_clips()) {
    EXPECT_EQ(clip->timeline.start.value, end) << "a gap before clip " << clip->id.display();
    end = clip->timeline.end_value();
  }
}

// Under the magnet the assistant's move of the sound of a linked pair moves
// its picture as a move of the picture would: in at a cut of the main track,
// which keeps no gap, the sound following it by as much.
TEST(Sandbox, UnderTheMagnetTheSoundOfALinkedPairMovedLeavesTheMainTrackWhole) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  using A = vantrel_engine::Action;
  namespace vm = vantrel_models;
  // V1: a [0,90), b [90,120), c [120,150); A1: b's sound [90,120), linked.
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  const uint64_t c = add_at(engine, ids, ids.video, 120, 30);
  const uint64_t sound = add_at(engine, ids, ids.audio, 90, 30);
  ASSERT_TRUE(engine.apply(A::LinkClips{{vm::ClipId{b}, vm::ClipId{sound}}}).ok());
  engine.set_edit_rules({true, true});
  // The sound asked for 4.8 s takes b to 4.8 s too, past c's middle.
  const Told told = run_steps(engine, {{"move_clip", {{"clip", sound}, {"to_track", ids.audio}, {"start", 4.8}}, ""}});
  ASSERT_EQ(told.results.size(), 1u);
  const vm::Project& p = engine.project();
  EXPECT_EQ(p.clip(vm::ClipId{c})->timeline.start.value, 90);
  EXPECT_EQ(p.clip(vm::ClipId{b})->timeline.start.value, 120);
  EXPECT_EQ(p.clip(vm::ClipId{sound})->timeline.start.value, 120);
  int64_t end = 0;
  for (const vm::Clip* clip : p.timeline.track(vm::TrackId{ids.video})->sorted_clips()) {
    EXPECT_EQ(clip->timeline.start.value, end) << "a gap before clip " << clip->id.display();
    end = clip->timeline.end_value();
  }
}

// A picture moved onto an audio track goes, as the window's drag takes it,
// to a new video track of a name no header shows, under the others; the
// main track it left closes up. A new track may not take a name a header
// shows already.
TEST(Sandbox, APictureMovedOntoAnAudioTrackGoesToANewVideoTrack) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  namespace vm = vantrel_models;
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  engine.set_edit_rules({true, true});
  const Told told = run_steps(engine, {{"move_clip", {{"clip", ids.clip}, {"to_track", ids.audio}, {"start", 0}}, ""}});
  ASSERT_EQ(told.plan.size(), 1u);
  const vm::Project& p = engine.project();
  const auto lane = p.timeline.track_of_clip(vm::ClipId{ids.clip});
  ASSERT_TRUE(lane.has_value());
  EXPECT_EQ(p.timeline.track(*lane)->kind, vm::TrackKind::Video);
  EXPECT_EQ(p.timeline.track_title(*lane), "V2");
  EXPECT_NE(told.results[0].find("to be shown as V2"), std::string::npos) << told.results[0];
  EXPECT_EQ(p.clip(vm::ClipId{b})->timeline.start.value, 0);
  EXPECT_EQ(told.plan[0].created.kind, CreatedEntity::Kind::Track);

  std::vector<AppliedCommand> plan;
  validate::SandboxHost host(engine, plan);
  auto refused = host.apply(parse("add_track", R"({"kind":"text","name":"V1"})"));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("a track is shown as V1 already (track " + std::to_string(ids.video) + ")", 0), 0u)
      << refused.error();
}

// A name that reads as the same lane as a header ("A1" beside "Audio 1",
// "Video 1" beside V1) is refused as the same name is, the header named;
// one that reads as no header's lane is the track's.
TEST(Sandbox, ANewTrackMayNotTakeANameThatReadsAsAHeadersLane) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  namespace vm = vantrel_models;
  // A sound track named as older files name them.
  const uint64_t older =
      engine.apply(vantrel_engine::Action::AddTrack{vm::TrackKind::Audio, "Audio 3", std::nullopt})
          ->as<vantrel_engine::ActionOutcome::Edited>()
          .change.as<vantrel_engine::TimelineChange::CreatedTrack>()
          .track.value;
  ASSERT_EQ(engine.project().timeline.track_title(vm::TrackId{older}), "Audio 3");
  struct Case {
    const char* call;
    const char* header;  // the header named in the refusal; none when the name is taken
    uint64_t track = 0;
  };
  const Case cases[] = {
      {R"({"kind":"audio","name":"A3"})", "Audio 3", older},
      {R"({"kind":"video","name":"A 3"})", "Audio 3", older},
      {R"({"kind":"video","name":"Video 1"})", "V1", ids.video},
      {R"({"kind":"audio","name":"Audio1"})", "A1", ids.audio},
      {R"({"kind":"text","name":"Text 1"})", "T1", ids.text},
      {R"({"kind":"audio","name":"Audio 2"})", nullptr},
      {R"({"kind":"video","name":"V 2"})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const vm::Project before = engine.project();
    std::vector<AppliedCommand> plan;
    validate::SandboxHost host(engine, plan);
    auto done = host.apply(parse("add_track", c.call));
    if (c.header == nullptr) {
      EXPECT_TRUE(done.ok()) << done.error();
      engine.replace_project(before);
      continue;
    }
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().rfind("a track is shown as " + std::string(c.header) + " already (track " +
                                     std::to_string(c.track) + "), and ",
                                 0),
              0u)
        << done.error();
    EXPECT_NE(done.error().find("reads as the same lane; give the new track another name"), std::string::npos)
        << done.error();
    EXPECT_EQ(engine.project(), before);
  }
}

// Whatever a step changed is named in its line, so that the next call can
// name it: every clip it moved, gave another length, put on another track or
// made, and every track it made. Read from the project before and after, for
// a table of tools on pairs of linked clips.
TEST(Sandbox, EachLineNamesEveryClipAndTrackTheStepChanged) {
  namespace vm = vantrel_models;
  using A = vantrel_engine::Action;
  using Place = std::tuple<uint64_t, int64_t, int64_t>;  // track, start, length
  const auto places = [](const vm::Project& p) {
    std::map<uint64_t, Place> out;
    for (const auto& [tid, track] : p.timeline.tracks) {
      for (const vm::Clip* c : track.sorted_clips()) {
        out[c->id.value] = {tid.value, c->timeline.start.value, c->timeline.duration.value};
      }
    }
    return out;
  };
  struct Case {
    const char* what;
    bool linkage;
    // The calls, given the ids of the pictures and sounds of the three pairs
    // (V1: a 0-3 s, b 3-4 s, c 4-5 s; A1: their sounds) and of the tracks.
    std::function<std::vector<Step>(const std::array<uint64_t, 6>&, uint64_t v1, uint64_t a1)> steps;
  };
  const std::vector<Case> cases = {
      {"a picture moved onto the sound track", true,
       [](const auto& c, uint64_t, uint64_t a1) {
         return std::vector<Step>{{"move_clip", {{"clip", c[1]}, {"to_track", a1}, {"start", 3}}, ""}};
       }},
      {"the first picture moved onto a new picture track", true,
       [](const auto& c, uint64_t, uint64_t) {
         return std::vector<Step>{{"add_track", {{"kind", "video"}, {"name", "Top"}}, ""},
                                  {"move_clip", {{"clip", c[0]}, {"to_track", 99}, {"start", 0}}, ""}};
       }},
      {"a picture moved onto the sound track with Link off", false,
       [](const auto& c, uint64_t, uint64_t a1) {
         return std::vector<Step>{{"move_clip", {{"clip", c[0]}, {"to_track", a1}, {"start", 0}}, ""}};
       }},
      {"a ripple delete", true,
       [](const auto& c, uint64_t, uint64_t) { return std::vector<Step>{{"ripple_delete", {{"clip", c[1]}}, ""}}; }},
      {"a remove the magnet closes up", true,
       [](const auto& c, uint64_t, uint64_t) { return std::vector<Step>{{"remove_clip", {{"clip", c[0]}}, ""}}; }},
      {"a ripple insert on the main track", true,
       [](const auto&, uint64_t v1, uint64_t) {
         return std::vector<Step>{{"ripple_insert",
                                   {{"track", v1}, {"media", 1}, {"source_start", 0}, {"source_duration", 1}, {"at", 3}},
                                   ""}};
       }},
      {"a split of a pair", true,
       [](const auto& c, uint64_t, uint64_t) {
         return std::vector<Step>{{"split_clip", {{"clip", c[0]}, {"at", 1.5}}, ""}};
       }},
      {"a speed change that moves the pairs after it", true,
       [](const auto& c, uint64_t, uint64_t) {
         return std::vector<Step>{{"set_clip_speed", {{"clip", c[0]}, {"speed", 2.0}}, ""}};
       }},
      {"a trim of a picture", true,
       [](const auto& c, uint64_t, uint64_t) {
         return std::vector<Step>{{"trim_clip", {{"clip", c[1]}, {"start", 3}, {"duration", 0.5}}, ""}};
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    vantrel_engine::Engine engine;
    auto ids = fixture::build(engine);
    std::array<uint64_t, 6> c{};
    c[0] = ids.clip;
    c[1] = add_at(engine, ids, ids.video, 90, 30);
    c[2] = add_at(engine, ids, ids.video, 120, 30);
    c[3] = add_at(engine, ids, ids.audio, 0, 90);
    c[4] = add_at(engine, ids, ids.audio, 90, 30);
    c[5] = add_at(engine, ids, ids.audio, 120, 30);
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(engine.apply(A::LinkClips{{vm::ClipId{c[i]}, vm::ClipId{c[i + 3]}}}).ok());
    }
    engine.set_edit_rules({true, k.linkage});
    std::vector<Step> steps = k.steps(c, ids.video, ids.audio);
    // The new track a step before names is the one the plan makes first.
    const uint64_t next_track = engine.project().timeline.next_track_id().value;
    for (Step& st : steps) {
      if (st.args.contains("to_track") && st.args["to_track"] == 99) st.args["to_track"] = next_track;
      st.args["media"] = st.args.contains("media") ? json(ids.media) : json();
      if (st.args["media"].is_null()) st.args.erase("media");
    }
    const vm::Project before = engine.project();
    const Told told = run_steps(engine, steps);
    const vm::Project& after = engine.project();
    std::string said;
    for (const std::string& r : told.results) said += r + "\n";
    // A clip is named in a list of clips, a track as "track N": clips and
    // tracks count from 1 each, and the one must not pass for the other.
    const auto named = [&](uint64_t id) {
      return std::regex_search(said, std::regex("clips? ([0-9]+, )*" + std::to_string(id) + "([^0-9.]|$)"));
    };
    const auto track_named = [&](uint64_t id) {
      return std::regex_search(said, std::regex("track " + std::to_string(id) + "([^0-9.]|$)"));
    };
    const auto b = places(before), a = places(after);
    for (const auto& [id, place] : b) {
      if ((!a.contains(id) || a.at(id) != place) && !named(id)) ADD_FAILURE() << "clip " << id << " unnamed:\n" << said;
    }
    for (const auto& [id, place] : a) {
      if (!b.contains(id) && !named(id)) ADD_FAILURE() << "new clip " << id << " unnamed:\n" << said;
    }
    for (vm::TrackId t : after.timeline.order) {
      if (before.timeline.track(t) == nullptr && !track_named(t.value)) {
        ADD_FAILURE() << "new track " << t.value << " unnamed:\n" << said;
      }
    }
    EXPECT_EQ(told.rows.size(), told.results.size()) << said;
    for (std::size_t i = 0; i < told.rows.size() && i < told.results.size(); ++i) {
      EXPECT_EQ("ok: " + told.rows[i], told.results[i]);
    }
  }
}

// The sound a picture takes to a lane of its own kind is said with the lane
// it went to, as the header will show it.
TEST(Sandbox, APartnerTakenToANewTrackIsSaidWithTheTrack) {
  namespace vm = vantrel_models;
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  const uint64_t c = add_at(engine, ids, ids.video, 120, 30);
  const uint64_t sound_b = add_at(engine, ids, ids.audio, 90, 30);
  const uint64_t sound_c = add_at(engine, ids, ids.audio, 120, 30);
  ASSERT_TRUE(engine.apply(vantrel_engine::Action::LinkClips{{vm::ClipId{b}, vm::ClipId{sound_b}}}).ok());
  ASSERT_TRUE(engine.apply(vantrel_engine::Action::LinkClips{{vm::ClipId{c}, vm::ClipId{sound_c}}}).ok());
  engine.set_edit_rules({true, true});
  const Told told = run_steps(engine, {{"move_clip", {{"clip", b}, {"to_track", ids.audio}, {"start", 3}}, ""}});
  ASSERT_EQ(told.results.size(), 1u);
  const vm::Project& p = engine.project();
  const auto lane = p.timeline.track_of_clip(vm::ClipId{sound_b});
  ASSERT_TRUE(lane.has_value());
  ASSERT_NE(lane->value, ids.audio) << "the sound stayed on its track: " << told.results[0];
  const std::string expected = "clip " + std::to_string(sound_b) + " moved to a new track (track " +
                               std::to_string(lane->value) + ", to be shown as " + p.timeline.track_title(*lane) + ")";
  EXPECT_NE(told.results[0].find(expected), std::string::npos) << told.results[0];
}

TEST(Sandbox, ReplayRefusalRollsEverythingBack) {
  vantrel_engine::Engine session;
  auto ids = fixture::build(session);
  const auto before = session.project();
  std::vector<AppliedCommand> plan{
      AppliedCommand{{CreatedEntity::Kind::Track, 1}, parse("add_track", R"({"kind":"video","name":"X"})")},
      AppliedCommand{{}, parse("remove_clip", R"({"clip":424242})")},
      AppliedCommand{{}, parse("remove_clip", json{{"clip", ids.clip}}.dump())},
  };
  auto r = validate::replay_plan(session, plan);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("clip 424242 does not exist", 0), 0u);
  EXPECT_EQ(session.project(), before);
}

TEST(Remap, RewritesOnlyTheIdsOfTheirKind) {
  wire::IdMap clips{{9, 21}, {4, 40}}, tracks{{3, 30}}, markers{{5, 50}};
  struct Case {
    std::string tool, args, expected;
  };
  std::vector<Case> cases{
      {"move_clip", R"({"clip":4,"to_track":3,"start":1.0})", R"({"clip":40,"start":1.0,"to_track":30})"},
      {"move_clip", R"({"clip":7,"to_track":3,"start":1.0})", R"({"clip":7,"start":1.0,"to_track":30})"},
      {"duck", R"({"voice":[5,9],"music":[9]})", R"({"music":[21],"voice":[5,21]})"},
      {"add_clip", R"({"track":3,"media":9,"source_start":0,"source_duration":1,"start":0})",
       R"({"media":9,"source_duration":1.0,"source_start":0.0,"start":0.0,"track":30})"},
      {"set_marker", R"({"marker":5})", R"({"marker":50})"},
      {"link_clips", R"({"clips":[9,4,1]})", R"({"clips":[21,40,1]})"},
  };
  for (const auto& c : cases) {
    auto cmd = parse(c.tool, c.args);
    cmd.remap_ids(clips, tracks, markers);
    EXPECT_EQ(cmd, parse(c.tool, c.expected)) << c.tool << " " << c.args;
  }
}

}  // namespace

// The rows a prompt made of `steps` shows the user for the calls the program
// refused, in order.
std::vector<std::string> refusal_rows(vantrel_engine::Engine& engine, const std::vector<std::pair<std::string, json>>& steps) {
  std::vector<fake_server::Response> script;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    script.push_back(fake_server::stream(
        {call_chunk(0, std::string("c").append(std::to_string(i)), steps[i].first, steps[i].second.dump()), "data: [DONE]\n"}));
  }
  script.push_back(fake_server::stream({fake_server::text_chunk("Done."), "data: [DONE]\n"}));
  fake_server::Server server(std::move(script));
  providers::openai_compat::OpenAiCompatProvider provider(server.base_url(), "m", std::nullopt);
  std::vector<AppliedCommand> plan;
  validate::SandboxHost host(engine, plan);
  std::atomic<bool> cancel{false};
  std::vector<std::string> rows;
  agent::run_agent(provider, host, agent::EditorView{}, {}, "arrange", {}, cancel, [&](agent::AgentEvent e) {
    if (const auto* r = std::get_if<agent::AgentEvent::Refused>(&e.value)) rows.push_back(r->text);
  });
  return rows;
}

// The program's own checks refuse a clip on a track of the wrong kind, a
// picture edit of a sound clip and a sound edit of a picture whose sound is
// elsewhere; the user reads each as the window words it, with no "lanes"
// and no calls to make instead, and a track as its header reads while the
// plan waits (here the plan's first step, a video track on top, makes the
// user's V1 the copy's V2).
TEST(Sandbox, TheChecksRefusalsReadAsTheWindowWordsThem) {
  namespace vm = vantrel_models;
  using A = vantrel_engine::Action;
  const vm::Rational r{30, 1};
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  const uint64_t sound = fixture::created(engine.apply(A::AddClip{
      vm::TrackId{ids.audio}, vm::MediaId{ids.media}, vm::TimeRange{vm::RationalTime{0, r}, vm::RationalTime{90, r}},
      vm::RationalTime{0, r}}));
  ASSERT_TRUE(engine.apply(A::LinkClips{{vm::ClipId{ids.clip}, vm::ClipId{sound}}}).ok());
  vm::Project nameless = engine.project();
  for (auto& [id, track] : nameless.timeline.tracks) track.name.clear();
  engine.replace_project(std::move(nameless));
  const vm::Timeline& tl = engine.project().timeline;
  ASSERT_EQ(tl.track_title(vm::TrackId{ids.video}), "V1");
  const std::string text_track = tl.track_title(vm::TrackId{ids.text});
  const std::string sound_id = std::to_string(sound);
  const json title = {{"type", "text"}, {"content", "Hi"}};
  const std::vector<std::pair<std::pair<std::string, json>, std::string>> cases{
      {{"add_generated", {{"track", ids.video}, {"start", 6}, {"duration", 1}, {"generator", title}}},
       "Couldn't add the clip: track V1 cannot hold this kind of clip"},
      {{"add_clip", {{"track", ids.text}, {"media", ids.media}, {"start", 6}, {"source_start", 0}, {"source_duration", 1}}},
       "Couldn't add the clip: track " + text_track + " cannot hold this kind of clip"},
      {{"add_effect", {{"clip", sound}, {"effect", "vignette"}}},
       "Couldn't add the effect: effects change the picture, and a clip on an audio track has none"},
      {{"set_clip_crop", {{"clip", sound}, {"left", 0.1}}},
       "Couldn't crop the clip: a clip on an audio track has no picture to crop"},
      {{"set_clip_transform", {{"clip", sound}, {"position_x", 0.2}}},
       "Couldn't change the clip's position and size: a clip on an audio track has no picture to place"},
      {{"set_param_keyframe", {{"clip", sound}, {"param", "position"}, {"at", 0.5}, {"position", {0.1, 0.1}}}},
       "Couldn't set the keyframe: a clip on an audio track has no picture to place"},
      {{"set_clip_audio", {{"clip", ids.clip}, {"volume", 0.5}}},
       "Couldn't change the sound: its sound is on its linked clip " + sound_id},
  };
  std::vector<std::pair<std::string, json>> steps{{"add_track", {{"kind", "video"}, {"name", ""}, {"index", 0}}}};
  std::vector<std::string> expected;
  for (const auto& [step, row] : cases) {
    steps.push_back(step);
    expected.push_back(row);
  }
  EXPECT_EQ(refusal_rows(engine, steps), expected);
}

namespace {
// V1: the fixture's clip [0,90) and b [90,120); V2: an overlay [90,120)
// linked to the fixture's clip; the magnet and Link on. The overlay's id.
uint64_t overlay_on_the_first_clip(vantrel_engine::Engine& engine, const fixture::Ids& ids) {
  namespace vm = vantrel_models;
  using A = vantrel_engine::Action;
  add_at(engine, ids, ids.video, 90, 30);
  const uint64_t v2 = fixture::created(engine.apply(A::AddTrack{vm::TrackKind::Video, "V2", std::nullopt}));
  const uint64_t overlay = add_at(engine, ids, v2, 90, 30);
  EXPECT_TRUE(engine.apply(A::LinkClips{{vm::ClipId{ids.clip}, vm::ClipId{overlay}}}).ok());
  engine.set_edit_rules({true, true});
  return overlay;
}
}  // namespace

// A clip linked to the first clip of the main track moves, under the
// magnet, as that clip goes in at a cut: a move it cannot make (the first
// clip would start before the timeline, or the nearest cut is its own
// place) is refused with the clip that holds it and why, never said as a
// project already as asked.
TEST(Sandbox, AMoveTheLinkedClipOfTheMainTrackCannotMakeIsRefusedWithWhy) {
  vantrel_engine::Engine engine;
  const auto ids = fixture::build(engine);
  const uint64_t overlay = overlay_on_the_first_clip(engine, ids);
  const auto v2 = engine.project().timeline.track_of_clip(vantrel_models::ClipId{overlay})->value;
  const vantrel_models::Project before = engine.project();
  const std::string first = std::to_string(ids.clip);
  EXPECT_EQ(refusal_rows(engine, {{"move_clip", {{"clip", overlay}, {"to_track", v2}, {"start", 0}}},
                                  {"move_clip", {{"clip", overlay}, {"to_track", v2}, {"start", 3.5}}}}),
            (std::vector<std::string>{
                "Couldn't move the clip: it would move clip " + first + " on track V1 before the start of the timeline",
                "Couldn't move the clip: the magnet keeps clip " + first +
                    " in its place on track V1, the nearest cut to where it would go"}));
  EXPECT_EQ(engine.project(), before);
}

// The step that leaves the main track with a gap under the magnet (V1
// removed, V2 and its overlay from 1 s the main track now) says that the
// Magnet is off, in the words the window uses; a step that leaves it on
// says nothing of it.
TEST(Sandbox, AStepThatTurnsTheMagnetOffSaysSo) {
  vantrel_engine::Engine engine;
  const auto ids = fixture::build(engine);
  const uint64_t b = add_at(engine, ids, ids.video, 90, 30);
  const uint64_t v2 = fixture::created(engine.apply(
      vantrel_engine::Action::AddTrack{vantrel_models::TrackKind::Video, "V2", std::nullopt}));
  add_at(engine, ids, v2, 30, 30);
  engine.set_edit_rules({true, true});
  const Told told = run_steps(engine, {{"set_track_muted", {{"track", v2}, {"muted", true}}, ""},
                                       {"remove_track", {{"track", ids.video}}, ""}});
  ASSERT_EQ(told.rows.size(), 2u);
  EXPECT_EQ(told.rows[0], "muted track V2");
  EXPECT_EQ(told.rows[1], "removed track V1 and its clips " + std::to_string(ids.clip) + ", " + std::to_string(b) +
                              "; the Magnet is off: the main track has a gap");
  EXPECT_EQ(told.results[1], "ok: " + told.rows[1]);
  EXPECT_FALSE(engine.edit_rules().magnet);
}
