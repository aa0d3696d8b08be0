// Start-up runs its steps in order and stops at the first failure; the
// values start-up derives from the settings; results posted to the UI.

#include "vantrel_ui/bridge/startup/posted.hpp"
#include "vantrel_ui/bridge/startup/shell.hpp"

#include "../../platform/temp_dir.hpp"
#include "../../qt_app.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <gtest/gtest.h>

#include <vantrel_cache/diskcache/cache.hpp>
#include <vantrel_common/log.hpp>

#include <cstdio>
#include <fstream>

namespace vantrel_ui::startup {
namespace {

using Steps = std::vector<std::string>;

// Records each step; fails the one named `fail_at`.
class FakeParts final : public ShellParts {
 public:
  // With no argument no step fails: `step` compares against an empty name, and each step passes a
  // non-empty one.
  explicit FakeParts(std::string fail_at = {}) : fail_at_(std::move(fail_at)) {}
  // Names in the order the calls came. The tests compare the whole list, so a step that is
  // skipped, repeated or moved shows up as a difference.
  Steps steps;

  // Steps that return void only record themselves. They have no way to report a failure, so the
  // failure test below leaves them out.
  void install_logging() override { steps.push_back("logging"); }
  StepResult select_backend() override { return step("backend"); }
  StepResult create_window(Shell&) override { return step("window"); }
  StepResult post_window_chrome(Shell&) override { return step("chrome"); }
  void install_window_controls(Shell&) override { steps.push_back("controls"); }
  StepResult spawn_thumbnails(Shell&) override { return step("thumbnails"); }
  StepResult spawn_strips(Shell&) override { return step("strips"); }
  void start_audio(Shell&) override { steps.push_back("audio"); }
  void read_settings(Shell&) override { steps.push_back("settings"); }
  void choose_cache_folder(Shell&) override { steps.push_back("cache"); }
  StepResult spawn_preview(Shell&) override { return step("preview"); }
  StepResult spawn_assistant(Shell&) override { return step("assistant"); }
  void install_callbacks(Shell&) override { steps.push_back("callbacks"); }
  StepResult spawn_font_list(Shell&) override { return step("fonts"); }
  StepResult run(Shell&) override { return step("run"); }
  void release(Shell&) override { steps.push_back("release"); }

 private:
  // Records the name before deciding the outcome, so a failing step is itself in the list. The
  // error text is built from the name, which lets a test tell which step's error came back.
  StepResult step(const std::string& name) {
    steps.push_back(name);
    if (name == fail_at_) return vantrel_common::Err{name + " failed"};
    return {};
  }
  std::string fail_at_;
};

// The full run, and also the source of the expected prefixes in the failure test. The names must
// match those FakeParts records, and "release" must stay last.
const Steps kAll{"logging", "backend", "window", "chrome", "controls", "thumbnails", "strips", "audio", "settings",
                 "cache", "preview", "assistant", "callbacks", "fonts", "run", "release"};

TEST(Startup, StepsInOrderAndReleaseAfterTheLoop) {
  FakeParts parts;
  EXPECT_TRUE(program_main(parts));
  EXPECT_EQ(parts.steps, kAll);
}

// Covers the nine steps that return a StepResult. For each, start-up must hand back that step's
// own error, run nothing after it except the release, and release even when little has been made:
// a failing "backend" leaves logging, backend, release.
TEST(Startup, AFailedStepEndsStartUpAndReleasesWhatWasMade) {
  for (const char* failing : {"backend", "window", "chrome", "thumbnails", "strips", "preview", "assistant", "fonts",
                              "run"}) {
    FakeParts parts(failing);
    const auto result = program_main(parts);
    ASSERT_FALSE(result) << failing;
    EXPECT_EQ(result.error(), std::string(failing) + " failed");
    // The + 1 takes in the failing step itself. For "window" the copy holds logging, backend,
    // window, and the release is then added. For "run" it holds everything before the release, so
    // the result equals `kAll`.
    Steps want(kAll.begin(), std::find(kAll.begin(), kAll.end(), failing) + 1);
    want.push_back("release");
    EXPECT_EQ(parts.steps, want) << failing;
  }
}

TEST(Startup, ExitStatus) {
  // Zero-filled, so the text is terminated for the string comparison at the end.
  char buf[128] = {};
  // A stream that writes into `buf`. Both calls share it, so the exact match at the end also shows
  // that the successful one printed nothing.
  std::FILE* f = fmemopen(buf, sizeof buf, "w");
  EXPECT_EQ(exit_status(StepResult{}, f), 0);
  EXPECT_EQ(exit_status(vantrel_common::Err{std::string("failed to apply window chrome: closed")}, f), 1);
  // The stream buffers its output, so it has to be closed before `buf` is read.
  std::fclose(f);
  EXPECT_STREQ(buf, "Error: failed to apply window chrome: closed\n");
}

TEST(Startup, ValuesFromTheSettings) {
  vantrel_ui::testing::TempDir dir;
  // The temporary stream is destroyed at the end of this statement, which closes and flushes the
  // file before it is read back.
  std::ofstream(dir / "config.toml") << "this is [not toml";
  const auto settings = read_settings(dir / "config.toml");
  EXPECT_EQ(settings, vantrel_settings::Settings{});  // nothing readable: defaults, file untouched
  std::ifstream in(dir / "config.toml");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "this is [not toml");

