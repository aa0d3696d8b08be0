#include "fake_server.hpp"
#include "project_fixture.hpp"

#include "vantrel_ai/providers/openai_compat.hpp"
#include "vantrel_ai/validate.hpp"
#include "vantrel_engine/action/arrange.hpp"

#include <gtest/gtest.h>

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
  EXPECT_EQ(json::parse(reqs[1].body)["messages"][3]["content"], "ok: added sticker track 'Overlay' (track " +
                                                                       std::to_string(plan[0].created.id) + ")");
  // Both edits are one undo step.
  ASSERT_TRUE(engine.undo());
  EXPECT_EQ(engine.project().timeline.order.size(), tracks_before);
  EXPECT_EQ(engine.project().timeline.track(vantrel_models::TrackId{ids.text})->clips_iter().size(), 0u);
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

// Each line says what the edit did where that is more than the command
// names: under the magnet a clip put onto the main track goes in at a cut,
// not at the time asked for; a track the edit left empty is gone; a
// transition the edit took away or shortened is said. The model reads the
// same lines the plan shows.
TEST(Sandbox, EachLineSaysWhatTheEditDidBesidesWhatItNames) {
  vantrel_engine::Engine engine;
  auto ids = fixture::build(engine);
  using A = vantrel_engine::Action;
  namespace vm = vantrel_models;
  const vm::Rational r{30, 1};
  auto span = [&](int64_t start, int64_t length) {
    return vm::TimeRange{vm::RationalTime{start, r}, vm::RationalTime{length, r}};
  };
  // V1: a [0,90) and b [90,120), a cross fade of 15 ticks between them; V2
  // holds d [0,15) alone.
  const uint64_t b = fixture::created(engine.apply(
      A::AddClip{vm::TrackId{ids.video}, vm::MediaId{ids.media}, span(90, 30), vm::RationalTime{90, r}}));
  ASSERT_TRUE(engine.apply(A::AddTransition{vm::ClipId{ids.clip}, "crossfade"}).ok());
  ASSERT_TRUE(engine.apply(A::SetTransition{vm::ClipId{ids.clip}, 15}).ok());
  const uint64_t v2 = fixture::created(engine.apply(A::AddTrack{vm::TrackKind::Video, "V2", std::nullopt}));
  const uint64_t d = fixture::created(
      engine.apply(A::AddClip{vm::TrackId{v2}, vm::MediaId{ids.media}, span(0, 15), vm::RationalTime{0, r}}));
  engine.set_edit_rules({true, true});
  ASSERT_EQ(vantrel_engine::action::arrange::main_lane(engine.project().timeline), vm::TrackId{ids.video});

  const std::string a_id = std::to_string(ids.clip), b_id = std::to_string(b), d_id = std::to_string(d);
  const std::string video = std::to_string(ids.video), media = std::to_string(ids.media);
  const std::string cut = "; the magnet put it in at a cut of the main track, and the clips after it moved)";
  struct Step {
    std::string tool;
    json args;
    std::string line;  // what follows "ok: "; "(new clip N)" where N is the clip made
  };
  const std::vector<Step> steps{
      {"trim_clip", {{"clip", b}, {"start", 3.0}, {"duration", 0.2}},
       "trimmed clip " + b_id + " to 3.00s\xE2\x80\x93" "3.20s; the transition after clip " + a_id +
           " was shortened to 0.20s to fit its clips"},
      // b [90,96) is past a's middle: d goes in before b, at 3 s.
      {"move_clip", {{"clip", d}, {"to_track", ids.video}, {"start", 2.0}},
       "moved clip " + d_id + " to 3.00s on track " + video + " (asked for 2.00s" + cut + "; track " +
           std::to_string(v2) + " was left empty and removed; the transition after clip " + a_id + " is gone"},
      {"add_clip", {{"track", ids.video}, {"media", ids.media}, {"source_start", 0.0}, {"source_duration", 1.0}, {"start", 0.2}},
       "placed media " + media + " (0.00s\xE2\x80\x93" "1.00s of source) at 0.00s on track " + video +
           " (asked for 0.20s" + cut + " (new clip N)"},
      // Where the clip lands as asked, nothing more is said: b back into its
      // own place at the end.
      {"move_clip", {{"clip", b}, {"to_track", ids.video}, {"start", 4.5}},
       "moved clip " + b_id + " to 4.50s on track " + video},
  };
  std::vector<fake_server::Response> script;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string call_id = std::string("c").append(std::to_string(i));
    script.push_back(fake_server::stream({call_chunk(0, call_id, steps[i].tool, steps[i].args.dump()),
                                          "data: [DONE]\n"}));
  }
  script.push_back(fake_server::stream({fake_server::text_chunk("Done."), "data: [DONE]\n"}));
  fake_server::Server server(std::move(script));
  providers::openai_compat::OpenAiCompatProvider provider(server.base_url(), "m", std::nullopt);
  std::vector<AppliedCommand> plan;
  validate::SandboxHost host(engine, plan);
  std::atomic<bool> cancel{false};
  std::vector<std::string> rows;
  auto outcome = agent::run_agent(provider, host, agent::EditorView{}, {}, "arrange", {}, cancel, [&](agent::AgentEvent e) {
    if (const auto* step = std::get_if<agent::AgentEvent::Step>(&e.value)) rows.push_back(step->step.summary);
  });
  ASSERT_EQ(outcome.end.kind, agent::AgentEnd::Kind::Committed) << outcome.end.reason;
  ASSERT_EQ(plan.size(), steps.size());
  ASSERT_EQ(rows.size(), steps.size());
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), steps.size() + 1);
  const json told = json::parse(reqs.back().body)["messages"];
  std::vector<std::string> results;
  for (const auto& m : told) {
    if (m.value("role", "") == "tool") results.push_back(m.value("content", ""));
  }
  ASSERT_EQ(results.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].tool + " " + steps[i].args.dump());
    std::string line = steps[i].line;
    if (const auto n = line.find("(new clip N)"); n != std::string::npos) {
      line.replace(n, 12, "(new clip " + std::to_string(plan[i].created.id) + ")");
    }
    EXPECT_EQ(rows[i], line);
    EXPECT_EQ(results[i], "ok: " + line);
  }
  EXPECT_EQ(engine.project().timeline.track(vm::TrackId{v2}), nullptr);
  EXPECT_EQ(engine.project().clip(vm::ClipId{d})->timeline.start.value, 120);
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
