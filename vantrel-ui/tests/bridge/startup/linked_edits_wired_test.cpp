// One edit gives one file, whichever path makes it: the window's gesture sent
// through its handlers as start-up wires them, or the assistant's tool call
// from a scripted chat endpoint, applied on the same session. A clip with
// sound on the main lane is followed by a clip linked to its sound on A1; the
// edits push the linked clip, and its sound goes along; with A1 locked every
// one of them is refused whole, on both paths.

#include "chat_turns.hpp"
#include "wired_fixture.hpp"

#include "vantrel_models/persist.hpp"
#include "vantrel_settings/settings.hpp"
#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/handlers/worker_commands.hpp"
#include "vantrel_ui/bridge/startup/posted.hpp"
#include "vantrel_ui/bridge/startup/shell.hpp"
#include "vantrel_ui/preview_worker/worker.hpp"

#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace vantrel_ui {
namespace {

namespace fs = std::filesystem;
namespace vm = vantrel_models;
using json = nlohmann::json;

constexpr vm::Rational kRate{30, 1};
const vm::TrackId kV1{1}, kA1{2};
const vm::ClipId kA{1}, kB{2}, kSound{3};

vm::RationalTime at(std::int64_t ticks) { return {ticks, kRate}; }

vm::Clip media_clip(vm::ClipId id, vm::MediaId media, std::int64_t from, std::int64_t start, std::int64_t length) {
  vm::Clip c;
  c.id = id;
  c.content = vm::ClipSource::Media{media, {at(from), at(length)}};
  c.timeline = {at(start), at(length)};
  return c;
}

// V1 (the main lane): clip A [0, 60) with scale and volume keyframes and fades,
// a cross fade into clip B [60, 150); A1: B's sound [60, 150), linked to B.
// With `gap`, B and its sound start at 90 instead, and no cross fade joins A
// and B. Media 2 is a three-second file to drop.
vm::Project linked_project(bool gap, bool sound_locked) {
  vm::Project p = vm::Project::new_("Linked", kRate.num, kRate.den);
  auto add_media = [&](std::uint64_t id, const char* path, std::int64_t ticks) {
    vm::MediaSource m;
    m.id = vm::MediaId{id};
    m.path = path;
    m.width = 64;
    m.height = 36;
    m.has_audio = true;
    m.frame_rate = kRate;
    m.duration = at(ticks);
    p.media[m.id] = m;
  };
  add_media(1, "/nonexistent/linked.mp4", 600);
  add_media(2, "/nonexistent/insert.mp4", 90);
  const std::int64_t b = gap ? 90 : 60;

  vm::Track video;
  video.id = kV1;
  video.kind = vm::TrackKind::Video;
  video.name = "V1";
  vm::Clip a = media_clip(kA, vm::MediaId{1}, 0, 0, 60);
  a.transform.scale = vm::ScalarParam::keyframed({{0, 1.0f, {}}, {30, 1.5f, {}}, {45, 2.0f, {}}});
  a.volume = vm::ScalarParam::keyframed({{0, 1.0f, {}}, {59, 0.5f, {}}});
  a.fade_in = 10;
  a.fade_out = 20;
  vm::Clip picture = media_clip(kB, vm::MediaId{1}, 60, b, 90);
  picture.link = vm::LinkId{1};
  video.clips.insert(a);
  video.clips.insert(picture);
  if (!gap) video.transitions.push_back(vm::Transition{kA, kB, "crossfade", 10});

  vm::Track audio;
  audio.id = kA1;
  audio.kind = vm::TrackKind::Audio;
  audio.name = "A1";
  audio.locked = sound_locked;
  vm::Clip sound = media_clip(kSound, vm::MediaId{1}, 60, b, 90);
  sound.link = vm::LinkId{1};
  audio.clips.insert(sound);

  for (vm::ClipId id : {kA, kB}) p.timeline.clip_index[id] = kV1;
  p.timeline.clip_index[kSound] = kA1;
  p.timeline.tracks[kV1] = std::move(video);
  p.timeline.tracks[kA1] = std::move(audio);
  p.timeline.order = {kA1, kV1};
  p.timeline.reserve_held_ids();
  return p;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where two saved files part, for a failure's message.
std::string first_difference(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string l, r;
  for (int line = 1;; ++line) {
    const bool more_l = static_cast<bool>(std::getline(left, l));
    const bool more_r = static_cast<bool>(std::getline(right, r));
    if (!more_l && !more_r) return "the same";
    if (!more_l || !more_r || l != r) return "line " + std::to_string(line) + ": " + l + " | " + r;
  }
}

using testing::tool_turn;
fake_server::Response answer_turn() { return testing::answer_turn("Done."); }

class LinkedEditsWired : public testing::WiredFixture {
 protected:
  LinkedEditsWired() : WiredFixture("vantrel-linked-edits-wired") {}

  void SetUp() override {
    WiredFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(wire_editor());
  }
  void TearDown() override {
    drop_ui();
    agent.reset();
    if (editor) editor->shutdown();
  }

  // The assistant as start-up starts it, asking the scripted endpoint.
  void start_assistant(const std::string& base_url) {
    vantrel_settings::Settings settings;
    settings.base_url = base_url;
    settings.model = "m";
    ASSERT_TRUE(vantrel_settings::save(dir / "config.toml", settings).ok());
    AssistantState* a = g.assistant_state();
    auto panel = std::make_shared<posted::AssistantPanel>(a->as_weak());
    auto session = std::make_shared<preview_worker::AgentSession>(editor->sender());
    auto handle = startup::spawn_agent_worker(session, panel, dir / "config.toml");
    ASSERT_TRUE(handle) << handle.error();
    agent.emplace(std::move(handle).value());
    handlers::install_assistant_handlers(g, {agent->requests, agent->stop});
    a->set_preview_before_applying(false);
  }

  // The file opened afresh and shown whole, as the user sees it before an edit.
  void open_and_show(const fs::path& file) {
    Session& s = *g.session();
    const int epoch = s.session_epoch();
    commands->open(file, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.session_epoch() != epoch && clip_rows().size() == 3; }, 20000))
        << "the project did not show";
  }
  // The worker's project once it has handled everything sent before.
  vm::Project held() {
    auto p = preview_worker::snapshot_project(editor->sender());
    EXPECT_TRUE(p.has_value()) << "the worker did not answer";
    return p ? std::move(*p) : vm::Project{};
  }
  // The file the program saves now.
  std::string saved(const fs::path& path) {
    (void)editor->sender().send(preview_worker::WorkerCommand::Save{path});
    (void)held();
    return read_file(path);
  }
  // A prompt made in the window and answered to its end.
  void ask(const QString& prompt) {
    AssistantState& a = *g.assistant_state();
    const auto entries = a.messages()->to_list().size();
    a.send_prompt(prompt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.messages()->to_list().size() > entries && !a.busy(); }, 20000))
        << "the assistant did not answer";
  }

  std::optional<startup::AgentWorkerHandle> agent;
};