  auto v = startup_values(settings, "/cache/default");
  EXPECT_EQ(v.cache_dir, fs::path("/cache/default"));
  EXPECT_DOUBLE_EQ(v.cache_limit_gb, 50.0);
  // The default budget is 51200 MB. Divided by 1024 that is the 50.0 GB above; in bytes it is
  // 53687091200, which needs more than 32 bits, hence the ull constants.
  EXPECT_EQ(v.cache_budget_bytes, 51200ull * 1048576ull);
  vantrel_settings::Settings zero;
  zero.cache_budget_mb = 0;
  zero.cache_dir = "/elsewhere";
  v = startup_values(zero, "/cache/default");
  EXPECT_EQ(v.cache_budget_bytes, 1048576u);  // 0 MB gives the engine 1 MiB
  // The 1 MiB floor applies only to the byte count meant for the engine. The limit in GB still
  // says what the setting says, 0.
  EXPECT_DOUBLE_EQ(v.cache_limit_gb, 0.0);
  EXPECT_EQ(v.cache_dir, fs::path("/elsewhere"));
  EXPECT_EQ(engine_options(v).cache_budget_bytes, 1048576u);
  // Options that start-up has no value for keep the engine's own default.
  EXPECT_EQ(engine_options(v).history_depth, vantrel_engine::EngineOptions{}.history_depth);
}

// One broken line: every other setting is read, and the user is told which
// file and line could not be.
TEST(Startup, ASettingsFileWithABrokenLineKeepsTheRestAndSaysWhere) {
  vantrel_ui::testing::TempDir dir;
  // The broken text is the fourth line, inside [general]. The interval on the line after it must
  // still be read as part of that section, and so must the whole [cache] section that follows.
  const std::string text =
      "[appearance]\ntheme = \"ember\"\n[general]\nthis line is broken\nautosave_interval_secs = 5\n"
      "[cache]\nbudget_mb = 1024\n";
  std::ofstream(dir / "config.toml") << text;
  std::string notice;
  const auto settings = read_settings(dir / "config.toml", &notice);
  EXPECT_EQ(settings.theme, vantrel_settings::ThemeChoice::Ember);
  EXPECT_EQ(settings.autosave_interval_secs, 5u);
  EXPECT_EQ(settings.cache_budget_mb, 1024u);
  // `rfind(text, 0) == 0` asks whether the notice begins with the text. The check stops at the
  // opening bracket, so the wording of the reason after it is left free.
  EXPECT_EQ(notice.rfind("Some settings could not be read: line 4 of " + (dir / "config.toml").string() + " (", 0), 0u)
      << notice;
  std::ifstream in(dir / "config.toml");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), text);

  // Nothing to say about a file read whole, or one that is not there.
  std::ofstream(dir / "good.toml") << "[general]\nautosave_interval_secs = 9\n";
  // Still holds the broken line's message from above, so it is emptied before the reads that
  // should have nothing to say.
  notice.clear();
  EXPECT_EQ(read_settings(dir / "good.toml", &notice).autosave_interval_secs, 9u);
  EXPECT_EQ(read_settings(dir / "missing.toml", &notice), vantrel_settings::Settings{});
  EXPECT_EQ(notice, "");
  // A file that cannot be read at all: the defaults, and said.
  fs::create_directories(dir / "folder.toml");
  // A folder under the file's name exists but cannot be read as a file. Unlike the missing file
  // above, which passes in silence, this has to be told.
  EXPECT_EQ(read_settings(dir / "folder.toml", &notice), vantrel_settings::Settings{});
  EXPECT_EQ(notice.rfind("The settings could not be read: could not read ", 0), 0u) << notice;
}

