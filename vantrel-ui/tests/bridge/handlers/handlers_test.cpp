// The shell's handlers of the settings, assistant, playback and inspector
// callbacks, and the session record they read, driven through the UI globals
// the way the markup drives them.

#include "../../qt_app.hpp"

#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/handlers/session_records.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QCloseEvent>
#include <QThread>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <fstream>

#include "vantrel_common/log.hpp"
#include <sstream>

namespace vantrel_ui {
namespace {

namespace vm = vantrel_models;
namespace vs = vantrel_settings;
namespace fs = std::filesystem;

// Runs the event loop until `done` holds or two seconds pass.
template <class F>
bool wait_for(F done) {
  QDeadlineTimer deadline(2000);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return done();
}

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::app();
    loop_ = UiLoop::create(&g);
    g.set_loop(loop_);
    dir_ = fs::temp_directory_path() / ("vantrel-shell-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    loop_->close();
    fs::remove_all(dir_);
  }
  UiGlobals g;
  std::shared_ptr<UiLoop> loop_;
  fs::path dir_;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---------------------------------------------------------------- session record

TEST_F(Shell, SessionRecordReachesTheModels) {
  vm::Project p;
  p.id = 5;
  p.name = "Doc";
  p.timeline.frame_rate = {25, 1};
  vm::MediaSource m;
  m.id = vm::MediaId{3};
  m.path = "/v/a.mp4";
  m.width = 640;
  m.height = 360;
  m.frame_rate = {25, 1};
  m.duration = {250, {25, 1}};
  p.media[m.id] = m;
  vm::Track t;
  t.id = vm::TrackId{9};
  t.kind = vm::TrackKind::Video;
  t.name = "V1";
  vm::Clip c;
  c.id = vm::ClipId{11};
  c.content = vm::ClipSource::Media{m.id, {{0, {25, 1}}, {50, {25, 1}}}};
  c.timeline = {{10, {25, 1}}, {50, {25, 1}}};
  t.clips.insert(c);
  p.timeline.clip_index[c.id] = t.id;
  p.timeline.order.push_back(t.id);
  p.timeline.tracks[t.id] = t;

  const auto rows = projection::to_session_record(p, {}, {});
  QImage thumb(4, 4, QImage::Format_RGB32);
  std::vector<std::string> asked;
  handlers::apply_session_record(*g.session(), rows, [&](const std::string& id) {
    asked.push_back(id);
    return thumb;
  });
  const QVariantMap project = g.session()->project();
  EXPECT_EQ(project.value("project_name").toString(), "Doc");
  const QVariantMap timeline = project.value("timeline").toMap();
  EXPECT_EQ(timeline.value("rate_num").toInt(), 25);
  EXPECT_EQ(timeline.value("timeline_name").toString(), "Sequence 1");
  auto* tracks = qobject_cast<RowModel*>(timeline.value("tracks").value<QObject*>());
  ASSERT_TRUE(tracks);
  ASSERT_EQ(tracks->count(), 1);
  const QVariantMap track = tracks->to_list().at(0).toMap();
  EXPECT_EQ(track.value("color").value<QColor>(), QColor(0x4A, 0x6F, 0xA5));
  const QVariantList clips = track.value("clips").toList();
  ASSERT_EQ(clips.size(), 1);
  const QVariantMap clip = clips.at(0).toMap();
  EXPECT_EQ(clip.value("name").toString(), "a.mp4");
  EXPECT_EQ(clip.value("duration_text").toString(), "2.0s");
  EXPECT_EQ(clip.value("start").toInt(), 10);
  EXPECT_EQ(clip.value("base_start").toInt(), 10);
  EXPECT_EQ(clip.value("text_style").toMap().value("size").toFloat(), 90.0f);
  auto* media = qobject_cast<RowModel*>(project.value("media").value<QObject*>());
  ASSERT_TRUE(media);
  const QVariantMap row = media->to_list().at(0).toMap();
  EXPECT_EQ(row.value("duration_text").toString(), "00:10");
  EXPECT_EQ(row.value("clip_count").toInt(), 1);
  EXPECT_EQ(row.value("thumbnail").value<QImage>().size(), QSize(4, 4));
  EXPECT_EQ(asked, std::vector<std::string>{"3"});
}

TEST_F(Shell, EachSnapshotSetsTheSessionFacts) {
  vm::Project p;
  p.timeline.frame_rate = {30, 1};
  const auto rows = projection::to_session_record(p, {}, {});
  g.session()->set_revision(std::numeric_limits<int>::max() - 1);
  handlers::SessionFacts facts;
  facts.can_undo = true;
  facts.dirty = true;
  facts.has_path = true;
  facts.file_stem = "holiday";
  facts.path = "/p/holiday.vantrel";
  facts.missing_media = std::size_t{1} << 40;
  handlers::apply_projection(*g.session(), rows, facts, {});
  Session* s = g.session();
  EXPECT_TRUE(s->can_undo());
  EXPECT_FALSE(s->can_redo());
  EXPECT_TRUE(s->dirty());
  EXPECT_TRUE(s->has_path());
  EXPECT_EQ(s->title(), "holiday");
  EXPECT_EQ(s->path(), "/p/holiday.vantrel");
  EXPECT_EQ(s->missing_media_count(), std::numeric_limits<int>::max());
  EXPECT_EQ(s->revision(), std::numeric_limits<int>::max());
  handlers::apply_projection(*g.session(), rows, {}, {});
  EXPECT_EQ(s->revision(), std::numeric_limits<int>::max());  // saturates
  EXPECT_EQ(s->title(), "");
  EXPECT_FALSE(s->dirty());
}

// ---------------------------------------------------------------- inspector queries

TEST_F(Shell, InspectorQueries) {
  handlers::install_properties_query_handlers(g);
  QVariantMap clip{{"id", "7"}, {"name", "x"}};
  QVariantList tracks{
      QVariantMap{{"id", "1"}, {"kind", 0}, {"duck_source", false}, {"clips", QVariantList{}}},
      QVariantMap{{"id", "2"}, {"kind", 1}, {"duck_source", true}, {"clips", QVariantList{clip}}},
  };
  g.session()->apply_project({{"timeline", QVariantMap{{"tracks", tracks}}}});
  ClipInspector* ci = g.clip_inspector();

  // Found by its id even when the panel names another track.
  QVariantMap hit = ci->clip_rows("1", "7");
  EXPECT_TRUE(hit.value("found").toBool());
  EXPECT_EQ(hit.value("track_kind").toInt(), 1);
  EXPECT_EQ(hit.value("clip").toMap().value("name").toString(), "x");
  EXPECT_EQ(hit.value("track_id").toString(), "2");  // where the clip is, not what the panel named
  EXPECT_FALSE(ci->clip_rows("2", "").value("found").toBool());
  EXPECT_FALSE(ci->clip_rows("2", "8").value("found").toBool());

  EXPECT_TRUE(ci->clip_beats("1"));
  EXPECT_FALSE(ci->clip_beats("2"));  // the only voice is the track itself
  g.session()->apply_project({});
  EXPECT_FALSE(ci->clip_beats("1"));

  // The duck check skips non-audio tracks and tracks without the flag, and
  // compares ids as whole strings.
  const QVariantList duck_tracks{
      QVariantMap{{"id", "3"}, {"kind", 0}, {"duck_source", true}},
      QVariantMap{{"id", "4"}, {"kind", 1}, {"duck_source", false}},
      QVariantMap{{"id", "12"}, {"kind", 1}, {"duck_source", true}},
  };
  g.session()->apply_project({{"timeline", QVariantMap{{"tracks", duck_tracks}}}});
  EXPECT_FALSE(ci->clip_beats("12"));
  EXPECT_TRUE(ci->clip_beats("1"));
  EXPECT_TRUE(ci->clip_beats("4"));

  const QVariantList options{"Gaussian Blur", "Glow", "Mirror", "GL"};
  EXPECT_EQ(ci->filter_options("GL", options), (QVariantList{"Glow", "GL"}));
  EXPECT_EQ(ci->filter_options("blur", options), (QVariantList{"Gaussian Blur"}));
  EXPECT_EQ(ci->filter_options("", options), options);
  EXPECT_EQ(ci->filter_options("Mirrors", options), QVariantList{});
}

// The volume of a clip record at the playhead, as the audio section asks it:
// the record arrives as the markup holds it, with its keyframe rows.
TEST_F(Shell, VolumeAtThePlayhead) {
  handlers::install_geometry_handlers(g);
  ClipInspector* ci = g.clip_inspector();
  const QVariantMap constant{{"start", 100}, {"duration", 50}, {"volume", 0.4}, {"volume_keyframes", QVariantList{}}};
  QVariantMap state = ci->param_value_at(constant, 120);
  EXPECT_FLOAT_EQ(state.value("value").toFloat(), 0.4f);
  EXPECT_FALSE(state.value("has_keyframes").toBool());
  EXPECT_EQ(state.value("next_tick").toLongLong(), -1);
  EXPECT_EQ(state.value("prev_tick").toLongLong(), -1);

  const QVariantList keys{
      QVariantMap{{"tick", 100}, {"value", 0.0}, {"easing", 0}},
      QVariantMap{{"tick", 120}, {"value", 1.0}, {"easing", 3}},
  };
  QVariantMap keyed = constant;
  keyed["volume_keyframes"] = keys;
  state = ci->param_value_at(keyed, 120);
  EXPECT_FLOAT_EQ(state.value("value").toFloat(), 1.0f);
  EXPECT_TRUE(state.value("at_tick").toBool());
  EXPECT_EQ(state.value("easing").toInt(), 3);
  EXPECT_EQ(state.value("prev_tick").toLongLong(), 100);
  // Before the clip: the value at its first tick; no keyframe at the playhead.
  state = ci->param_value_at(keyed, 40);
  EXPECT_FLOAT_EQ(state.value("value").toFloat(), 0.0f);
  EXPECT_FALSE(state.value("at_tick").toBool());
  EXPECT_EQ(state.value("next_tick").toLongLong(), 100);
  // Half-way between the keys, with an ease-in-out segment from 120 on only.
  EXPECT_NEAR(ci->param_value_at(keyed, 110).value("value").toDouble(), 0.5, 1e-6);
}

// ---------------------------------------------------------------- settings

class SettingsHandlers : public Shell {
 protected:
  void install(handlers::ConnectionTestFn test = {}) {
    handlers::SettingsWiring w;
    w.settings_path = dir_ / "config.toml";
    w.cache_folder = dir_ / "cache";
    w.start_autosave_timer = [this](bool on, std::uint64_t secs) { timer_calls.emplace_back(on, secs); };
    w.reveal = [this](const fs::path& p) { revealed.push_back(p); };
    w.connection_test = std::move(test);
    handlers::install_settings_handlers(g, std::move(w));
  }
  std::vector<std::pair<bool, std::uint64_t>> timer_calls;
  std::vector<fs::path> revealed;
};

TEST_F(SettingsHandlers, StartUpFillsTheDialog) {
  vs::Settings s;
  s.base_url = "https://x";
  s.api_key = "sk-9";
  s.autosave_interval_secs = (std::uint64_t{1} << 32) + 7;
  s.cache_budget_mb = 1024;
  s.theme = vs::ThemeChoice::Ember;
  handlers::fill_settings_dialog(g, s, dir_ / "config.toml", dir_ / "cache");
  SettingsState* st = g.settings_state();
  EXPECT_EQ(st->ai_base_url(), "https://x");
  EXPECT_EQ(st->ai_api_key(), "sk-9");
  EXPECT_EQ(st->ai_api_key_env(), "");
  EXPECT_EQ(st->autosave_interval(), std::numeric_limits<int>::max());  // saturated, not the low bits (7)
  EXPECT_DOUBLE_EQ(st->cache_limit_gb(), 1.0);
  EXPECT_EQ(st->cache_location().toStdString(), (dir_ / "cache").string());
  EXPECT_EQ(g.theme()->theme(), 1);
}

TEST_F(SettingsHandlers, SaveWritesAndApplies) {
  install();
  SettingsState* st = g.settings_state();
  st->set_ai_base_url("   ");
  st->set_ai_model(" m ");
  st->set_ai_api_key("  ");
  st->set_autosave_interval(3);
  st->set_autosave_enabled(true);
  st->set_cache_limit_gb(0.5);
  g.theme()->set_theme(7);
  g.assistant_state()->set_provider_configured(true);
  st->save();
  const auto saved = vs::load(dir_ / "config.toml");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved.value().base_url, "");
  EXPECT_EQ(saved.value().model, "m");
  EXPECT_FALSE(saved.value().api_key);
  EXPECT_EQ(saved.value().autosave_interval_secs, 5u);
  EXPECT_EQ(saved.value().cache_budget_mb, 512u);
  EXPECT_EQ(saved.value().theme, vs::ThemeChoice::DarkBlue);
  EXPECT_EQ(timer_calls, (std::vector<std::pair<bool, std::uint64_t>>{{true, 5}}));
  EXPECT_FALSE(g.assistant_state()->provider_configured());
  EXPECT_EQ(g.session()->error_message(), "");
  // The dialog keeps what was typed.
  EXPECT_EQ(st->autosave_interval(), 3);
}

// A file the user mended by hand after the dialog was filled: a save of the
// one setting changed in the dialog writes that key over the file as it is
// now, leaves every other line as it stands, and the dialog and the program
// then follow what the file holds.
TEST_F(SettingsHandlers, ASaveWritesOnlyWhatTheUserChanged) {
  vs::Settings at_start;
  at_start.autosave_interval_secs = 78;
  handlers::fill_settings_dialog(g, at_start, dir_ / "config.toml", dir_ / "cache");
  install();
  const std::string mended =
      "# mine\n[appearance]\ntheme = \"ember\"\n[general]\nautosave_interval_secs = 5  # short\n"
      "[cache]\nbudget_mb = 1024\n[window]\nwidth = 3\n";
  std::ofstream(dir_ / "config.toml") << mended;
  SettingsState* st = g.settings_state();
  st->set_autosave_enabled(false);
  st->save();
  EXPECT_EQ(read_file(dir_ / "config.toml"),
            "# mine\n[appearance]\ntheme = \"ember\"\n[general]\nautosave_interval_secs = 5  # short\n"
            "autosave_enabled = false\n[cache]\nbudget_mb = 1024\n[window]\nwidth = 3\n");
  EXPECT_EQ(g.session()->error_message(), "");
  EXPECT_EQ(timer_calls, (std::vector<std::pair<bool, std::uint64_t>>{{false, 5}}));
  EXPECT_EQ(g.theme()->theme(), 1);
  EXPECT_EQ(st->autosave_interval(), 5);
  EXPECT_DOUBLE_EQ(st->cache_limit_gb(), 1.0);
  EXPECT_FALSE(st->autosave_enabled());

  // A value typed back into the form it was saved in is no change: the
  // file keeps what was put there by hand since.
  st->set_ai_model(" m ");
  st->save();
  EXPECT_EQ(vs::load(dir_ / "config.toml")->model, "m");
  std::ofstream(dir_ / "config.toml") << "[ai]\nmodel = \"by hand\"\n";
  st->set_ai_model("m");
  st->save();
  EXPECT_EQ(read_file(dir_ / "config.toml"), "[ai]\nmodel = \"by hand\"\n");
}

// The file removed by hand while the program runs: a save makes it again
// with every setting as the program runs with it, not with the defaults
// (which would undo the user's theme, provider and interval at once).
TEST_F(SettingsHandlers, ASaveAfterTheFileWasRemovedKeepsEverySettingInUse) {
  vs::Settings at_start;
  at_start.base_url = "https://x";
  at_start.model = "m";
  at_start.api_key = "sk-9";
  at_start.theme = vs::ThemeChoice::Ember;
  at_start.autosave_interval_secs = 60;
  at_start.cache_budget_mb = 2048;
  ASSERT_TRUE(vs::save(dir_ / "config.toml", at_start).ok());
  handlers::fill_settings_dialog(g, at_start, dir_ / "config.toml", dir_ / "cache");
  install();
  fs::remove(dir_ / "config.toml");
  SettingsState* st = g.settings_state();
  st->set_autosave_enabled(false);
  st->save();

  vs::Settings expected = at_start;
  expected.autosave_enabled = false;
  EXPECT_EQ(vs::load(dir_ / "config.toml").value_or(vs::Settings{}), expected);
  EXPECT_EQ(g.theme()->theme(), 1);
  EXPECT_EQ(st->ai_model(), "m");
  EXPECT_EQ(st->autosave_interval(), 60);
  EXPECT_DOUBLE_EQ(st->cache_limit_gb(), 2.0);
  EXPECT_EQ(timer_calls, (std::vector<std::pair<bool, std::uint64_t>>{{false, 60}}));
  EXPECT_EQ(g.session()->error_message(), "");
}

// A line that cannot be read stays as it is through a save of other keys; a
// change that would reach it is refused, said at once without the key, and
// holds until the program closes.
TEST_F(SettingsHandlers, AnUnreadableLineStaysAndAChangeReachingItIsRefused) {
  install();
  std::ofstream(dir_ / "config.toml") << "[general]\nthis line is broken\n";
  g.settings_state()->set_autosave_interval(60);
  g.settings_state()->save();
  EXPECT_EQ(read_file(dir_ / "config.toml"), "[general]\nautosave_interval_secs = 60\nthis line is broken\n");
  // Broken since the start, the line is said now, where it stands after the save.
  EXPECT_EQ(g.session()->notice_message().toStdString().rfind(
                "Some settings could not be read: line 3 of " + (dir_ / "config.toml").string() + " (", 0),
            0u)
      << g.session()->notice_message().toStdString();
  g.session()->set_notice_message("");

  std::ofstream(dir_ / "config.toml") << "[ai]\napi_key = \"sk-secret\"\nbase_url = [\n  \"x\",\n  what\n]\n";
  const std::string before = read_file(dir_ / "config.toml");
  vantrel_common::log::Capture capture;
  g.settings_state()->set_ai_api_key("sk-secret");
  g.settings_state()->set_ai_base_url("https://y");
  g.settings_state()->set_ai_model("m");
  g.assistant_state()->set_provider_configured(false);
  g.settings_state()->save();
  EXPECT_EQ(read_file(dir_ / "config.toml"), before);
  EXPECT_TRUE(capture.contains("failed to save settings: ")) << ::testing::PrintToString(capture.lines());
  for (const auto& line : capture.lines()) EXPECT_EQ(line.find("sk-secret"), std::string::npos) << line;
  const std::string shown = g.session()->error_message().toStdString();
  EXPECT_NE(shown.find("Couldn't save the settings: could not write "), std::string::npos) << shown;
  EXPECT_NE(shown.find("line 5"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("sk-secret"), std::string::npos) << shown;
  EXPECT_TRUE(g.assistant_state()->provider_configured());
}

// A line of the file broken by hand while the program runs: a save of
// another setting leaves what that line sets at its default, in the open
// program as at the next start, and says so, once; lines the user was told
// of at the start are not said again.
TEST_F(SettingsHandlers, ALineBrokenSinceTheStartIsSaidAtTheNextSave) {
  std::ofstream(dir_ / "config.toml") << "[appearance]\ntheme = \"ember\"\n[cache]\nwhat\n";
  vs::Settings at_start;
  at_start.theme = vs::ThemeChoice::Ember;
  handlers::fill_settings_dialog(g, at_start, dir_ / "config.toml", dir_ / "cache");
  install();
  SettingsState* st = g.settings_state();
  st->set_autosave_interval(40);
  st->save();
  EXPECT_EQ(g.session()->notice_message(), "") << "line 4 was told of at the start";

  std::ofstream(dir_ / "config.toml") << "[appearance]\ntheme = \"ember\n[cache]\nwhat\n";
  st->set_autosave_interval(50);
  st->save();
  EXPECT_EQ(g.theme()->theme(), 2);
  // Told as a notice, no failure; each line with its own reason.
  EXPECT_EQ(g.session()->error_message(), "");
  const std::string said = g.session()->notice_message().toStdString();
  EXPECT_EQ(said.rfind("Some settings could not be read: line 2 of " + (dir_ / "config.toml").string() + " (", 0),
            0u)
      << said;
  EXPECT_NE(said.find(" and line 4 ("), std::string::npos) << said;
  EXPECT_TRUE(said.ends_with("). What those lines set keeps its default until they are mended; every other setting "
                             "was read."))
      << said;
  g.session()->set_notice_message("");
  st->set_autosave_interval(60);
  st->save();
  EXPECT_EQ(g.session()->notice_message(), "") << "said twice";
  EXPECT_EQ(vs::read(dir_ / "config.toml")->settings.autosave_interval_secs, 60u);
}

// The line told of at the start mended by hand, and another broken the same
// way meanwhile (the same reason, another line): the save says the new one,
// whose setting now keeps its default in the open program too.
TEST_F(SettingsHandlers, ALineBrokenLikeTheOneToldOfIsSaidToo) {
  std::ofstream(dir_ / "config.toml") << "[appearance]\ntheme = \"ember\"\n[general]\nbroken here\n";
  vs::Settings at_start;
  at_start.theme = vs::ThemeChoice::Ember;
  handlers::fill_settings_dialog(g, at_start, dir_ / "config.toml", dir_ / "cache");
  install();
  std::ofstream(dir_ / "config.toml") << "[appearance]\ntheme here\n[general]\nautosave_interval_secs = 7\n";
  SettingsState* st = g.settings_state();
  st->set_autosave_enabled(false);
  st->save();
  EXPECT_EQ(g.theme()->theme(), 2);
  const std::string said = g.session()->notice_message().toStdString();
  EXPECT_EQ(said.rfind("Some settings could not be read: line 2 of " + (dir_ / "config.toml").string() + " (", 0),
            0u)
      << said;
}

// The folder of the settings file is a plain file, so nothing can be written
// (a read-only folder does not stop the superuser the tests may run as).
TEST_F(SettingsHandlers, AFileThatCannotBeWrittenIsShownAndTheValuesStay) {
  std::ofstream(dir_ / "blocked") << "not a folder";
  handlers::SettingsWiring w;
  w.settings_path = dir_ / "blocked" / "config.toml";
  w.cache_folder = dir_ / "cache";
  w.start_autosave_timer = [this](bool on, std::uint64_t secs) { timer_calls.emplace_back(on, secs); };
  handlers::install_settings_handlers(g, std::move(w));
  SettingsState* st = g.settings_state();
  st->set_ai_base_url("https://z");
  st->set_ai_model("m");
  st->set_ai_api_key("sk-1");
  st->set_autosave_enabled(true);
  st->set_autosave_interval(30);
  g.theme()->set_theme(1);
  g.assistant_state()->set_provider_configured(false);
  vantrel_common::log::Capture capture;
  st->save();
  EXPECT_FALSE(fs::is_directory(dir_ / "blocked"));
  EXPECT_TRUE(capture.contains("failed to save settings: ")) << ::testing::PrintToString(capture.lines());
  const std::string shown = g.session()->error_message().toStdString();
  EXPECT_EQ(shown.rfind("Couldn't save the settings: could not ", 0), 0u) << shown;
  EXPECT_NE(shown.find("blocked"), std::string::npos) << shown;
  // What was chosen is live in the open program.
  EXPECT_EQ(timer_calls, (std::vector<std::pair<bool, std::uint64_t>>{{true, 30}}));
  EXPECT_TRUE(g.assistant_state()->provider_configured());
  EXPECT_EQ(st->ai_api_key(), "sk-1");
  EXPECT_EQ(st->autosave_interval(), 30);
  EXPECT_EQ(g.theme()->theme(), 1);
}

TEST_F(SettingsHandlers, ConnectionTestOutcomes) {
  int runs = 0;
  install([&](const std::string& url, const std::string&, const std::optional<std::string>& key,
              const std::optional<std::string>&) {
    ++runs;
    return vantrel_ai::worker::ConnectionResult{false, "the AI provider returned HTTP 401: bad key " +
                                                           key.value_or("") + " for " + url};
  });
  SettingsState* st = g.settings_state();
  struct Case {
    const char* what;
    const char* url;
    const char* key;
    const char* key_env;
    bool runs;
    const char* message_part;
  };
  ::unsetenv("VANTREL_TEST_UNSET_KEY");
  const Case cases[] = {
      {"unset variable", "https://api.example.com", "", "VANTREL_TEST_UNSET_KEY", false,
       "api_key_env points at 'VANTREL_TEST_UNSET_KEY' but that environment variable is unset"},
      {"key over plain http", "http://api.example.com/v1", "sk-secret", "", false,
       "would travel unencrypted to api.example.com"},
      {"key to this machine", "http://localhost:8080/v1", "sk-secret", "", true, "HTTP 401"},
      {"no key over http", "http://api.example.com/v1", "", "", true, "HTTP 401"},
  };
  for (const auto& c : cases) {
    const int before = runs;
    st->set_ai_base_url(c.url);
    st->set_ai_model("m");
    st->set_ai_api_key(c.key);
    st->set_ai_api_key_env(c.key_env);
    st->set_connection_ok(true);
    st->test_connection();
    EXPECT_TRUE(st->testing_connection()) << c.what;
    EXPECT_EQ(st->connection_message(), "") << c.what;
    ASSERT_TRUE(wait_for([&] { return !st->testing_connection(); })) << c.what;
    EXPECT_FALSE(st->connection_ok()) << c.what;
    const std::string message = st->connection_message().toStdString();
    EXPECT_NE(message.find(c.message_part), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(message.find("sk-secret"), std::string::npos) << c.what << ": the key is never shown";
    EXPECT_EQ(runs - before, c.runs ? 1 : 0) << c.what;
  }
}

TEST_F(SettingsHandlers, MeasuringAndRevealing) {
  install();
  SettingsState* st = g.settings_state();
  st->measure_cache();
  EXPECT_EQ(st->cache_size(), QString::fromUtf8("\u2026"));
  ASSERT_TRUE(wait_for([&] { return st->cache_size() != QString::fromUtf8("\u2026"); }));
  EXPECT_EQ(st->cache_size(), "0 B");  // the folder does not exist yet

  fs::create_directories(dir_ / "cache" / "x");
  std::ofstream(dir_ / "cache" / "x" / "f") << std::string(2048, 'a');
  st->measure_cache();
  ASSERT_TRUE(wait_for([&] { return st->cache_size() == "2 KB"; }));

  st->reveal_config();
  st->reveal_cache();
  EXPECT_EQ(revealed, (std::vector<fs::path>{dir_, dir_ / "cache"}));
}

TEST_F(SettingsHandlers, ResultsAfterTheWindowIsGoneAreDropped) {
  install([](auto&&...) {
    QThread::msleep(100);
    return vantrel_ai::worker::ConnectionResult{true, "Connected."};
  });
  g.settings_state()->set_ai_base_url("https://x");
  g.settings_state()->test_connection();
  loop_->close();
  QThread::msleep(200);
  QCoreApplication::processEvents();
  EXPECT_TRUE(g.settings_state()->testing_connection());
}

// ---------------------------------------------------------------- assistant

std::optional<vantrel_ai::worker::AgentRequest> next(vantrel_common::Receiver<vantrel_ai::worker::AgentRequest>& rx) {
  auto got = rx.try_recv();
  if (auto* r = std::get_if<vantrel_ai::worker::AgentRequest>(&got)) return std::move(*r);
  return std::nullopt;
}

TEST_F(Shell, AssistantRequests) {
  auto [tx, rx] = vantrel_common::make_channel<vantrel_ai::worker::AgentRequest>(0);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  handlers::install_assistant_handlers(g, {tx, stop});
  QVariantMap record = records::empty_project();
  QVariantMap timeline = record.value("timeline").toMap();
  timeline["rate_num"] = 30;
  timeline["rate_den"] = 1;
  record["timeline"] = timeline;
  g.session()->apply_project(record);
  g.timeline_state()->set_selected_clips({"12", "+7", "x"});
  g.timeline_state()->set_playhead(45);
  g.timeline_state()->set_in_point(-1);
  g.timeline_state()->set_out_point(0);
  g.assistant_state()->set_preview_before_applying(false);

  g.assistant_state()->send_prompt("  trim it  ");
  auto first = next(rx);
  ASSERT_TRUE(first);
  const auto* prompt = std::get_if<vantrel_ai::worker::AgentRequest::Prompt>(&first->value);
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->text, "  trim it  ");
  EXPECT_FALSE(prompt->dry_run);
  EXPECT_EQ(prompt->editor.selected_clips, (std::vector<std::uint64_t>{12, 7}));
  EXPECT_DOUBLE_EQ(prompt->editor.playhead_seconds, 1.5);
  EXPECT_FALSE(prompt->editor.in_point_seconds);
  EXPECT_EQ(prompt->editor.out_point_seconds, 0.0);

  g.assistant_state()->stop_prompt();
  EXPECT_TRUE(stop->load());
  stop->store(false);
  g.assistant_state()->reset_conversation();
  EXPECT_TRUE(stop->load());
  auto a = next(rx);
  auto b = next(rx);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(std::holds_alternative<vantrel_ai::worker::AgentRequest::DiscardPlan>(a->value));
  EXPECT_TRUE(std::holds_alternative<vantrel_ai::worker::AgentRequest::ClearConversation>(b->value));
  g.assistant_state()->apply_plan();
  auto c = next(rx);
  ASSERT_TRUE(c);
  EXPECT_TRUE(std::holds_alternative<vantrel_ai::worker::AgentRequest::ApplyPlan>(c->value));
  // The applied entry's "Undo" asks the worker for the plan's own step, not
  // the editor's plain undo.
  int plain_undos = 0;
  g.session()->undo_handler.set([&] { ++plain_undos; });
  g.assistant_state()->undo_plan();
  auto d = next(rx);
  ASSERT_TRUE(d);
  EXPECT_TRUE(std::holds_alternative<vantrel_ai::worker::AgentRequest::UndoPlan>(d->value));
  EXPECT_EQ(plain_undos, 0);

  // After the worker has gone every callback returns quietly.
  { auto gone = std::move(rx); }
  g.assistant_state()->send_prompt("x");
  g.assistant_state()->discard_plan();
  g.assistant_state()->undo_plan();
}

// ---------------------------------------------------------------- playback

TEST_F(Shell, PlaybackClockAndEnd) {
  audio::FakeAudioHost host;
  host.config_error = "no device here";
  auto output = std::make_shared<audio::AudioOutput>(audio::AudioOutput::start(host));
  ASSERT_FALSE(output->has_device());
  handlers::install_playback_handlers(g, output);
  PlaybackState* ps = g.playback_state();
  struct Case {
    qint64 start, start_ms, now_ms;
    int num, den, vn, vd;
    qint64 tick;
  };
  constexpr qint64 k31 = qint64{1} << 31;
  const Case cases[] = {
      {100, 0, 2000, 30, 1, 1, 1, 160},      {0, 0, 1001, 30000, 1001, 1, 1, 30},
      {0, 0, 1000, 25, 1, 2, 1, 50},         {40, 0, 1000, 25, 1, -1, 1, 15},
      {40, 0, 2000, 25, 1, -1, 1, -10},      {40, 500, 100, 25, 1, 1, 1, 40},
      {40, 0, 1000, 25, 1, 0, 1, 40},
      // Ticks and milliseconds past 2^31: a long timeline, a program 24.8 days up.
      {2147483600, 0, 100000, 30, 1, 1, 1, 2147486600},
      {qint64{1} << 33, 0, 1000, 30, 1, 8, 1, (qint64{1} << 33) + 240},
      {100, k31 - 500, k31 + 1500, 30, 1, 1, 1, 160},
      {100, k31 + 1000, k31 + 3000, 30, 1, 4, 1, 340},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ps->current_tick(c.start, c.start_ms, c.now_ms, c.num, c.den, c.vn, c.vd), c.tick) << c.start;
  }

  g.timeline_state()->set_playing(true);
  ps->playback_ended();
  EXPECT_TRUE(g.timeline_state()->playing());  // falls on the next turn of the loop
  ASSERT_TRUE(wait_for([&] { return !g.timeline_state()->playing(); }));
  ps->play(10, 1, 1);
  ps->play(10, 2, 1);
  ps->pause();
}

// ---------------------------------------------------------------- window chrome

TEST_F(Shell, ClosingFromTheEditorGoesHomeThenQuits) {
  QWindow window;
  int autosaves = 0, quits = 0;
  int asked = 0;
  std::function<void()> confirmed;
  handlers::install_chrome_handlers(g, {&window, [&] { ++autosaves; }, [&] { ++quits; },
                                        [&](std::function<void()> quit) {
                                          ++asked;
                                          confirmed = std::move(quit);
                                        },
                                        {},
                                        {}});
  g.app_state()->set_show_home(false);
  g.window_chrome()->close();
  EXPECT_EQ(autosaves, 1);
  EXPECT_TRUE(g.app_state()->show_home());
  EXPECT_EQ(quits, 0);
  g.window_chrome()->close();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(autosaves, 1);

  // The platform's close request follows the same rule and keeps the window.
  g.app_state()->set_show_home(false);
  QCloseEvent close;
  QCoreApplication::sendEvent(&window, &close);
  EXPECT_FALSE(close.isAccepted());
  EXPECT_EQ(autosaves, 2);
  EXPECT_TRUE(g.app_state()->show_home());
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(asked, 0);

  // While an export runs, the close from home asks first; the quit waits
  // for the answer.
  g.export_state()->set_running(true);
  g.window_chrome()->close();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(quits, 1);
  ASSERT_TRUE(confirmed);
  confirmed();
  EXPECT_EQ(quits, 2);
  // From the editor it still only goes home.
  g.app_state()->set_show_home(false);
  g.window_chrome()->close();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(g.app_state()->show_home());
}

// Each close lets the open project's work go only as `let_work_go` allows:
// the editor goes home, and the home screen quits (after the export's
// question while one runs), once it says so, and not while it keeps the
// project (the user's Cancel). A close while a project opens goes home at
// once: the work that project replaces was answered for when it was asked for.
TEST_F(Shell, ClosesLetUnsavedWorkGoOnlyWhenAllowed) {
  QWindow window;
  int autosaves = 0, quits = 0, asked = 0;
  std::vector<std::function<void()>> letting;
  std::function<void()> confirmed;
  handlers::install_chrome_handlers(g, {&window, [&] { ++autosaves; }, [&] { ++quits; },
                                        [&](std::function<void()> quit) {
                                          ++asked;
                                          confirmed = std::move(quit);
                                        },
                                        {}, [&](std::function<void()> go) { letting.push_back(std::move(go)); }});
  auto desktop_close = [&] {
    QCloseEvent close;
    QCoreApplication::sendEvent(&window, &close);
    EXPECT_FALSE(close.isAccepted());
  };
  for (const bool through_the_desktop : {false, true}) {
    SCOPED_TRACE(through_the_desktop ? "the desktop's close" : "the window's close button");
    auto close = [&] {
      if (through_the_desktop) {
        desktop_close();
      } else {
        g.window_chrome()->close();
      }
    };
    letting.clear();
    quits = 0;
    g.app_state()->set_show_home(false);
    close();
    ASSERT_EQ(letting.size(), 1u);
    EXPECT_FALSE(g.app_state()->show_home()) << "the editor went before the work was let go";
    close();  // kept (Cancel), closed again
    ASSERT_EQ(letting.size(), 2u);
    letting[1]();
    EXPECT_TRUE(g.app_state()->show_home());
    close();
    ASSERT_EQ(letting.size(), 3u);
    EXPECT_EQ(quits, 0) << "quit before the work was let go";
    letting[2]();
    EXPECT_EQ(quits, 1);
  }
  EXPECT_EQ(autosaves, 0) << "the autosave is let_work_go's to send";

  g.export_state()->set_running(true);
  g.window_chrome()->close();
  ASSERT_EQ(letting.size(), 4u);
  EXPECT_EQ(asked, 0);
  letting[3]();
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(confirmed);
  confirmed();
  EXPECT_EQ(quits, 2);
  g.export_state()->set_running(false);

  g.app_state()->set_show_home(false);
  g.session()->set_opening(true);
  g.window_chrome()->close();
  EXPECT_TRUE(g.app_state()->show_home());
  EXPECT_TRUE(g.app_state()->home_while_opening());
  EXPECT_EQ(autosaves, 1);
  EXPECT_EQ(letting.size(), 4u);
  g.session()->set_opening(false);
  g.app_state()->set_home_while_opening(false);
}

// The end the system asks for, from the editor or the home screen alike and
// while an export runs: what is typed goes out, then the autosave, and the
// loop quits once the worker has handled it (not before), asking nothing.
// A worker that does not answer in time does not keep the program running.
TEST_F(Shell, AnEndAskedForByTheSystemQuitsOnceTheWorkIsAutosaved) {
  struct Case {
    const char* name;
    bool home, exporting, answered;
  };
  const Case cases[] = {
      {"in the editor", false, false, true},
      {"on the home screen", true, false, true},
      {"while an export runs", false, true, true},
      {"with a worker that does not answer", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> calls;
    std::function<void(const autosave::Outcome&)> written;
    int asked = 0;
    handlers::ChromeWiring wiring{nullptr,
                                  [&] { calls.push_back("autosave without waiting"); },
                                  [&] { calls.push_back("quit"); },
                                  [&](std::function<void()>) { ++asked; },
                                  [&](std::function<void(const autosave::Outcome&)> done) {
                                    calls.push_back("autosave");
                                    written = std::move(done);
                                  },
                                  {}};
    auto typed = QObject::connect(g.app_state(), &AppState::typed_values_due, [&] { calls.push_back("typed"); });
    g.app_state()->set_show_home(c.home);
    g.export_state()->set_running(c.exporting);
    handlers::end_on_request(g, wiring, std::chrono::milliseconds(200));
    EXPECT_EQ(calls, (std::vector<std::string>{"typed", "autosave"}));
    ASSERT_TRUE(written);
    if (c.answered) {
      written({});
      EXPECT_EQ(calls.back(), "quit");
    } else {
      ASSERT_TRUE(wait_for([&] { return calls.back() == "quit"; })) << "the end waited for ever";
      written({});  // late: the loop has quit already
    }
    // One quit, even when the answer and the time limit both come.
    QTest::qWait(300);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "quit"), 1);
    EXPECT_EQ(asked, 0);
    QObject::disconnect(typed);
    g.export_state()->set_running(false);
  }
}

