#include "vantrel_ui/autosave/autosave.hpp"

#include "../platform/temp_dir.hpp"
#include "vantrel_ui/platform/folders.hpp"

#include <vantrel_common/log.hpp>
#include <vantrel_models/persist.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel_ui::autosave;
using vantrel_ui::testing::TempDir;
namespace fs = std::filesystem;
namespace vm = vantrel_models;

TEST(AutosaveSlots, NamesByPathAndByRun) {
  const fs::path folder("/data/autosave");
  EXPECT_EQ(slot_path(folder, fs::path("/films/a.vantrel")), slot_path(folder, fs::path("/films/a.vantrel")));
  EXPECT_NE(slot_path(folder, fs::path("/films/a.vantrel")), slot_path(folder, fs::path("/films/A.vantrel")));
  EXPECT_EQ(slot_path(folder, fs::path("/films/a.vantrel")).filename().string().size(), 16u + 8u);
  // FNV-1a of the empty text and of "a" (reference values of the hash).
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
  // Unsaved: the process id and its start time, so no later run reuses it.
  EXPECT_EQ(slot_path(folder, std::nullopt).filename().string(),
            "unsaved-" + vantrel_ui::platform::session_tag() + ".vantrel");
  EXPECT_EQ(sidecar_path(folder / "x.vantrel"), folder / "x.vantrel.meta.json");
}