// A file that reads whole but holds values the program cannot take: said at
// the start like lines it cannot read, and every other value holds.
TEST(Startup, SettingsValuesThatCannotBeTakenAreSaid) {
  vantrel_ui::testing::TempDir dir;
  std::ofstream(dir / "config.toml") << "[appearance]\ntheme = \"ember\"\n[cache]\nbudget_mb = 1024.0\n"
                                        "[general]\nautosave_enabled = \"no\"\n";
  std::string notice;
  const auto settings = read_settings(dir / "config.toml", &notice);
  EXPECT_EQ(settings.theme, vantrel_settings::ThemeChoice::Ember);
  // The float is not rounded or converted to 1024; the budget stays at its default.
  EXPECT_EQ(settings.cache_budget_mb, vantrel_settings::Settings{}.cache_budget_mb);
  // Compared whole, because two faults must be joined into one sentence, each with its own line
  // number and reason.
  EXPECT_EQ(notice, "Some settings could not be read: line 4 of " + (dir / "config.toml").string() +
                        " (budget_mb is not a whole number) and line 6 (autosave_enabled is not true or false). What "
                        "those lines set keeps its default until they are mended; every other setting was read.");
}

// The settings' cache folder when the cache can use it, else the default,
// else no disk cache; the settings are left as they are and the user is told.
TEST(Startup, ACacheFolderThatCannotBeUsedFallsBackAndIsNamed) {
  vantrel_ui::testing::TempDir dir;
  std::ofstream(dir / "file") << "x";
  // `blocked` lies beneath a regular file, so no folder can be created there whatever rights the
  // test runs with.
  const fs::path blocked = dir / "file" / "cache", fallback = dir / "default";
  // The cache's own preparation function, so these cases meet the real file system and the real
  // reasons it gives.
  const CacheFolderCheck check = vantrel_cache::diskcache::FrameCache::prepare_folder;
  vantrel_settings::Settings settings;
  settings.cache_dir = blocked;
  const vantrel_settings::Settings before = settings;

  std::string notice;
  StartupValues v = startup_values(settings, fallback, check, &notice);
  EXPECT_EQ(settings, before);
  EXPECT_TRUE(v.disk_cache);
  EXPECT_EQ(v.cache_dir, fallback);
  // The check does more than look: a default folder that did not exist has been made by the time
  // the values come back.
  EXPECT_TRUE(fs::is_directory(fallback));
  // The reason names `file`, the thing in the way, and not the cache folder beneath it, since that
  // is what the user has to move.
  EXPECT_EQ(notice, "The cache folder \xE2\x80\x9C" + blocked.string() +
                        "\xE2\x80\x9D set in the settings could not be used (\xE2\x80\x9C" +
                        (dir / "file").string() +
                        "\xE2\x80\x9D is a file, where a folder should be: move it elsewhere or remove it). This run "
                        "keeps its "
                        "frame cache in the default folder \xE2\x80\x9C" +
                        fallback.string() + "\xE2\x80\x9D instead; the setting is left as written.");

  // Now the default lies beneath the same regular file, so both choices fail. The run goes on
  // without a disk cache, and the engine's options have to say so too.
  v = startup_values(settings, dir / "file" / "default", check, &notice);
  EXPECT_FALSE(v.disk_cache);
  EXPECT_FALSE(engine_options(v).disk_cache);
  EXPECT_NE(notice.find("nor the default folder"), std::string::npos) << notice;
  EXPECT_NE(notice.find("This run has no disk cache"), std::string::npos) << notice;

  // `notice` still holds the last message here, so finding it empty afterwards shows that a call
  // with nothing to tell clears it.
  settings.cache_dir = dir / "mine";
  v = startup_values(settings, fallback, check, &notice);
  EXPECT_TRUE(v.disk_cache);
  EXPECT_EQ(v.cache_dir, dir / "mine");
  EXPECT_EQ(notice, "");
}

