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

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace vantrel_ui {
namespace {

namespace fs = std::filesystem;
namespace vm = vantrel_models;
using json = nlohmann::json;

constexpr vm::Rational kRate{30, 1};
const vm::TrackId kV1{1}, kA1{2}, kV2{3};
const vm::ClipId kA{1}, kB{2}, kSound{3}, kD{4}, kE{5};

vm::RationalTime at(std::int64_t ticks) { return {ticks, kRate}; }

vm::Clip media_clip(vm::ClipId id, vm::MediaId media, std::int64_t from, std::int64_t start, std::int64_t length) {
  vm::Clip c;
  c.id = id;
  c.content = vm::ClipSource::Media{media, {at(from), at(length)}};
  c.timeline = {at(start), at(length)};
  return c;
}

// What the project holds beside its clips A, B and B's sound.
struct Layout {
  bool gap = false;           // B and its sound start at 90, no cross fade
  bool sound_locked = false;  // A1 locked
  bool overlay = false;       // V2 above V1 holds clip D [0, 30) alone
  std::int64_t lead = 0;      // B's sound starts this much before B
  bool in_the_way = false;    // A1 also holds clip E [0, 50) of its own
};

// V1 (the main lane): clip A [0, 60) with scale and volume keyframes and fades,
// a cross fade into clip B [60, 150); A1: B's sound [60, 150), linked to B.
// Media 2 is a three-second file to drop.
vm::Project linked_project(const Layout& layout) {
  const bool gap = layout.gap;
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
  audio.locked = layout.sound_locked;
  vm::Clip sound = media_clip(kSound, vm::MediaId{1}, 60, b - layout.lead, 90);
  sound.link = vm::LinkId{1};
  audio.clips.insert(sound);
  p.timeline.clip_index[kSound] = kA1;
  if (layout.in_the_way) {
    audio.clips.insert(media_clip(kE, vm::MediaId{1}, 500, 0, 50));
    p.timeline.clip_index[kE] = kA1;
  }

  for (vm::ClipId id : {kA, kB}) p.timeline.clip_index[id] = kV1;
  p.timeline.tracks[kV1] = std::move(video);
  p.timeline.tracks[kA1] = std::move(audio);
  p.timeline.order = {kA1, kV1};
  if (layout.overlay) {
    vm::Track overlay;
    overlay.id = kV2;
    overlay.kind = vm::TrackKind::Video;
    overlay.name = "V2";
    overlay.clips.insert(media_clip(kD, vm::MediaId{1}, 300, 0, 30));
    p.timeline.clip_index[kD] = kV2;
    p.timeline.tracks[kV2] = std::move(overlay);
    p.timeline.order.push_back(kV2);
  }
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

// The scripted endpoint's turns for a table of cases, each a tool call with
// its arguments and then an answer, `rounds` times over.
template <class Cases>
std::vector<fake_server::Response> turns_for(const Cases& cases, int rounds = 1) {
  std::vector<fake_server::Response> script;
  for (int round = 0; round < rounds; ++round) {
    for (const auto& c : cases) {
      script.push_back(tool_turn(c.tool, c.arguments));
      script.push_back(answer_turn());
    }
  }
  return script;
}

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
  void open_and_show(const fs::path& file, int clips = 3) {
    Session& s = *g.session();
    const int epoch = s.session_epoch();
    commands->open(file, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.session_epoch() != epoch && clip_rows().size() == clips; }, 20000))
        << "the project did not show";
  }
  // The row the timeline draws the track at (0: the top one).
  int row_of(vm::TrackId track) {
    const QVariantList rows = track_rows();
    for (int i = 0; i < rows.size(); ++i) {
      if (rows[i].toMap().value("id").toString() == QString::number(track.value)) return i;
    }
    ADD_FAILURE() << "no row for track " << track.value;
    return -1;
  }
  // A library drag of a video `length` ticks long released over the track's
  // row at `tick`: the drop the panel asks the window's handlers for, sent
  // as the panel sends it (the magnet on, as the toolbar starts).
  void drop(const QString& media, qint64 length, vm::TrackId track, qint64 tick) {
    const QVariantMap d = g.timeline_snap()->lane_at(length, tick, row_of(track), 0, 0, 0, true);
    g.session()->drop_media(media, d.value("track_id").toString(), d.value("start").toLongLong(),
                            d.value("lane").toInt(), d.value("insert").toBool());
  }
  // A clip dragged by `delta` ticks onto the track's row and released.
  void drag(vm::TrackId from, vm::ClipId clip, qint64 delta, vm::TrackId onto) {
    const QString id = QString::number(clip.value);
    const QVariantMap m =
        g.timeline_snap()->snap_tick(QString::number(from.value), id, delta, row_of(onto), 0, 0, true);
    ASSERT_TRUE(m.value("valid").toBool() && !m.value("unchanged").toBool()) << "the drag would move nothing";
    g.session()->move_clip(id, m.value("track_id").toString(), m.value("start").toLongLong(), m.value("lane").toInt(),
                           m.value("insert").toBool());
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
      // The content slides under the moved edge and its keys go with it; A
      // keeps its place under the magnet, the fades their lengths, cut to A's.
      {"A's left edge trimmed to half a second", [](UiGlobals& g) { g.session()->trim_clip("1", 45, 15); },
       "trim_clip", {{"clip", 1}, {"start", 1.5}, {"duration", 0.5}},
       [&](const vm::Project& p) {
         together_at(15)(p);
         EXPECT_EQ(where(p, kA).start, 0);
         EXPECT_EQ(ticks(p.clip(kA)->transform.scale), (std::vector<std::int64_t>{-45, -15, 0}));
         EXPECT_EQ(ticks(p.clip(kA)->volume), (std::vector<std::int64_t>{-45, 14}));
         EXPECT_EQ(p.clip(kA)->fade_in, 10);
         EXPECT_EQ(p.clip(kA)->fade_out, 15);
         ASSERT_EQ(p.timeline.track(kV1)->transitions.size(), 1u);
         EXPECT_EQ(p.timeline.track(kV1)->transitions[0].duration, 10);
       }},
      // A cross fade left longer than A is cut down to A's length.
      {"A's right edge trimmed to a fifth of a second", [](UiGlobals& g) { g.session()->trim_clip("1", 0, 6); },
       "trim_clip", {{"clip", 1}, {"start", 0.0}, {"duration", 0.2}},
       [&](const vm::Project& p) {
         together_at(6)(p);
         EXPECT_EQ(p.clip(kA)->fade_in, 6);
         EXPECT_EQ(p.clip(kA)->fade_out, 6);
         ASSERT_EQ(p.timeline.track(kV1)->transitions.size(), 1u);
         EXPECT_EQ(p.timeline.track(kV1)->transitions[0].duration, 6);
       }},
      {"A at 8x", [](UiGlobals& g) { g.clip_inspector()->set_speed("1", 8, 1, false); }, "set_clip_speed",
       {{"clip", 1}, {"speed", 8.0}},
       [&](const vm::Project& p) {
         together_at(7)(p);
         ASSERT_EQ(p.timeline.track(kV1)->transitions.size(), 1u);
         EXPECT_EQ(p.timeline.track(kV1)->transitions[0].duration, 7);
       }},
      {"a speed ramp on A", [](UiGlobals& g) { g.clip_inspector()->apply_speed_preset("1", "ramp_up"); },
       "set_speed_curve", {{"clip", 1}, {"preset", "ramp_up"}},
       [&](const vm::Project& p) { together_at(where(p, kA).length)(p); }},
      {"a library drop at the start", [](UiGlobals& g) { g.session()->drop_media("2", "1", 0, 1, true); },
       "ripple_insert", {{"track", 1}, {"media", 2}, {"source_start", 0.0}, {"source_duration", 3.0}, {"at", 0.0}},
       together_at(150)},
      // Under the magnet the window's drag of a linked clip along the main
      // lane puts it in at a cut, and its sound comes by as much.
      {"B dragged before A",
       [](UiGlobals& g) { g.session()->move_clip("2", "1", 0, 0, true); },
       "move_clip", {{"clip", 2}, {"to_track", 1}, {"start", 0.5}},
       [&](const vm::Project& p) {
         together_at(0)(p);
         EXPECT_EQ(where(p, kA).start, 90);
         // A and B no longer meet: their cross fade is gone.
         EXPECT_TRUE(p.timeline.track(kV1)->transitions.empty());
       }},
  };
  fake_server::Server server(turns_for(cases, 2));
  ASSERT_NO_FATAL_FAILURE(start_assistant(server.base_url()));

  for (const bool locked : {false, true}) {
    const fs::path file = dir / (locked ? "locked.vantrel" : "linked.vantrel");
    ASSERT_TRUE(vm::persist::save_project(linked_project({.sound_locked = locked}), file).ok());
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

// V1 (the main lane): clip A of four seconds of media 1 under the montage
// ramp, its scale keyframed; A1: its sound, ramped alike and linked to it.
vm::Project ramped_project() {
  vm::Project p = linked_project({.gap = true});
  EXPECT_TRUE(p.remove_clip(kB).has_value());
  vm::Clip* a = p.timeline.track(kV1)->clips.find_keeping_range(kA);
  a->content = vm::ClipSource::Media{vm::MediaId{1}, {at(0), at(120)}};
  a->transform.scale = vm::ScalarParam::constant(1.0f);
  a->volume = vm::ScalarParam::constant(1.0f);
  a->fade_in = a->fade_out = 0;
  a->link = vm::LinkId{1};
  p.timeline.track(kV1)->clips.set_range(kA, {at(0), at(120)});
  vm::Clip* sound = p.timeline.track(kA1)->clips.find_keeping_range(kSound);
  sound->content = vm::ClipSource::Media{vm::MediaId{1}, {at(0), at(120)}};
  p.timeline.track(kA1)->clips.set_range(kSound, {at(0), at(120)});
  for (vm::ClipId id : {kA, kSound}) EXPECT_TRUE(p.set_speed_curve(id, vm::speed_curve_preset("montage")).ok());
  const std::int64_t length = p.clip(kA)->timeline.duration.value;
  for (std::int64_t t : {length / 5, length / 2, length * 4 / 5}) {
    EXPECT_TRUE(p.set_param_keyframe(kA, vm::ClipParam::scale(), at(t), 1.0f + static_cast<float>(t) / 100.0f, {}).ok());
  }
  return p;
}

// A split and trims of a speed-ramped clip: the window's and the assistant's
// saved files are the same, and in each every frame of the kept content
// plays the source frame it played, where it played (moved with the clip),
// its keyframes on it.
TEST_F(LinkedEditsWired, ASplitOrTrimOfARampedClipKeepsWhatPlaysOnBothPaths) {
  const fs::path file = dir / "ramped.vantrel";
  const vm::Project before = ramped_project();
  ASSERT_TRUE(vm::persist::save_project(before, file).ok());
  const std::int64_t length = where(before, kA).length;
  ASSERT_GT(length, 60);
  struct Case {
    const char* what;
    std::function<void(UiGlobals&)> window;
    const char* tool;
    json arguments;
    std::int64_t slide;  // how far the kept content moves
  };
  const std::vector<Case> cases{
      {"split A at 1 s", [](UiGlobals& g) { g.session()->split_clip("1", 30); }, "split_clip",
       {{"clip", 1}, {"at", 1.0}}, 0},
      // Under the magnet A keeps its place: what it kept plays from 0.
      {"A's left edge trimmed by a second", [length](UiGlobals& g) { g.session()->trim_clip("1", 30, length - 30); },
       "trim_clip", {{"clip", 1}, {"start", 1.0}, {"duration", static_cast<double>(length - 30) / 30.0}}, -30},
      {"A's right edge trimmed to 2 s", [](UiGlobals& g) { g.session()->trim_clip("1", 0, 60); }, "trim_clip",
       {{"clip", 1}, {"start", 0.0}, {"duration", 2.0}}, 0},
  };
  fake_server::Server server(turns_for(cases));
  ASSERT_NO_FATAL_FAILURE(start_assistant(server.base_url()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(open_and_show(file, 2));
    c.window(g);
    const vm::Project by_window = held();
    const std::string window_file = saved(dir / "window.vantrel");
    ASSERT_NO_FATAL_FAILURE(open_and_show(file, 2));
    ASSERT_NO_FATAL_FAILURE(ask(c.what));
    const std::string assistant_file = saved(dir / "assistant.vantrel");
    EXPECT_TRUE(assistant_file == window_file) << first_difference(assistant_file, window_file);

    auto read = vm::persist::load_project(dir / "window.vantrel");
    ASSERT_TRUE(read) << read.error().to_string();
    const vm::Project& from_file = *read;
    for (const vm::Project* after : {&by_window, &from_file}) {
      for (const auto& [track, whole] : {std::pair{kV1, kA}, std::pair{kA1, kSound}}) {
        const vm::Clip& was = *before.clip(whole);
        for (const vm::Clip* part : after->timeline.track(track)->sorted_clips()) {
          for (std::int64_t t = part->timeline.start.value; t < part->timeline.end_value(); ++t) {
            const auto then = was.source_time_at(at(t - c.slide));
            const auto now = part->source_time_at(at(t));
            ASSERT_TRUE(then.ok() && then->has_value() && now.ok() && now->has_value()) << t;
            ASSERT_LE(std::llabs((*now)->value - (*then)->value), 1)
                << "track " << track.value << " at tick " << t << " shows " << (*now)->value << " where "
                << (*then)->value << " was";
          }
        }
      }
      // Each scale keyframe of what was kept sits on the part over its tick,
      // moved with the content.
      for (const auto& key : *before.clip(kA)->transform.scale.keyframes()) {
        const std::int64_t t = key.t + c.slide;
        bool kept = false, found = false;
        for (const vm::Clip* part : after->timeline.track(kV1)->sorted_clips()) {
          if (t < part->timeline.start.value || t >= part->timeline.end_value()) continue;
          kept = true;
          for (const auto& k : *part->transform.scale.keyframes()) {
            found = found || (part->timeline.start.value + k.t == t && k.v == key.v);
          }
        }
        EXPECT_TRUE(found || !kept) << "no scale keyframe of " << key.v << " at tick " << t;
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
    ASSERT_TRUE(vm::persist::save_project(linked_project({.gap = true, .sound_locked = locked}), file).ok());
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

// Under the magnet the assistant puts a clip onto the main lane where the
// window's library drop and drag put it, at a cut and with no gap; a lane an
// edit leaves empty goes with the edit on both paths. The window's gestures
// are asked of its own handlers, as the panel asks them, and sent as it sends
// them. V2 holds clip D alone above V1.
TEST_F(LinkedEditsWired, TheAssistantsClipsLandAndEmptiedLanesGoAsTheWindowsDo) {
  struct Case {
    const char* what;
    std::function<void()> window;
    const char* tool;
    json arguments;
    std::function<void(const vm::Project&)> expect;
  };
  auto starts = [](std::vector<std::pair<vm::ClipId, std::int64_t>> want) {
    return [want](const vm::Project& p) {
      for (const auto& [id, start] : want) EXPECT_EQ(where(p, id).start, start) << "clip " << id.value;
    };
  };
  // The clip the edit made, on V1.
  auto added_at = [](std::int64_t start) {
    return [start](const vm::Project& p) {
      const vm::Track* v1 = p.timeline.track(kV1);
      ASSERT_NE(v1, nullptr);
      bool found = false;
      for (const vm::Clip* c : v1->sorted_clips()) {
        const bool made = c->id != kA && c->id != kB && c->id != kD;
        found = found || (made && c->timeline.start.value == start);
      }
      EXPECT_TRUE(found) << "no new clip at " << start;
    };
  };
  const std::vector<Case> cases{
      {"a drop inside A", [this] { drop("2", 90, kV1, 30); }, "add_clip",
       {{"track", 1}, {"media", 2}, {"source_start", 0.0}, {"source_duration", 3.0}, {"start", 1.0}},
       [&](const vm::Project& p) {
         added_at(60)(p);
         starts({{kB, 150}, {kSound, 150}})(p);
       }},
      {"a drop past the end", [this] { drop("2", 90, kV1, 300); }, "add_clip",
       {{"track", 1}, {"media", 2}, {"source_start", 0.0}, {"source_duration", 3.0}, {"start", 10.0}},
       [&](const vm::Project& p) {
         added_at(150)(p);
         starts({{kA, 0}, {kB, 60}})(p);
       }},
      {"A dragged past the end", [this] { drag(kV1, kA, 180, kV1); }, "move_clip",
       {{"clip", 1}, {"to_track", 1}, {"start", 6.0}}, starts({{kB, 0}, {kSound, 0}, {kA, 90}})},
      {"D dragged from V2 onto the main lane", [this] { drag(kV2, kD, 300, kV1); }, "move_clip",
       {{"clip", 4}, {"to_track", 1}, {"start", 10.0}},
       [&](const vm::Project& p) {
         starts({{kD, 150}})(p);
         EXPECT_EQ(p.timeline.track(kV2), nullptr) << "V2 stayed, empty";
       }},
      {"D deleted", [this] { g.session()->delete_clips(QVariantList{"4"}); }, "remove_clip",
       {{"clip", 4}}, [](const vm::Project& p) { EXPECT_EQ(p.timeline.track(kV2), nullptr) << "V2 stayed, empty"; }},
      {"B's sound deleted, B with it", [this] { g.session()->delete_clips(QVariantList{"3"}); },
       "remove_clip", {{"clip", 3}},
       [](const vm::Project& p) {
         EXPECT_EQ(p.clip(kB), nullptr);
         EXPECT_EQ(p.timeline.track(kA1), nullptr) << "A1 stayed, empty";
       }},
  };
  fake_server::Server server(turns_for(cases));
  ASSERT_NO_FATAL_FAILURE(start_assistant(server.base_url()));

  const fs::path file = dir / "overlay.vantrel";
  ASSERT_TRUE(vm::persist::save_project(linked_project({.overlay = true}), file).ok());
  ASSERT_NO_FATAL_FAILURE(open_and_show(file, 4));
  const std::string untouched = saved(dir / "untouched.vantrel");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(open_and_show(file, 4));
    ASSERT_NO_FATAL_FAILURE(c.window());
    const vm::Project by_window = held();
    const std::string window_file = saved(dir / "window.vantrel");
    EXPECT_FALSE(window_file == untouched) << "the window's edit changed nothing";
    c.expect(by_window);
    commands->undo();
    EXPECT_TRUE(saved(dir / "undone.vantrel") == untouched)
        << "undo: " << first_difference(read_file(dir / "undone.vantrel"), untouched);

    ASSERT_NO_FATAL_FAILURE(open_and_show(file, 4));
    ASSERT_NO_FATAL_FAILURE(ask(c.what));
    const std::string assistant_file = saved(dir / "assistant.vantrel");
    EXPECT_TRUE(assistant_file == window_file) << first_difference(assistant_file, window_file);
  }
}

// A plan whose first step empties V2 (which goes with the clip) goes on on
// sound ground: a later step naming V2 is refused in the plan and the model is
// told, and the track and clip its other steps make have, once the plan is
// applied, the ids its rows show.
TEST_F(LinkedEditsWired, APlanGoesOnSoundlyAfterAStepTookALaneAway) {
  const json clip_args = {{"media", 2}, {"source_start", 0.0}, {"source_duration", 3.0}, {"start", 0.0}};
  json on_v2 = clip_args, on_new = clip_args;
  on_v2["track"] = kV2.value;
  // Tracks 1 to 3 exist: the new one is 4, though 3 is gone.
  on_new["track"] = 4;
  fake_server::Server server({tool_turn("remove_clip", {{"clip", kD.value}}), tool_turn("add_clip", on_v2),
                              tool_turn("add_track", {{"kind", "video"}, {"name", "Overlay"}}),
                              tool_turn("add_clip", on_new), answer_turn()});
  ASSERT_NO_FATAL_FAILURE(start_assistant(server.base_url()));
  const fs::path file = dir / "plan.vantrel";
  ASSERT_TRUE(vm::persist::save_project(linked_project({.overlay = true}), file).ok());
  ASSERT_NO_FATAL_FAILURE(open_and_show(file, 4));
  ASSERT_NO_FATAL_FAILURE(ask("clear V2 and put the clip on a new track"));

  // The model read the refusal of the step that named V2.
  const auto sent = server.requests();
  ASSERT_GE(sent.size(), 3u);
  const std::string told = json::parse(sent[2].body)["messages"].dump();
  EXPECT_NE(told.find("track 3 does not exist"), std::string::npos) << told;

  // The rows name the new track as its header shows it.
  bool track_row = false;
  std::optional<std::uint64_t> clip;
  std::smatch m;
  for (const QVariant& row : g.assistant_state()->messages()->to_list()) {
    const std::string text = row.toMap().value("text").toString().toStdString();
    if (text.find("added video track 'Overlay'") != std::string::npos) track_row = true;
    if (std::regex_search(text, m, std::regex(R"(on track Overlay \(new clip (\d+)\))"))) clip = std::stoull(m[1]);
  }
  ASSERT_TRUE(track_row && clip) << "the plan's rows name no new track and clip";
  const vm::Project p = held();
  EXPECT_EQ(p.timeline.track(kV2), nullptr);
  EXPECT_EQ(p.clip(kD), nullptr);
  // The track the model named 4 is the one the plan made.
  const vm::Track* overlay = p.timeline.track(vm::TrackId{4});
  ASSERT_NE(overlay, nullptr) << "the project has no track 4";
  EXPECT_EQ(overlay->name, "Overlay");
  EXPECT_EQ(p.timeline.track_of_clip(vm::ClipId{*clip}), vm::TrackId{4}) << "the project has no clip " << *clip;
}

// A ripple that would push a sound into a clip of its track it is not
// linked to stays a refusal, whole, on both paths (a J cut's lead it would
// push before 0 is cut instead, and the edit done). Nothing changes, the
// revision and the unsaved mark stay as they were, the window says why in
// the user's words, and the model is told.
TEST_F(LinkedEditsWired, ARippleThatCannotPlaceAPartnerIsRefusedWholeAndSaid) {
  struct Setup {
    const char* what;
    Layout layout;
    int clips;
    std::string reason;  // in the window's notice
    std::string told;    // what the model reads
  };
  const Setup setups[] = {
      {"a clip of A1's own in the way", {.in_the_way = true}, 4, "it would overlap another clip on track A1",
       "clip overlaps an existing clip on track A1"},
  };
  struct Edit {
    const char* what;
    std::function<void(UiGlobals&)> window;
    const char* notice;
    const char* tool;
    json arguments;
  };
  const Edit edits[] = {
      {"delete A", [](UiGlobals& g) { g.session()->delete_clips(QVariantList{"1"}); }, "Couldn't delete",
       "ripple_delete", {{"clip", 1}}},
      {"trim A to a third of a second", [](UiGlobals& g) { g.session()->trim_clip("1", 0, 10); },
       "Couldn't trim the clip", "trim_clip", {{"clip", 1}, {"start", 0.0}, {"duration", 1.0 / 3.0}}},
      {"A at 8x", [](UiGlobals& g) { g.clip_inspector()->set_speed("1", 8, 1, false); }, "Couldn't change the speed",
       "set_clip_speed", {{"clip", 1}, {"speed", 8.0}}},
  };
  fake_server::Server server(turns_for(edits, static_cast<int>(std::size(setups))));
  ASSERT_NO_FATAL_FAILURE(start_assistant(server.base_url()));
  Session& s = *g.session();
  std::size_t turns = 0;
  for (const Setup& setup : setups) {
    const fs::path file = dir / "refused.vantrel";
    ASSERT_TRUE(vm::persist::save_project(linked_project(setup.layout), file).ok());
    for (const Edit& e : edits) {
      SCOPED_TRACE(std::string(setup.what) + ": " + e.what);
      ASSERT_NO_FATAL_FAILURE(open_and_show(file, setup.clips));
      const std::string untouched = saved(dir / "untouched.vantrel");
      QTest::qWait(50);
      QCoreApplication::processEvents();
      ASSERT_FALSE(s.dirty());
      ASSERT_FALSE(s.can_undo());
      s.set_passing_notice("");
      const int notices = s.passing_notice_count();
      e.window(g);
      ASSERT_TRUE(QTest::qWaitFor([&] { return s.passing_notice_count() != notices; }, 20000)) << "nothing was said";
      EXPECT_EQ(s.passing_notice().toStdString(), std::string(e.notice) + ": " + setup.reason);
      // The project is as saved, with nothing to undo.
      (void)held();
      QTest::qWait(50);
      QCoreApplication::processEvents();
      EXPECT_FALSE(s.dirty());
      EXPECT_FALSE(s.can_undo());
      EXPECT_TRUE(saved(dir / "window.vantrel") == untouched) << "the refused edit changed the project";

      ASSERT_NO_FATAL_FAILURE(ask(e.what));
      turns += 2;
      EXPECT_TRUE(saved(dir / "assistant.vantrel") == untouched) << "the assistant's refused edit changed the project";
      const auto sent = server.requests();
      ASSERT_EQ(sent.size(), turns);
      const std::string told = json::parse(sent.back().body)["messages"].dump();
      EXPECT_NE(told.find(setup.told), std::string::npos) << told;
    }
  }
}

}  // namespace
}  // namespace vantrel_ui