TEST(AutosaveSlots, SidecarFormat) {
  EXPECT_EQ(slot_meta_text(fs::path("/a/b.vantrel"), "12-34"), R"({"session":"12-34","source":"/a/b.vantrel"})");
  EXPECT_EQ(slot_meta_text(std::nullopt, "1-2"), R"({"session":"1-2","source":null})");
  EXPECT_EQ(slot_meta_text(fs::path("/a/\xFF.vantrel"), "1-2"), R"({"session":"1-2","source":null})");
  EXPECT_EQ(slot_meta_text(fs::path("/a/b.vantrel"), "1-2", 0xff),
            R"({"base":"00000000000000ff","session":"1-2","source":"/a/b.vantrel"})");
  struct Case {
    const char* text;
    std::optional<SlotMeta> want;
  } cases[] = {
      {R"( {"source":"/a"} )", SlotMeta{"/a", std::nullopt}},
      {R"({"source":null})", SlotMeta{}},
      {R"({"other":[1,2],"source":"/a","session":"5-6"})", SlotMeta{"/a", "5-6"}},
      {R"({})", SlotMeta{}},
      {R"(["/a"])", SlotMeta{"/a", std::nullopt}},
      {R"([null])", SlotMeta{}},
      {R"({"source":"/a","source":"/b"})", std::nullopt},
      {R"([])", std::nullopt},
      {R"(["/a","/b"])", std::nullopt},
      {R"({"source":3})", std::nullopt},
      {R"("/a")", std::nullopt},
      {R"({"source":"/a"} x)", std::nullopt},
      {R"({"nested":{"source":1},"source":"/a"})", SlotMeta{"/a", std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_slot_meta(c.text), c.want) << c.text;
}

namespace {

// An autosave folder with helpers to lay slots out the way runs leave them.
struct Folder {
  TempDir dir;
  fs::path autosave = dir / "autosave";
  Folder() { fs::create_directories(autosave); }

  fs::path slot(const std::string& name, const std::optional<std::string>& sidecar, int age_seconds = 0,
                const std::string& content = "") {
    const fs::path p = autosave / name;
    if (content.empty()) {
      vm::Project project = vm::Project::new_("recovered", 30, 1);
      EXPECT_TRUE(vm::persist::save_project(project, p));
    } else {
      std::ofstream(p) << content;
    }
    if (sidecar) std::ofstream(sidecar_path(p)) << *sidecar;
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
    return p;
  }
  static std::string meta(const std::optional<std::string>& source, const std::string& session) {
    std::string s = R"({"session":")" + session + R"(","source":)";
    return s + (source ? "\"" + *source + "\"" : "null") + "}";
  }
  void crashed(const std::string& session) { std::ofstream(session_marker(autosave, session)); }
};

const std::string kGone = "999999-1";  // a process that does not run

}  // namespace

TEST(Recovery, WhatIsOffered) {
  struct Case {
    const char* name;
    std::function<void(Folder&)> lay_out;
    std::optional<std::string> want_slot;
    Leftover why = Leftover::Unknown;
  } cases[] = {
      {"nothing", [](Folder&) {}, std::nullopt},
      {"untitled work after a crash",
       [](Folder& f) {
         f.slot("unsaved-" + kGone + ".vantrel", Folder::meta(std::nullopt, kGone));
         f.crashed(kGone);
       },
       "unsaved-" + kGone + ".vantrel", Leftover::Crash},
      {"untitled work kept at a normal quit",
       [](Folder& f) { f.slot("unsaved-" + kGone + ".vantrel", Folder::meta(std::nullopt, kGone)); },
       "unsaved-" + kGone + ".vantrel", Leftover::UnsavedAtQuit},
      {"saved after the autosave with the same project, then crashed: nothing",
       [](Folder& f) {
         const auto project = f.dir / "p.vantrel";
         const auto slot = f.slot("aaaaaaaaaaaaaaaa.vantrel", Folder::meta(project.string(), kGone), 60);
         fs::copy_file(slot, project);
         f.crashed(kGone);
       },
       std::nullopt},
      // The offer left unanswered, the project opened and saved again: the
      // newer file does not hold the slot's work.
      {"saved after the autosave with other work",
       [](Folder& f) {
         const auto project = f.dir / "p.vantrel";
         ASSERT_TRUE(vm::persist::save_project(vm::Project::new_("edited since", 30, 1), project));
         f.slot("aaaaaaaaaaaaaaaa.vantrel", Folder::meta(project.string(), kGone), 60);
         f.crashed(kGone);
       },
       "aaaaaaaaaaaaaaaa.vantrel", Leftover::Crash},
      // Two copies on one project: the one that saved removed its own slot;
      // the other was killed with its work in the slot beside.
      {"the slot beside of a copy killed after the other saved",
       [](Folder& f) {
         const auto project = f.dir / "p.vantrel";
         ASSERT_TRUE(vm::persist::save_project(vm::Project::new_("saved by the other", 30, 1), project));
         f.slot("aaaaaaaaaaaaaaaa-" + kGone + ".vantrel", Folder::meta(project.string(), kGone), 60);
         f.crashed(kGone);
       },
       "aaaaaaaaaaaaaaaa-" + kGone + ".vantrel", Leftover::Crash},
      {"a saved file that cannot be read",
       [](Folder& f) {
         const auto project = f.dir / "p.vantrel";
         std::ofstream(project) << "{}";
         f.slot("aaaaaaaaaaaaaaaa.vantrel", Folder::meta(project.string(), kGone), 60);
       },
       "aaaaaaaaaaaaaaaa.vantrel", Leftover::UnsavedAtQuit},
      {"autosave newer than the saved file",
       [](Folder& f) {
         const auto project = f.dir / "p.vantrel";
         std::ofstream(project) << "{}";
         fs::last_write_time(project, fs::file_time_type::clock::now() - std::chrono::seconds(120));
         f.slot("aaaaaaaaaaaaaaaa.vantrel", Folder::meta(project.string(), kGone), 60);
         f.crashed(kGone);
       },
       "aaaaaaaaaaaaaaaa.vantrel", Leftover::Crash},
      {"project file deleted",
       [](Folder& f) {
         f.slot("bbbbbbbbbbbbbbbb.vantrel", Folder::meta((f.dir / "gone.vantrel").string(), kGone));
         f.crashed(kGone);
       },
       "bbbbbbbbbbbbbbbb.vantrel", Leftover::Crash},
      {"slot without a sidecar is still offered",
       [](Folder& f) { f.slot("cccccccccccccccc.vantrel", std::nullopt); }, "cccccccccccccccc.vantrel",
       Leftover::Unknown},
      {"sidecar without a slot, a foreign sidecar: nothing",
       [](Folder& f) {
         std::ofstream(f.autosave / "dddddddddddddddd.vantrel.meta.json") << Folder::meta(std::nullopt, kGone);
         f.slot("eeeeeeeeeeeeeeee.vantrel", std::string("{\"source\":1}"));
         f.slot("notes.txt", std::nullopt);
       },
       std::nullopt},
      {"another instance's live work is left alone",
       [](Folder& f) {
         const auto parent = vantrel_ui::platform::session_tag_of(static_cast<long>(::getppid()));
         f.slot("unsaved-" + *parent + ".vantrel", Folder::meta(std::nullopt, *parent));
       },
       std::nullopt},
      {"the newest of three",
       [](Folder& f) {
         f.slot("1111111111111111.vantrel", Folder::meta(std::nullopt, kGone), 30);
         f.slot("2222222222222222.vantrel", Folder::meta(std::nullopt, kGone), 10);
         f.slot("3333333333333333.vantrel", Folder::meta(std::nullopt, kGone), 20);
       },
       "2222222222222222.vantrel", Leftover::UnsavedAtQuit},
  };
  for (const auto& c : cases) {
    Folder f;
    c.lay_out(f);
    const auto got = find_recovery_candidate(f.autosave);
    ASSERT_EQ(got.has_value(), c.want_slot.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->slot.filename().string(), *c.want_slot) << c.name;
      EXPECT_EQ(got->why, c.why) << c.name;
    }
  }
  EXPECT_FALSE(find_recovery_candidate("/nonexistent/autosave"));
}

TEST(Recovery, CorruptSlotIsToldApartFromOneWithMissingMedia) {
  Folder f;
  const auto corrupt = f.slot("unsaved-" + kGone + ".vantrel", Folder::meta(std::nullopt, kGone), 0, "{ not a project");
  EXPECT_TRUE(slot_load_error(corrupt).has_value());
  // Missing media does not stop a project from loading: it is relinked later.
  vm::Project project = vm::Project::new_("p", 30, 1);
  vm::MediaSource gone;
  gone.id = vm::MediaId::next();
  gone.path = f.dir / "deleted.mp4";
  gone.width = 640;
  gone.height = 360;
  gone.frame_rate = {30, 1};
  gone.duration = vm::RationalTime{300, {30, 1}};
  project.insert_media(gone);
  ASSERT_TRUE(vm::persist::save_project(project, f.autosave / "m.vantrel"));
  EXPECT_EQ(slot_load_error(f.autosave / "m.vantrel"), std::nullopt);
}

// The hash of the file the work was made from comes back as written; a
// sidecar without one, or with anything else there, gives none (and no
// failure: the restore then takes the file as it is).
TEST(AutosaveSlots, TheSidecarsBaseIsReadOnlyInItsOwnForm) {
  Folder f;
  const auto slot = slot_path(f.autosave, fs::path("/films/a.vantrel"));
  fs::create_directories(f.autosave);
  ASSERT_TRUE(write_slot_meta(slot, fs::path("/films/a.vantrel"), 0x0123456789abcdefull));
  EXPECT_EQ(read_slot_base(slot), 0x0123456789abcdefull);
  struct Case {
    const char* text;
    std::optional<std::uint64_t> want;
  } cases[] = {
      {R"({"base":"ffffffffffffffff","source":"/a"})", 0xffffffffffffffffull},
      {R"({"session":"1-2","source":"/a"})", std::nullopt},
      {R"({"base":"0123456789ABCDEF"})", std::nullopt},
      {R"({"base":"123"})", std::nullopt},
      {R"({"base":"zzzzzzzzzzzzzzzz"})", std::nullopt},
      {R"({"base":81985529216486895})", std::nullopt},
      {R"(["/a"])", std::nullopt},
      {R"({not json)", std::nullopt},
  };
  for (const auto& c : cases) {
    std::ofstream(sidecar_path(slot), std::ios::trunc) << c.text;
    EXPECT_EQ(read_slot_base(slot), c.want) << c.text;
  }
  fs::remove(sidecar_path(slot));
  EXPECT_EQ(read_slot_base(slot), std::nullopt);
}

TEST(AutosaveSlots, WriteAndRemove) {
  Folder f;
  const auto slot = slot_path(f.autosave / "sub", fs::path("/films/a.vantrel"));
  ASSERT_TRUE(write_slot(vm::Project::new_("p", 30, 1), slot, fs::path("/films/a.vantrel")));
  EXPECT_EQ(read_slot_meta(slot), std::optional<std::optional<fs::path>>(fs::path("/films/a.vantrel")));
  EXPECT_EQ(read_slot_meta(slot_path(f.autosave, std::nullopt)), std::nullopt);
  EXPECT_TRUE(fs::exists(slot));
  std::ifstream in(sidecar_path(slot));
  std::string meta((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(parse_slot_meta(meta), (SlotMeta{"/films/a.vantrel", vantrel_ui::platform::session_tag()}));
  remove_slot(slot);
  EXPECT_FALSE(fs::exists(slot));
  EXPECT_FALSE(fs::exists(sidecar_path(slot)));
  remove_slot(slot);  // already gone: nothing happens
  // A slot of this run is never offered to this run.
  ASSERT_TRUE(write_slot(vm::Project::new_("p", 30, 1), slot_path(f.autosave, std::nullopt), std::nullopt));
  EXPECT_EQ(read_slot_meta(slot_path(f.autosave, std::nullopt)), std::optional<std::optional<fs::path>>(std::optional<fs::path>()));
  EXPECT_FALSE(find_recovery_candidate(f.autosave));
  mark_session_running(f.autosave);
  EXPECT_TRUE(fs::exists(session_marker(f.autosave, vantrel_ui::platform::session_tag())));
  mark_session_ended(f.autosave);
  EXPECT_FALSE(fs::exists(session_marker(f.autosave, vantrel_ui::platform::session_tag())));
}

// A folder put at the session marker's name is no marker of the program's:
// it is never removed, at the run's end nor by a later start's clean-up,
// and what stands there is said in the log once, whether the marker could
// not be written for it or was replaced by it while the program ran.
TEST(SessionMarker, AFolderAtItsNameIsLeftAndNamedOnce) {
  const std::string tag = vantrel_ui::platform::session_tag();
  const struct {
    const char* name;
    bool folder_before_the_start;
    const char* said;
  } cases[] = {
      {"there before the start", true, "session marker not written: "},
      {"put there while the program ran", false, "session marker left in place: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f;
    const fs::path marker = session_marker(f.autosave, tag);
    vantrel_common::log::Capture log;
    if (c.folder_before_the_start) fs::create_directory(marker);
    mark_session_running(f.autosave);
    if (!c.folder_before_the_start) {
      ASSERT_TRUE(fs::is_regular_file(marker));
      fs::remove(marker);
      fs::create_directory(marker);
    }
    mark_session_ended(f.autosave);
    mark_session_ended(f.autosave);
    EXPECT_TRUE(fs::is_directory(marker)) << "the folder was removed";
    std::size_t said = 0;
    for (const auto& line : log.lines()) {
      if (line.find("session marker") == std::string::npos) continue;
      ++said;
      EXPECT_NE(line.find(c.said), std::string::npos) << line;
      EXPECT_NE(line.find("\xE2\x80\x9C" + marker.string() + "\xE2\x80\x9D is a folder"), std::string::npos) << line;
    }
    EXPECT_EQ(said, 1u);
  }
  // A later start's clean-up of markers of runs that are gone leaves a
  // folder of that name too, and removes a marker file beside it.
  Folder f;
  const fs::path gone_folder = session_marker(f.autosave, "999999-7");
  fs::create_directory(gone_folder);
  std::ofstream(session_marker(f.autosave, "999999-8"));
  remove_stale_session_markers(f.autosave);
  EXPECT_TRUE(fs::is_directory(gone_folder));
  EXPECT_FALSE(fs::exists(session_marker(f.autosave, "999999-8")));
}

TEST(AutosaveSlots, DisplayName) {
  EXPECT_EQ(display_name(std::nullopt), "an unsaved project");
  EXPECT_EQ(display_name(std::string("/f/Trip.final.vantrel")), "Trip.final");
  EXPECT_EQ(display_name(std::string("/f/")), "an unsaved project");
}

// A real process writes its slot and is killed: while it runs its work is left
// alone; once it is gone the slot is offered as left by a crash.
TEST(Recovery, AKilledWriterIsACrashARunningOneIsNot) {
  Folder f;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Gone with the test, whatever ends it: a child left behind would hold the
    // test's output open and keep ctest waiting.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) ::_exit(1);
    // This process's own tag (the parent's may already be cached in this copy).
    const auto tag = vantrel_ui::platform::session_tag_of(static_cast<long>(::getpid())).value_or("");
    const fs::path slot = f.autosave / ("unsaved-" + tag + ".vantrel");
    const bool ok = vm::persist::save_project(vm::Project::new_("edited", 30, 1), slot).ok() &&
                    !vantrel_ui::platform::atomic_write(sidecar_path(slot), slot_meta_text(std::nullopt, tag)) &&
                    !vantrel_ui::platform::atomic_write(session_marker(f.autosave, tag), "");
    const char byte = ok ? '1' : '0';
    (void)!::write(ready[1], &byte, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  struct Reaped {
    pid_t pid;
    void now() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
    ~Reaped() { now(); }
  } writer{child};
  char byte = 0;
  pollfd p{ready[0], POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 30'000), 1) << "the writer did not report within 30 s";
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(byte, '1');
  EXPECT_FALSE(find_recovery_candidate(f.autosave)) << "another instance's live work";
  // Killed, the writer is gone at once, while its parent has not yet
  // collected it (a start right after a crash), and after.
  ::kill(child, SIGKILL);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
  for (const char* when : {"uncollected", "collected"}) {
    const auto found = find_recovery_candidate(f.autosave);
    ASSERT_TRUE(found) << when;
    EXPECT_EQ(found->why, Leftover::Crash) << when;
    EXPECT_EQ(found->source, std::nullopt) << when;
    EXPECT_EQ(slot_load_error(found->slot), std::nullopt) << when;
    writer.now();
  }
}