TEST_F(Shell, MaximiseFollowsTheWindow) {
  QWindow window;
  window.resize(200, 100);
  window.show();
  handlers::install_chrome_handlers(g, {&window, {}, {}, {}, {}, {}});
  // Maximised by other means: the toggle restores and brings the flag back in line.
  window.setWindowStates(Qt::WindowMaximized);
  EXPECT_FALSE(g.window_chrome()->maximized());
  g.window_chrome()->toggle_maximize();
  EXPECT_FALSE(g.window_chrome()->maximized());
  EXPECT_FALSE(window.windowStates() & Qt::WindowMaximized);
  g.window_chrome()->toggle_maximize();
  EXPECT_TRUE(g.window_chrome()->maximized());
  g.window_chrome()->set_maximized(true);
  EXPECT_TRUE(g.window_chrome()->maximized());
  g.window_chrome()->set_maximized(false);
  EXPECT_FALSE(g.window_chrome()->maximized());
}

TEST_F(Shell, ChromeWithoutAWindowDoesNothing) {
  auto window = std::make_unique<QWindow>();
  handlers::install_chrome_handlers(g, {window.get(), {}, {}, {}, {}, {}});
  window.reset();
  g.window_chrome()->toggle_maximize();
  g.window_chrome()->set_maximized(true);
  g.window_chrome()->drag_window();
  g.window_chrome()->minimize();
  EXPECT_FALSE(g.window_chrome()->maximized());
}

}  // namespace
}  // namespace vantrel_ui