// A folder named by no full path (found from wherever the program was
// started) is refused and named, as one that cannot be made.
TEST(Startup, ACacheFolderThatIsNotAFullPathIsRefused) {
  vantrel_ui::testing::TempDir dir;
  // Started from here: a relative folder would be made here.
  const fs::path started_from = fs::current_path();
  // The working directory belongs to the whole process. It is moved into the temporary folder so
  // that a relative cache folder, if one were made, would land where the checks after the loop
  // look for it.
  fs::current_path(dir.path);
  const CacheFolderCheck check = vantrel_cache::diskcache::FrameCache::prepare_folder;
  // Only a shell expands "~". As a plain path, "~/cache" is relative and begins with a folder
  // literally named "~", so it must be refused just like "cache".
  for (const fs::path& wanted : {fs::path("~/cache"), fs::path("cache")}) {
    SCOPED_TRACE(wanted.string());
    vantrel_settings::Settings settings;
    settings.cache_dir = wanted;
    std::string notice;
    const StartupValues v = startup_values(settings, dir / "default", check, &notice);
    EXPECT_TRUE(v.disk_cache);
    EXPECT_EQ(v.cache_dir, dir / "default");
    // The note is for a folder held by another copy. A refused setting is told through the notice
    // alone.
    EXPECT_EQ(v.cache_note, "");
    EXPECT_EQ(notice.rfind("The cache folder \xE2\x80\x9C" + wanted.string() +
                               "\xE2\x80\x9D set in the settings could not be used (it is not a full path)",
                           0),
              0u)
        << notice;
  }
  EXPECT_FALSE(fs::exists(dir / "~")) << "a folder named \"~\" was made";
  EXPECT_FALSE(fs::exists(dir / "cache"));
  // Put back so that later tests in this process do not inherit it. The checks above are EXPECTs,
  // which do not return early, so this line is reached even when one fails.
  fs::current_path(started_from);
}