struct Where {
  std::int64_t start, length;
};
Where where(const vm::Project& p, vm::ClipId id) {
  const vm::Clip* c = p.clip(id);
  return c ? Where{c->timeline.start.value, c->timeline.duration.value} : Where{-1, -1};
}
std::vector<std::int64_t> ticks(const vm::ScalarParam& p) {
  std::vector<std::int64_t> out;
  if (const auto* k = p.keyframes()) {
    for (const auto& key : *k) out.push_back(key.t);
  }
  return out;
}

// Each edit on the window's path and on the assistant's path, compared by
// the file the program saves; then the same edits with A1 locked, refused on
// both paths.
TEST_F(LinkedEditsWired, EachEditSavesTheSameFileOnTheWindowsPathAndTheAssistants) {
  using Expect = std::function<void(const vm::Project&)>;
  struct Case {
    const char* what;
    std::function<void(UiGlobals&)> window;
    const char* tool;
    json arguments;
    Expect expect;  // of the unlocked project after the edit
  };
  // The linked clip B and its sound start together wherever the edit pushes them.
  auto together_at = [](std::int64_t start) {
    return [start](const vm::Project& p) {
      EXPECT_EQ(where(p, kB).start, start);
      EXPECT_EQ(where(p, kSound).start, start);
    };
  };
  const std::vector<Case> cases{
      {"delete A under the magnet", [](UiGlobals& g) { g.session()->delete_clips(QVariantList{"1"}); },
       "ripple_delete", {{"clip", 1}}, together_at(0)},
      // The assistant's removal follows the magnet as the window's Delete does.
      {"remove A under the magnet", [](UiGlobals& g) { g.session()->delete_clips(QVariantList{"1"}); },
       "remove_clip", {{"clip", 1}}, together_at(0)},
      {"trim A's right edge to 1.53 s", [](UiGlobals& g) { g.session()->trim_clip("1", 0, 46); }, "trim_clip",
       {{"clip", 1}, {"start", 0.0}, {"duration", 46.0 / 30.0}}, together_at(46)},
      {"A at 0.5x", [](UiGlobals& g) { g.clip_inspector()->set_speed("1", 1, 2, false); }, "set_clip_speed",
       {{"clip", 1}, {"speed", 0.5}},
       [&](const vm::Project& p) {
         together_at(120)(p);
         EXPECT_EQ(ticks(p.clip(kA)->transform.scale), (std::vector<std::int64_t>{0, 60, 90}));
         EXPECT_EQ(ticks(p.clip(kA)->volume), (std::vector<std::int64_t>{0, 118}));
         EXPECT_EQ(p.timeline.track(kV1)->transitions.size(), 1u);
       }},
      {"A at 2x, its cross fade into B kept", [](UiGlobals& g) { g.clip_inspector()->set_speed("1", 2, 1, false); },
       "set_clip_speed", {{"clip", 1}, {"speed", 2.0}},
       [&](const vm::Project& p) {
         together_at(30)(p);
         // The animation plays twice as fast with the picture; the fades keep their lengths.
         EXPECT_EQ(ticks(p.clip(kA)->transform.scale), (std::vector<std::int64_t>{0, 15, 23}));
         EXPECT_EQ(ticks(p.clip(kA)->volume), (std::vector<std::int64_t>{0, 29}));
         EXPECT_EQ(p.clip(kA)->fade_in, 10);
         EXPECT_EQ(p.clip(kA)->fade_out, 20);
         ASSERT_EQ(p.timeline.track(kV1)->transitions.size(), 1u);
         EXPECT_EQ(p.timeline.track(kV1)->transitions[0].right, kB);
       }},
      {"a speed ramp on A", [](UiGlobals& g) { g.clip_inspector()->apply_speed_preset("1", "ramp_up"); },
       "set_speed_curve", {{"clip", 1}, {"preset", "ramp_up"}},
       [&](const vm::Project& p) { together_at(where(p, kA).length)(p); }},
      {"a library drop at the start", [](UiGlobals& g) { g.session()->drop_media("2", "1", 0, 1, true); },
       "ripple_insert", {{"track", 1}, {"media", 2}, {"source_start", 0.0}, {"source_duration", 3.0}, {"at", 0.0}},
       together_at(150)},
      {"B dragged a second later",
       [](UiGlobals& g) {
         // The window's selection of a linked clip holds its sound.
         g.session()->move_clip_group(QVariantList{QVariantMap{{"clip_id", "2"}, {"track_id", "1"}, {"start", 90}},
                                                   QVariantMap{{"clip_id", "3"}, {"track_id", "2"}, {"start", 90}}});
       },
       "move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 3.0}},
       [&](const vm::Project& p) {
         together_at(90)(p);
         // A and B no longer meet: their cross fade is gone.
         EXPECT_TRUE(p.timeline.track(kV1)->transitions.empty());
       }},
  };
  std::vector<fake_server::Response> script;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      script.push_back(tool_turn(c.tool, c.arguments));
      script.push_back(answer_turn());
    }
  }
  fake_server::Server server(std::move(script));
  ASSERT_NO_FATAL_FAILURE(start_assistant(server.base_url()));

  for (const bool locked : {false, true}) {
    const fs::path file = dir / (locked ? "locked.vantrel" : "linked.vantrel");
    ASSERT_TRUE(vm::persist::save_project(linked_project(false, locked), file).ok());
    ASSERT_NO_FATAL_FAILURE(open_and_show(file));
    const std::string untouched = saved(dir / "untouched.vantrel");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (locked ? " with A1 locked" : ""));
      ASSERT_NO_FATAL_FAILURE(open_and_show(file));
      c.window(g);
      const vm::Project by_window = held();
      const std::string window_file = saved(dir / "window.vantrel");
      // One undo takes the whole edit back, and redo makes it again.
      commands->undo();
      EXPECT_TRUE(saved(dir / "undone.vantrel") == untouched)
          << "undo: " << first_difference(read_file(dir / "undone.vantrel"), untouched);
      commands->redo();
      EXPECT_TRUE(saved(dir / "redone.vantrel") == window_file)
          << "redo: " << first_difference(read_file(dir / "redone.vantrel"), window_file);

      ASSERT_NO_FATAL_FAILURE(open_and_show(file));
      ASSERT_NO_FATAL_FAILURE(ask(c.what));
      const std::string assistant_file = saved(dir / "assistant.vantrel");

      EXPECT_TRUE(assistant_file == window_file) << first_difference(assistant_file, window_file);
      if (locked) {
        EXPECT_TRUE(window_file == untouched) << "the window's edit got past the lock: "
                                              << first_difference(window_file, untouched);
        EXPECT_TRUE(assistant_file == untouched) << "the assistant's edit got past the lock: "
                                                 << first_difference(assistant_file, untouched);
      } else {
        EXPECT_FALSE(window_file == untouched) << "the edit changed nothing";
        c.expect(by_window);
      }
    }
  }
}

// Switching the magnet on over a gap packs the main lane, and the sound of a
// clip it pulls comes along; with the sound's track locked nothing moves.
TEST_F(LinkedEditsWired, TheMagnetSwitchedOnOverAGapBringsTheSoundAlong) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "A1 locked" : "A1 open");
    const fs::path file = dir / "gap.vantrel";
    ASSERT_TRUE(vm::persist::save_project(linked_project(true, locked), file).ok());
    g.timeline_state()->set_magnet_enabled(false);
    g.session()->set_magnet(false);
    ASSERT_NO_FATAL_FAILURE(open_and_show(file));
    g.timeline_state()->set_magnet_enabled(true);
    g.session()->set_magnet(true);
    const vm::Project p = held();
    const std::int64_t want = locked ? 90 : 60;
    EXPECT_EQ(where(p, kB).start, want);
    EXPECT_EQ(where(p, kSound).start, want);
  }
}

}  // namespace
}  // namespace vantrel_ui