// What keeps the cache from a folder is named with what to do, not in the
// system's bare words: a folder under the lock file's name ("Is a
// directory"), a cache folder that is a link to an unplugged disk ("File
// exists"). Nothing is made where the link leads.
TEST(Startup, WhatKeepsTheCacheFromItsFolderIsNamed) {
  vantrel_ui::testing::TempDir dir;
  // Put before and after each path in the expected messages.
  const std::string q = "\xE2\x80\x9C", e = "\xE2\x80\x9D";
  const CacheFolderCheck check = vantrel_cache::diskcache::FrameCache::prepare_folder;
  const fs::path locked = dir / "locked", linked = dir / "linked", unplugged = dir / "unplugged" / "cache";
  // The folder inside keeps "cache.lock" from being empty, and the check at the end uses it to
  // show that the obstacle was left in place, not cleared away.
  fs::create_directories(locked / "cache.lock" / "inside");
  // A link can be made to a target that does not exist. Neither "unplugged" nor the folder below
  // it is ever created here, so the link leads nowhere.
  fs::create_symlink(unplugged, linked);
  const struct {
    const char* name;
    fs::path folder;
    std::string why;
  } cases[] = {
      {"a folder named as the lock file", locked,
       q + (locked / "cache.lock").string() + e +
           " is a folder, where the program keeps a file of its own: move it elsewhere or remove it"},
      {"a link to an unplugged disk", linked,
       q + linked.string() + e + " is a link to " + q + unplugged.string() + e +
           ", which is not there: connect the disk it is on or make that folder, or remove the link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string notice;
    // First the folder is the default, with none chosen in the settings: nothing is left to fall
    // back to, so there is no disk cache.
    StartupValues v = startup_values(vantrel_settings::Settings{}, c.folder, check, &notice);
    EXPECT_FALSE(v.disk_cache);
    EXPECT_EQ(notice, "The cache folder " + q + c.folder.string() + e + " could not be used (" + c.why +
                          "). This run has no disk cache, so every frame is decoded afresh.");
    // Then the same folder is the user's setting with a usable default beside it: the run falls
    // back, and the reason given is word for word the same.
    vantrel_settings::Settings settings;
    settings.cache_dir = c.folder;
    v = startup_values(settings, dir / "default", check, &notice);
    EXPECT_TRUE(v.disk_cache);
    EXPECT_EQ(v.cache_dir, dir / "default");
    EXPECT_NE(notice.find("set in the settings could not be used (" + c.why + ")"), std::string::npos) << notice;
  }
  EXPECT_TRUE(fs::is_directory(locked / "cache.lock" / "inside"));
  // Looks at the parent, so even a partly made path through the link would be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "unplugged")));
}

// A folder another running copy's cache holds is ordinary use, no fault:
// this run has no disk cache of its own (none is put elsewhere behind the
// user's back), tells nothing at the start, and says why on the Cache page
// and in the log. Only a setting that could not be used for another reason
// is told.
TEST(Startup, ACacheFolderAnotherCopyHoldsGivesNoDiskCacheAndNoNotice) {
  vantrel_ui::testing::TempDir dir;
  std::ofstream(dir / "file") << "x";
  const CacheFolderCheck check = vantrel_cache::diskcache::FrameCache::prepare_folder;
  // Plays the other running copy. It has to stay alive until the end of the test, since it is what
  // holds the folder; a second use from the same process is refused just as well.
  auto other = vantrel_cache::diskcache::FrameCache::open(dir / "held", 1 << 20);
  ASSERT_TRUE(other.ok());
  // Without a working disk cache here the folder would not be held, and the cases below would
  // prove nothing.
  ASSERT_TRUE(other->enabled());
  // One text serves all three cases, because each ends at the same held folder, even where the
  // folder shown is a different one.
  const std::string note = "Another copy of the program is using the folder \xE2\x80\x9C" + (dir / "held").string() +
                           "\xE2\x80\x9D: this copy keeps no frames on disk, so every frame is decoded afresh.";
  struct Case {
    const char* name;
    std::optional<fs::path> chosen;
    fs::path fallback;
    fs::path shown;           // the folder the Cache page names
    const char* notice_part;  // nothing told when empty
  };
  const Case cases[] = {
      {"the default held, none set", std::nullopt, dir / "held", dir / "held", ""},
      {"the setting's folder held", dir / "held", dir / "default", dir / "held", ""},
      {"the setting unusable, the default held", dir / "file" / "cache", dir / "held", dir / "file" / "cache",
       "nor the default folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vantrel_settings::Settings settings;
    settings.cache_dir = c.chosen;
    // Starts with old text, so the cases that expect an empty notice show that it is actively
    // cleared.
    std::string notice = "stale";
    // Made anew for each case, before the call, so every case has to produce the log line itself.
    vantrel_common::log::Capture capture;
    const StartupValues v = startup_values(settings, c.fallback, check, &notice);
    EXPECT_FALSE(v.disk_cache);
    EXPECT_FALSE(engine_options(v).disk_cache);
    // With the disk cache off, this path is only the folder to name, not one in use. In the third
    // case it is the unusable setting, although the folder held is the default.
    EXPECT_EQ(v.cache_dir, c.shown);
    EXPECT_EQ(v.cache_note, note);
    EXPECT_TRUE(capture.contains("frame cache folder in use by another copy of the program; this copy runs without "
                                 "a disk cache folder=" +
                                 (dir / "held").string()));
    if (std::string(c.notice_part).empty()) {
      EXPECT_EQ(notice, "");
    } else {
      EXPECT_NE(notice.find(c.notice_part), std::string::npos) << notice;
    }
  }
  // In the second case this default was free and could have been used. A held folder does not lead
  // to the fallback, while an unusable one does.
  EXPECT_FALSE(fs::exists(dir / "default")) << "a cache of its own was made elsewhere";
}

// The count with the first and last entries pins the extent and the order of each list without
// repeating it whole.
TEST(Startup, CatalogueRows) {
  const auto effects = effect_rows();
  ASSERT_EQ(effects.size(), 10);
  EXPECT_EQ(effects.front().toMap().value("label").toString(), "Gaussian Blur");
  EXPECT_EQ(effects.back().toMap().value("id").toString(), "mirror");
  const auto transitions = transition_rows();
  ASSERT_EQ(transitions.size(), 8);
  EXPECT_EQ(transitions.front().toMap().value("label").toString(), "Cross Fade");
  EXPECT_EQ(transitions.back().toMap().value("id").toString(), "slide");
}

// ---- Posted results ---------------------------------------------------------

class Posted : public ::testing::Test {
 protected:
  void SetUp() override { testing::app(); }
  // GoogleTest builds a new fixture object for every test, so state set here does not carry over
  // to the next.
  UiGlobals globals;
};

TEST_F(Posted, ExportStatus) {
  ExportState& e = *globals.export_state();
  // The rows after the plain half-way one are edge cases. A total of 0 gives 0.0, not a division
  // by zero. 20 of 10 caps the progress at 1.0 but still shows 20. 5000000000 of 10000000000 gives
  // 0.5 from the full counts, while the number shown stops at 2147483647, the largest int.
  struct Case {
    std::uint64_t done, total;
    double progress;
    int shown_done;
  } cases[] = {{5, 10, 0.5, 5}, {0, 0, 0.0, 0}, {20, 10, 1.0, 20}, {5'000'000'000ull, 10'000'000'000ull, 0.5, 2147483647}};
  for (const auto& c : cases) {
    posted::apply_export_status(e, {"Exporting", c.done, c.total, true, false, false});
    EXPECT_DOUBLE_EQ(e.progress(), c.progress) << c.done;
    EXPECT_EQ(e.frames_done(), c.shown_done);
    EXPECT_TRUE(e.running());
  }
  // The fourth value is the running flag and the fifth the finished one, so this update swaps
  // them.
  posted::apply_export_status(e, {"Done", 10, 10, false, true, false});
  EXPECT_TRUE(e.finished());
  EXPECT_EQ(e.status_message(), "Done");
}

TEST_F(Posted, TheSessionEpochWraps) {
  Session& s = *globals.session();
  // The largest int. Adding one to it as a signed value would be undefined behaviour, so the
  // advance has to wrap explicitly to the smallest.
  s.set_session_epoch(2147483647);
  s.advance_session_epoch();
  EXPECT_EQ(s.session_epoch(), -2147483647 - 1);
}

TEST_F(Posted, RecentRowsAndTheStoredPathsBehindThem) {
  Session& s = *globals.session();
  // Only the last extension is cut, so "Trip.final.vantrel" is shown as "Trip.final". The second
  // name holds the byte 0xFF, which valid UTF-8 never contains; text made from it cannot be turned
  // back into the same path, so the paths themselves are kept beside the rows.
  posted::apply_recent_projects(s, {"/f/Trip.final.vantrel", "/f/x\xFF.vantrel"});
  ASSERT_EQ(s.recent_projects()->count(), 2);
  EXPECT_EQ(s.recent_projects()->get(0).value("name").toString(), "Trip.final");
  EXPECT_EQ(posted::shown_recent_list().size(), 2u);
}

TEST_F(Posted, ThumbnailsReachTheCacheAndEveryRowOfTheirMedia) {
  Session& s = *globals.session();
  QVariantMap project = records::empty_project();
  // Rows carry their media id as text, while thumbnails arrive with a number: 7 has to find the
  // row with "7".
  project.insert("media", QVariantList{QVariantMap{{"id", "7"}, {"name", "a"}}, QVariantMap{{"id", "8"}, {"name", "b"}}});
  s.apply_project(project);
  posted::ThumbnailCache cache;
  // The epoch the cache accepts. Below, a picture sent with 3 is refused and those sent with 4 are
  // taken.
  cache.set_epoch(4);
  QImage image(2, 2, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  // Asked for under another project's epoch: neither the cache nor a row.
  EXPECT_FALSE(posted::apply_thumbnail(&s, cache, 7, 3, image));
  EXPECT_EQ(cache.find(7), nullptr);
  auto* rows = qobject_cast<RowModel*>(s.project().value("media").value<QObject*>());
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(rows->get(0).value("thumbnail").value<QImage>().isNull());
  EXPECT_TRUE(posted::apply_thumbnail(&s, cache, 7, 4, image));
  // Fetched again after the update, so the check reads the model the project holds now.
  auto* media = qobject_cast<RowModel*>(s.project().value("media").value<QObject*>());
  ASSERT_NE(media, nullptr);
  EXPECT_EQ(media->get(0).value("thumbnail").value<QImage>(), image);
  // The other row may lack the field or hold a null image; either way it must not have received
  // the picture.
  EXPECT_FALSE(media->get(1).contains("thumbnail") && !media->get(1).value("thumbnail").value<QImage>().isNull());
  // Media not in the project: only the cache.
  posted::apply_thumbnail(&s, cache, 99, 4, image);
  // With no session there are no rows to update, yet the picture is still cached.
  posted::apply_thumbnail(nullptr, cache, 100, 4, image);
  EXPECT_NE(cache.find(99), nullptr);
  EXPECT_NE(cache.find(100), nullptr);
  cache.evict(99);
  EXPECT_EQ(cache.find(99), nullptr);
  // At four bytes a pixel, 2 by 2 takes 16 bytes and only 3 are given. A null image comes back
  // instead of a read past the end.
  EXPECT_TRUE(posted::to_image({1, 2, 3}, 2, 2).isNull());  // short payload
}

TEST_F(Posted, AssistantPanelUpdates) {
  namespace pw = vantrel_ai::worker;
  AssistantState& a = *globals.assistant_state();
  auto apply = [&](pw::PanelUpdate u) { posted::apply_panel_update(a, u); };
  apply({pw::PanelUpdate::Row{"user", "cut the intro"}});
  // The first fragment opens an assistant row and the next two are appended to it, so three
  // updates make one message.
  for (const char* fragment : {"Cutting ", "the ", "intro."}) apply({pw::PanelUpdate::AnswerFragment{fragment}});
  apply({pw::PanelUpdate::Row{"action", "Trimmed clip 3"}});
  // The action row in between closed the earlier answer, so this fragment opens a row of its own.
  // That makes four: user, answer, action, answer.
  apply({pw::PanelUpdate::AnswerFragment{"Done."}});
  const QVariantList rows = a.messages()->to_list();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[1].toMap().value("text").toString(), "Cutting the intro.");
  EXPECT_EQ(rows[3].toMap().value("kind").toString(), "assistant");
  EXPECT_EQ(rows[3].toMap().value("text").toString(), "Done.");

  apply({pw::PanelUpdate::PlanState{{"Trim clip 3"}, true}});
  EXPECT_TRUE(a.plan_pending());
  EXPECT_EQ(a.plan_actions(), QVariantList{"Trim clip 3"});
  // Sends a different text on purpose, to show that an update which is no longer pending leaves
  // the earlier list alone.
  apply({pw::PanelUpdate::PlanState{{"other"}, false}});
  EXPECT_FALSE(a.plan_pending());
  EXPECT_EQ(a.plan_actions(), QVariantList{"Trim clip 3"});  // the texts are dropped
  apply({pw::PanelUpdate::PlanApplied{}});
  EXPECT_TRUE(a.plan_applied());
  // One update does two things: it marks the panel busy and clears the applied mark left by the
  // previous plan.
  apply({pw::PanelUpdate::RequestStarted{}});
  EXPECT_TRUE(a.busy());
  EXPECT_FALSE(a.plan_applied());
  apply({pw::PanelUpdate::RequestEnded{}});
  EXPECT_FALSE(a.busy());
  apply({pw::PanelUpdate::StartState{"/h/.vantrel/config.toml", false}});
  EXPECT_FALSE(a.provider_configured());
  EXPECT_EQ(a.config_path(), "/h/.vantrel/config.toml");
}

// What the worker reports of a request belongs to the project it was made
// in: once the window shows another project, its rows, answer and plan show
// no more, while the worker's own state (busy or not) still does.
TEST_F(Posted, AssistantUpdatesOfAReplacedProjectShowNoMore) {
  namespace pw = vantrel_ai::worker;
  AssistantState& a = *globals.assistant_state();
  // Empties the list so that the row count below covers only what this test sends.
  a.messages()->sync({});
  // From here 8 is the project on show, 7 stands for the one it replaced, and an update without a
  // session belongs to no project.
  globals.session()->set_shown_session(8);
  auto apply = [&](pw::PanelUpdate::Row row, std::optional<std::uint64_t> session) {
    pw::PanelUpdate u{std::move(row)};
    u.session = session;
    posted::apply_panel_update(a, u);
  };
  apply({"user", "for the project shown"}, 8);
  apply({"status", "of no project"}, std::nullopt);
  // Even an error is dropped when it belongs to the replaced project.
  apply({"error", "Stopped, of the project replaced"}, 7);
  pw::PanelUpdate fragment{pw::PanelUpdate::AnswerFragment{"late answer"}};
  fragment.session = 7;
  posted::apply_panel_update(a, fragment);
  pw::PanelUpdate plan{pw::PanelUpdate::PlanState{{"moved clip 1"}, true}};
  plan.session = 7;
  posted::apply_panel_update(a, plan);
  pw::PanelUpdate applied{pw::PanelUpdate::PlanApplied{}};
  applied.session = 7;
  posted::apply_panel_update(a, applied);
  const QVariantList rows = a.messages()->to_list();
  // Two rows also means that the late fragment neither opened a row nor was added to one.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toMap().value("text").toString(), "for the project shown");
  EXPECT_EQ(rows[1].toMap().value("text").toString(), "of no project");
  EXPECT_FALSE(a.plan_pending());
  EXPECT_FALSE(a.plan_applied());

  // Set directly, so that the update below has something to clear. It carries the replaced
  // project's session and must still get through: dropped like the rows, it would leave the panel
  // busy.
  a.set_busy(true);
  pw::PanelUpdate ended{pw::PanelUpdate::RequestEnded{}};
  ended.session = 7;
  posted::apply_panel_update(a, ended);
  EXPECT_FALSE(a.busy()) << "the worker's own state went unshown";
}

}  // namespace
}  // namespace vantrel_ui::startup
