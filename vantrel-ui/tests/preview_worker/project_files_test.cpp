// Save, open, new session, relink, delete media, autosave and restore.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <variant>

#include "vantrel_common/log.hpp"
#include "vantrel_models/persist.hpp"
#include "vantrel_ui/autosave/slots.hpp"
#include "vantrel_ui/platform/folders.hpp"
#include "vantrel_ui/recent/recent.hpp"
#include "worker_fixture.hpp"

namespace pw = vantrel_ui::preview_worker;
namespace vm = vantrel_models;
namespace ve = vantrel_engine;
namespace fs = std::filesystem;
using C = pw::WorkerCommand;
using pw::testing::WorkerFixture;
using vantrel_common::log::Capture;

namespace {

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

std::vector<fs::path> slots(const fs::path& data) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(data / "autosave", ec)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

struct MediaWorkers {
  vantrel_common::Receiver<vantrel_ui::strips::StripRequest> strips;
  vantrel_common::Receiver<vantrel_ui::thumbnails::ThumbnailRequest> thumbs;
};

MediaWorkers attach(WorkerFixture& f) {
  auto [st, sr] = vantrel_common::make_channel<vantrel_ui::strips::StripRequest>(0);
  auto [tt, tr] = vantrel_common::make_channel<vantrel_ui::thumbnails::ThumbnailRequest>(0);
  f.ctx.strips = std::move(st);
  f.ctx.thumbnails = std::move(tt);
  return {std::move(sr), std::move(tr)};
}

template <class T>
std::vector<T> drain(vantrel_common::Receiver<T>& rx) {
  std::vector<T> out;
  for (;;) {
    auto r = rx.try_recv();
    if (auto* v = std::get_if<T>(&r)) out.push_back(std::move(*v));
    else return out;
  }
}

}  // namespace

TEST(WorkerFiles, SaveWithoutAnyPathFailsOnceAndSaveAsBecomesTheNextTarget) {
  WorkerFixture f;
  Capture cap;
  pw::dispatch(f.w, C::Save{});
  EXPECT_EQ(f.port->snapshot().saves, std::vector<bool>{false});
  EXPECT_TRUE(f.port->snapshot().errors.empty());
  EXPECT_TRUE(cap.contains("save requested with no target path and no current project path"));

  const fs::path target = f.dir / "Trip.vantrel";
  pw::dispatch(f.w, C::Save{target});
  pw::dispatch(f.w, C::Save{});
  auto rec = f.port->snapshot();
  EXPECT_EQ(rec.saves, (std::vector<bool>{false, true, true}));
  ASSERT_FALSE(rec.recent.empty());
  EXPECT_EQ(rec.recent.back().front(), target);
  auto p = f.port->last_projection();
  EXPECT_EQ(p->title, "Trip");
  EXPECT_EQ(p->path, target.string());
  EXPECT_FALSE(p->dirty);
  EXPECT_EQ(vantrel_ui::recent::read_recent(f.ctx.data_dir / "recent.json").front(), target);
}

TEST(WorkerFiles, AFailedSaveShowsTheErrorBeforeTheCompletion) {
  WorkerFixture f;
  pw::dispatch(f.w, C::Save{f.dir / "no-such-dir" / "x" / "p.vantrel"});
  auto rec = f.port->snapshot();
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0].rfind("Couldn't save the project to ", 0), 0u);
  auto err = std::find(rec.order.begin(), rec.order.end(), "error");
  auto save = std::find(rec.order.begin(), rec.order.end(), "save");
  EXPECT_LT(err, save);
  EXPECT_EQ(rec.saves, std::vector<bool>{false});
}

TEST(WorkerFiles, OpenAnnouncesPresentMediaAndStartsAFreshSession) {
  WorkerFixture f;
  auto media = attach(f);
  const auto present = f.media(2, 64, true, "here.mp4");
  f.media(2, 64, true, "gone.mp4");
  // Media its clip can still be drawn from (worker_tiny.mp4: 2 s, 64 x 36).
  fs::copy_file(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4", f.dir / "here.mp4");
  const fs::path file = f.dir / "p.vantrel";
  pw::dispatch(f.w, C::Save{file});
  const auto lane = f.track(vm::TrackKind::Video);
  const auto clip = f.media_clip(lane, present, 0, 30);
  pw::dispatch(f.w, C::Copy{{WorkerFixture::id(clip)}});
  ASSERT_TRUE(f.w.clipboard);
  drain(media.strips);

  const std::uint64_t epoch_before = f.w.media_epoch;
  pw::dispatch(f.w, C::Open{file});
  EXPECT_EQ(f.port->snapshot().epochs, 1);
  EXPECT_TRUE(f.w.clipboard);  // it outlives the project, its clips with their files
  auto thumbs = drain(media.thumbs);
  ASSERT_EQ(thumbs.size(), 1u);
  EXPECT_EQ(thumbs[0].media_id, present);
  // The pictures are asked for under a new epoch, which the UI learns as it
  // empties its caches: a late picture of the old project is told apart.
  EXPECT_NE(thumbs[0].epoch, epoch_before);
  EXPECT_EQ(thumbs[0].epoch, f.w.media_epoch);
  EXPECT_EQ(f.port->snapshot().eviction_epochs.back(), f.w.media_epoch);
  auto strips = drain(media.strips);
  ASSERT_EQ(strips.size(), 2u);  // forget everything, then register what is present
  EXPECT_FALSE(std::get<vantrel_ui::strips::StripRequest::Forget>(strips[0].value).media_id);
  EXPECT_EQ(std::get<vantrel_ui::strips::StripRequest::Register>(strips[1].value).media_id, present);
  EXPECT_EQ(f.port->snapshot().evictions.back(), std::nullopt);

  Capture cap;
  pw::dispatch(f.w, C::Open{f.dir / "missing.vantrel"});
  EXPECT_EQ(f.port->snapshot().errors.back().rfind("Couldn't open ", 0), 0u);
}

// A save that finds the project's file written by someone else since leaves
// it, asks instead of failing, and replaces it only when told to.
TEST(WorkerFiles, ASaveOverAFileThatChangedOnDiskAsksFirst) {
  WorkerFixture f;
  const fs::path file = f.dir / "Trip v1.2.vantrel";
  pw::dispatch(f.w, C::Save{file});
  f.track(vm::TrackKind::Video);
  const std::string theirs = "{\"written\": \"by another copy\"}";
  std::ofstream(file, std::ios::binary) << theirs;

  pw::dispatch(f.w, C::Save{});
  auto rec = f.port->snapshot();
  EXPECT_EQ(rec.replace_questions, 1);
  EXPECT_EQ(rec.saves, std::vector<bool>{true}) << "the held save must not end before the answer";
  EXPECT_TRUE(rec.errors.empty());
  EXPECT_TRUE(f.w.engine.has_unsaved_changes());
  EXPECT_EQ(vantrel_ui::recent::read_recent(f.ctx.data_dir / "recent.json").size(), 1u);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), theirs);

  pw::dispatch(f.w, C::Save{std::nullopt, true});
  rec = f.port->snapshot();
  EXPECT_EQ(rec.saves, (std::vector<bool>{true, true}));
  EXPECT_FALSE(f.w.engine.has_unsaved_changes());
  auto saved = vm::persist::load_project(file);
  ASSERT_TRUE(saved) << saved.error().to_string();
  EXPECT_EQ(saved->timeline.tracks.size(), 1u);
  // Its own file now: the next save asks nothing.
  pw::dispatch(f.w, C::Save{});
  EXPECT_EQ(f.port->snapshot().replace_questions, 1);
}

// The project's path made a link to another project (by a sync tool, a
// script): the question before the save names that file, which Replace would
// overwrite, and the file is left as it was. A file changed in place is the
// project's own, and the question names no other. Replace writes only into
// the file the question named.
TEST(WorkerFiles, TheChangedOnDiskQuestionNamesTheFileThePathNowLeadsTo) {
  auto text_of = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Case {
    const char* name;
    bool linked;
  } cases[] = {{"written over in place", false}, {"made a link to another project", true}};
  for (const auto& c : cases) {
    WorkerFixture f;
    const fs::path file = f.dir / "P.vantrel";
    const fs::path other = f.dir / "Q.vantrel";
    pw::dispatch(f.w, C::Save{file});
    f.track(vm::TrackKind::Video);
    const std::string theirs = "{\"written\": \"by another program\"}";
    std::ofstream(c.linked ? other : file, std::ios::binary) << theirs;
    if (c.linked) {
      fs::remove(file);
      fs::create_symlink(other, file);
    }
    pw::dispatch(f.w, C::Save{});
    const auto rec = f.port->snapshot();
    ASSERT_EQ(rec.replace_questions, 1) << c.name;
    const fs::path asked = c.linked ? other : fs::path();
    EXPECT_EQ(rec.replace_elsewhere, std::vector<fs::path>{asked}) << c.name;
    EXPECT_EQ(text_of(c.linked ? other : file), theirs) << c.name;

    // Replace is answered after the path was pointed at yet another file: that
    // one is not replaced, and the question is asked again, naming it.
    // Replace for it replaces it.
    const fs::path third = f.dir / "R.vantrel";
    std::ofstream(third, std::ios::binary) << theirs;
    fs::remove(file);
    fs::create_symlink(third, file);
    pw::dispatch(f.w, C::Save{std::nullopt, true, asked});
    EXPECT_EQ(text_of(third), theirs) << c.name << ": a file nobody was asked about was replaced";
    EXPECT_EQ(f.port->snapshot().replace_elsewhere, (std::vector<fs::path>{asked, third})) << c.name;
    pw::dispatch(f.w, C::Save{std::nullopt, true, third});
    EXPECT_NE(text_of(third), theirs) << c.name;
    EXPECT_EQ(f.port->snapshot().replace_questions, 2) << c.name;
  }
}

// A project file that is not there is not found, not invalid; the recent list
// loses it, as a project that cannot be opened. Gone is gone however it went:
// the file deleted, the file a link there named deleted, its folder removed.
TEST(WorkerFiles, OpeningAGoneProjectSaysItWasNotFoundAndForgetsIt) {
  struct Case {
    const char* what;
    const char* saved_as;  // below the fixture's folder
    const char* opened;
    std::function<void(const fs::path& folder)> take_away;
  } cases[] = {
      {"deleted", "reopen.vantrel", "reopen.vantrel", [](const fs::path& d) { fs::remove(d / "reopen.vantrel"); }},
      {"the file its link names deleted", "reopen.vantrel", "link.vantrel",
       [](const fs::path& d) { fs::remove(d / "reopen.vantrel"); }},
      {"its folder removed", "sub/reopen.vantrel", "sub/reopen.vantrel",
       [](const fs::path& d) { fs::remove_all(d / "sub"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkerFixture f;
    const fs::path kept = f.dir / "kept.vantrel";
    const fs::path gone = f.dir / c.opened;
    fs::create_directories(gone.parent_path());
    pw::dispatch(f.w, C::Save{kept});
    pw::dispatch(f.w, C::Save{f.dir / c.saved_as});
    if (!fs::exists(gone)) {
      fs::create_symlink(c.saved_as, gone);
      pw::dispatch(f.w, C::Open{gone});
    }
    c.take_away(f.dir);

    Capture cap;
    pw::dispatch(f.w, C::Open{gone});
    auto rec = f.port->snapshot();
    ASSERT_FALSE(rec.errors.empty());
    EXPECT_EQ(rec.errors.back(), "Couldn't open " + gone.string() + ": file not found");
    ASSERT_FALSE(rec.recent.empty());
    EXPECT_EQ(rec.recent.back(), std::vector<fs::path>{kept});
    std::ifstream list(f.ctx.data_dir / "recent.json");
    const std::string text{std::istreambuf_iterator<char>(list), {}};
    EXPECT_EQ(text.find(gone.filename().string()), std::string::npos) << text;
  }

  WorkerFixture f;
  const fs::path kept = f.dir / "kept.vantrel";
  pw::dispatch(f.w, C::Save{kept});

  // A file that is there but not a project keeps its row and its reason.
  std::ofstream(kept) << "not a project";
  pw::dispatch(f.w, C::Open{kept});
  EXPECT_EQ(f.port->snapshot().errors.back().rfind("Couldn't open " + kept.string() + ": invalid project file: ", 0), 0u)
      << f.port->snapshot().errors.back();
  EXPECT_EQ(vantrel_ui::recent::read_recent(f.ctx.data_dir / "recent.json"), std::vector<fs::path>{kept});
}

// A file that does not open says what is wrong in the names the window
// gives: a track as its header shows it, a clip by its number.
TEST(WorkerFiles, AProjectFileThatDoesNotOpenNamesItsTrackAsItsHeaderDoes) {
  WorkerFixture f;
  pw::dispatch(f.w, C::DropGenerator{vm::Generator::Text{"one", {}}, "", 0, 30, 0});
  const vm::TrackId lane = f.project().timeline.order.front();
  pw::dispatch(f.w, C::DropGenerator{vm::Generator::Text{"two", {}}, WorkerFixture::id(lane), 30, 30, 0});
  vm::Project broken = f.project();
  vm::Track& track = broken.timeline.tracks.at(lane);
  ASSERT_EQ(track.name, "T1");
  const std::vector<const vm::Clip*> clips = track.sorted_clips();
  ASSERT_EQ(clips.size(), 2u);
  const vm::ClipId first = clips[0]->id, second = clips[1]->id;
  // Edited by hand: the second clip starts inside the first.
  track.clip(second)->timeline.start.value = 15;
  const fs::path file = f.dir / "overlap.vantrel";
  std::ofstream(file) << vm::persist::project_to_text(broken);

  pw::dispatch(f.w, C::Open{file});
  ASSERT_FALSE(f.port->snapshot().errors.empty());
  EXPECT_EQ(f.port->snapshot().errors.back(),
            fmt::format("Couldn't open {}: invalid project file: clips {} and {} overlap on track T1", file.string(),
                        first.value, second.value));
}

// A replacement asked for while the project had no unsaved changes waits
// when an edit came in before it; one the user asked for over the changes
// goes ahead.
TEST(WorkerFiles, AReplacementAskedForOverASavedProjectWaitsForChangesMadeSince) {
  struct Case {
    const char* name;
    bool edited_since;
    bool if_saved;
    bool replaced;
  } cases[] = {
      {"nothing changed", false, true, true},
      {"an edit came in", true, true, false},
      {"the changes were discarded", true, false, true},
  };
  for (const bool open : {true, false}) {
    for (const auto& c : cases) {
      const std::string what = std::string(open ? "open, " : "new, ") + c.name;
      WorkerFixture f;
      const fs::path file = f.dir / "other.vantrel";
      pw::dispatch(f.w, C::Save{file});
      pw::dispatch(f.w, C::Save{f.dir / "p.vantrel"});
      if (c.edited_since) f.track(vm::TrackKind::Text);
      const std::uint64_t session = f.w.session;
      if (open) {
        pw::dispatch(f.w, C::Open{file, c.if_saved});
      } else {
        pw::dispatch(f.w, C::NewSession{c.if_saved});
      }
      const auto rec = f.port->snapshot();
      EXPECT_EQ(f.w.session != session, c.replaced) << what;
      EXPECT_EQ(rec.epochs, c.replaced ? 1 : 0) << what;
      EXPECT_EQ(rec.unsaved_questions, c.replaced ? 0 : 1) << what;
      EXPECT_EQ(f.w.engine.has_unsaved_changes(), !c.replaced) << what;
      // Nothing says a project is opening when none is.
      EXPECT_EQ(rec.openings.empty(), !c.replaced) << what;
    }
  }
}

TEST(WorkerFiles, NewSessionKeepsTheClipboardAndForgetsTheMediaCaches) {
  WorkerFixture f;
  auto media = attach(f);
  const auto lane = f.track(vm::TrackKind::Sticker);
  const auto clip = f.solid(lane, 0, 30);
  pw::dispatch(f.w, C::Copy{{WorkerFixture::id(clip)}});
  pw::dispatch(f.w, C::NewSession{});
  EXPECT_EQ(f.port->snapshot().epochs, 1);
  EXPECT_EQ(f.port->snapshot().evictions, (std::vector<std::optional<vm::MediaId>>{std::nullopt}));
  EXPECT_EQ(drain(media.strips).size(), 1u);
  // The new project has no track of the copy's kind: the paste makes one.
  pw::dispatch(f.w, C::Paste{0});
  const vm::Timeline& tl = f.engine.project().timeline;
  ASSERT_EQ(tl.order.size(), 1u);
  EXPECT_EQ(tl.track(tl.order[0])->kind, vm::TrackKind::Sticker);
  EXPECT_EQ(tl.track(tl.order[0])->sorted_clips().size(), 1u);
}

// The clipboard outlives a change of project: a paste into a new one
// brings the file a copied clip reads into that project's pool, in the
// paste's undo step, and says which clips' files could not come.
TEST(WorkerFiles, APasteIntoAnotherProjectBringsItsMediaOrSaysWhichCouldNotCome) {
  WorkerFixture f;
  auto media = attach(f);
  const auto here = f.media(2, 64, true, "here.mp4");
  const auto gone = f.media(2, 64, true, "gone.mp4");
  fs::copy_file(fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4", f.dir / "here.mp4");
  const auto lane = f.track(vm::TrackKind::Video);
  const auto a = f.media_clip(lane, here, 0, 30, 6);
  const auto b = f.media_clip(lane, gone, 30, 30);
  pw::dispatch(f.w, C::Copy{{WorkerFixture::id(a), WorkerFixture::id(b)}});
  pw::dispatch(f.w, C::NewSession{});
  ASSERT_TRUE(f.engine.project().media_iter().empty());
  pw::dispatch(f.w, WorkerFixture::by_user(C::Paste{0}));
  const vm::Project& p = f.engine.project();
  ASSERT_EQ(p.media_iter().size(), 1u);
  const auto& [id, source] = *p.media_iter().begin();
  EXPECT_EQ(source.path, f.dir / "here.mp4");
  std::vector<const vm::Clip*> pasted;
  for (vm::TrackId t : p.timeline.order) {
    for (const vm::Clip* c : p.timeline.track(t)->sorted_clips()) pasted.push_back(c);
  }
  ASSERT_EQ(pasted.size(), 1u);
  ASSERT_NE(pasted[0]->content.media(), nullptr);
  EXPECT_EQ(pasted[0]->content.media()->media, id);
  EXPECT_EQ(pasted[0]->content.media()->source, (vm::TimeRange{{6, {30, 1}}, {30, {30, 1}}}));
  const auto notices = f.port->snapshot().passing_notices;
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("gone.mp4"), std::string::npos) << notices[0];
  EXPECT_EQ(notices[0].find("here.mp4"), std::string::npos) << notices[0];
  // One undo takes the paste away with the media it brought.
  ASSERT_TRUE(f.engine.undo());
  EXPECT_TRUE(f.engine.project().media_iter().empty());

  // Only clips whose files cannot come: nothing is pasted, and that is said.
  WorkerFixture g;
  const auto lost = g.media(2, 64, true, "lost.mp4");
  const auto c = g.media_clip(g.track(vm::TrackKind::Video), lost, 0, 30);
  pw::dispatch(g.w, C::Copy{{WorkerFixture::id(c)}});
  pw::dispatch(g.w, C::NewSession{});
  pw::dispatch(g.w, WorkerFixture::by_user(C::Paste{0}));
  EXPECT_TRUE(g.engine.project().timeline.order.empty());
  const auto refused = g.port->snapshot().passing_notices;
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].rfind("Couldn't paste: the media of the copied clips could not come into this project: lost.mp4", 0), 0u)
      << refused[0];
}

// The UI learns from the first snapshot of an opened or new project that the
// one before is gone (what was typed for it goes with it); the snapshot of a
// save and a failed open say nothing of the kind. Snapshots posted at once
// and owed until the next post behave alike.
TEST(WorkerFiles, TheFirstSnapshotOfAReplacingProjectSaysSo) {
  for (const bool coalesce : {false, true}) {
    SCOPED_TRACE(coalesce ? "owed snapshots" : "snapshots posted at once");
    WorkerFixture f;
    f.w.coalesce_projections = coalesce;
    const fs::path file = f.dir / "p.vantrel";
    // Whether each snapshot posted by `command` says a new project begins.
    auto marks = [&](C command) {
      const std::size_t from = f.published();
      pw::dispatch(f.w, std::move(command));
      pw::flush_projection(f.w);
      const auto all = f.port->snapshot().projections;
      std::vector<bool> out;
      for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i]->new_session);
      return out;
    };
    EXPECT_EQ(marks(C::Save{file}), std::vector<bool>{false});
    Capture cap;
    EXPECT_EQ(marks(C::Open{f.dir / "missing.vantrel"}), std::vector<bool>{});
    const std::vector<bool> opened = marks(C::Open{file});
    ASSERT_FALSE(opened.empty());
    EXPECT_TRUE(opened.front());
    EXPECT_EQ(std::count(opened.begin(), opened.end(), true), 1);
    const std::vector<bool> fresh = marks(C::NewSession{});
    ASSERT_FALSE(fresh.empty());
    EXPECT_TRUE(fresh.front());
    EXPECT_EQ(marks(C::Save{file}), std::vector<bool>{false});
  }
}

// A media file written over under the project (found when the files are
// looked at again): the tile's picture and the filmstrips made of the old
// file go, and are asked for again of the file there now; a file that went
// away is asked for nothing.
TEST(WorkerFiles, AMediaFileWrittenOverHasItsPicturesMadeAgain) {
  WorkerFixture f;
  auto workers = attach(f);
  const fs::path file = f.dir / "clip.mp4";
  const fs::path media_dir(VANTREL_TEST_MEDIA_DIR);
  fs::copy_file(media_dir / "worker_tiny.mp4", file);
  pw::dispatch(f.w, C::Import{file});
  const vm::MediaId m = f.project().media.begin()->first;
  pw::dispatch(f.w, C::CheckMedia{});
  drain(workers.strips);
  drain(workers.thumbs);
  const std::size_t evicted = f.port->snapshot().evictions.size();

  {
    std::ifstream in(media_dir / "worker_short.mp4", std::ios::binary);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
  }
  pw::dispatch(f.w, C::CheckMedia{});
  auto strips = drain(workers.strips);
  ASSERT_EQ(strips.size(), 2u);
  EXPECT_EQ(std::get<vantrel_ui::strips::StripRequest::Forget>(strips[0].value).media_id, m);
  EXPECT_EQ(std::get<vantrel_ui::strips::StripRequest::Register>(strips[1].value).media_id, m);
  const auto thumbs = drain(workers.thumbs);
  ASSERT_EQ(thumbs.size(), 1u);
  EXPECT_EQ(thumbs[0].media_id, m);
  ASSERT_EQ(f.port->snapshot().evictions.size(), evicted + 1);
  EXPECT_EQ(f.port->snapshot().evictions.back(), m);

  fs::remove(file);
  pw::dispatch(f.w, C::CheckMedia{});
  EXPECT_EQ(drain(workers.strips).size(), 1u);  // forgotten, not registered
  EXPECT_TRUE(drain(workers.thumbs).empty());
}

// No filmstrip, waveform or tile is drawn from a file the project no longer
// draws from (its clips read past its end); once the file is whole again
// they are drawn from it. A file that lost only its sound still gives its
// picture.
TEST(WorkerFiles, NoPictureIsMadeOfAFileTheProjectNoLongerDrawsFrom) {
  WorkerFixture f;
  auto workers = attach(f);
  const fs::path file = f.dir / "clip.mp4";
  const fs::path media_dir(VANTREL_TEST_MEDIA_DIR);
  fs::copy_file(media_dir / "worker_tiny.mp4", file);
  pw::dispatch(f.w, C::Import{file});
  const vm::MediaId m = f.project().media.begin()->first;
  f.media_clip(f.track(vm::TrackKind::Video, "V1"), m, 0, 60);
  pw::dispatch(f.w, C::CheckMedia{});
  drain(workers.strips);
  drain(workers.thumbs);
  struct Step {
    const char* name;
    const char* with;
    bool drawn;
  };
  const Step steps[] = {
      {"rendered again 1 s long", "worker_short.mp4", false},
      {"whole again", "worker_tiny.mp4", true},
      {"rendered again without sound", "worker_silent.mp4", true},
  };
  for (const auto& s : steps) {
    {
      std::ifstream in(media_dir / s.with, std::ios::binary);
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << in.rdbuf();
    }
    pw::dispatch(f.w, C::CheckMedia{});
    const auto strips = drain(workers.strips);
    ASSERT_FALSE(strips.empty()) << s.name;
    EXPECT_TRUE(std::holds_alternative<vantrel_ui::strips::StripRequest::Forget>(strips[0].value)) << s.name;
    const bool registered = std::any_of(strips.begin(), strips.end(), [](const auto& r) {
      return std::holds_alternative<vantrel_ui::strips::StripRequest::Register>(r.value);
    });
    EXPECT_EQ(registered, s.drawn) << s.name;
    EXPECT_EQ(drain(workers.thumbs).size(), s.drawn ? 1u : 0u) << s.name;
  }
}

// Locate… answered after the media left the project (an undo of its import
// behind the dialog) says so, naming nothing by an internal id.
TEST(WorkerFiles, ARelinkOfAMediaNoLongerInTheProjectSaysSo) {
  WorkerFixture f;
  const auto m = f.media(2, 64, true, "old.mp4");
  pw::dispatch(f.w, C::DeleteMedia{WorkerFixture::id(m), false});
  ASSERT_FALSE(f.project().media_source(m));
  const fs::path found = f.dir / "found.mp4";
  touch(found);
  pw::dispatch(f.w, C::Relink{WorkerFixture::id(m), found});
  ASSERT_FALSE(f.port->snapshot().errors.empty());
  EXPECT_EQ(f.port->snapshot().errors.back(),
            "Couldn't relink to " + found.string() + ": the media is no longer in the project");
  EXPECT_FALSE(f.project().media_source(m));
}

TEST(WorkerFiles, RelinkDropsWhatWasCachedForTheOldFile) {
  WorkerFixture f;
  auto media = attach(f);
  const auto m = f.media(2, 64, true, "old.mp4");
  Capture cap;
  pw::dispatch(f.w, C::Relink{"-3", f.dir / "x"});
  pw::dispatch(f.w, C::Relink{"", f.dir / "x"});
  EXPECT_TRUE(cap.contains("relink ignored: unparsable media id"));

  // relink by folder: only an item whose file name is in the folder itself
  const fs::path folder = f.dir / "moved";
  fs::create_directories(folder / "sub");
  pw::dispatch(f.w, C::RelinkFolder{folder});
  EXPECT_EQ(f.port->snapshot().errors.back().rfind("No missing media files were found in ", 0), 0u);
  touch(folder / "sub" / "old.mp4");
  pw::dispatch(f.w, C::RelinkFolder{folder});
  EXPECT_EQ(f.port->snapshot().errors.size(), 2u);
  EXPECT_TRUE(drain(media.strips).empty());
  // a file of the right name in the folder that cannot be probed is refused by
  // the engine: logged, nothing cached is dropped
  touch(folder / "old.mp4");
  pw::dispatch(f.w, C::RelinkFolder{folder});
  EXPECT_TRUE(cap.contains("folder relink skipped a different file: it cannot be read"));
  EXPECT_TRUE(drain(media.strips).empty());
  EXPECT_EQ(f.project().media_source(m)->path, f.dir / "old.mp4");
}

TEST(WorkerFiles, DeletingMediaWithItsClipsIsOneStep) {
  WorkerFixture f;
  f.w.flags.magnet = false;
  const auto keep = f.track(vm::TrackKind::Video);
  const auto only = f.track(vm::TrackKind::Video);
  const auto m = f.media(10);
  f.solid(keep, 0, 30);
  f.media_clip(keep, m, 100, 30);
  f.media_clip(only, m, 0, 30);
  pw::dispatch(f.w, WorkerFixture::by_user(C::DeleteMedia{WorkerFixture::id(m), false}));
  EXPECT_EQ(f.port->snapshot().passing_notices, std::vector<std::string>{"Couldn't remove the media: clips still use it"});
  pw::dispatch(f.w, C::DeleteMedia{WorkerFixture::id(m), true});
  EXPECT_EQ(f.project().media_source(m), nullptr);
  EXPECT_EQ(f.project().timeline.order.size(), 1u);  // the emptied lane went too
  EXPECT_EQ(f.port->snapshot().evictions.back(), std::optional<vm::MediaId>(m));
  ASSERT_TRUE(f.engine.undo());
  EXPECT_NE(f.project().media_source(m), nullptr);
  EXPECT_EQ(f.project().timeline.order.size(), 2u);
}

// Under the magnet, the holes the media's clips leave on the main lane close
// up, as they do when those clips are deleted; lanes above keep theirs. One
// undo brings back the project exactly, and asks again for the media's
// thumbnail, which the removal dropped.
TEST(WorkerFiles, DeletingMediaUsedOnTheMainLaneClosesItsHolesUnderTheMagnet) {
  for (bool magnet : {true, false}) {
    SCOPED_TRACE(magnet ? "magnet on" : "magnet off");
    WorkerFixture f;
    f.w.flags.magnet = magnet;
    const auto main = f.track(vm::TrackKind::Video);
    const auto upper = f.track(vm::TrackKind::Video);
    const auto m = f.media(10);
    f.media_clip(main, m, 0, 30);
    const auto a = f.solid(main, 30, 30);
    f.media_clip(main, m, 60, 30, 30);
    const auto b = f.solid(main, 90, 30);
    f.media_clip(upper, m, 0, 30);
    const auto c = f.solid(upper, 40, 30);
    auto media = attach(f);
    const vm::Project before = f.project();
    pw::dispatch(f.w, C::DeleteMedia{WorkerFixture::id(m), true});
    ASSERT_EQ(f.project().media_source(m), nullptr);
    EXPECT_EQ(f.start(a), magnet ? 0 : 30);
    EXPECT_EQ(f.start(b), magnet ? 30 : 90);
    EXPECT_EQ(f.start(c), 40);
    (void)drain(media.thumbs);
    pw::dispatch(f.w, C::Undo{});
    EXPECT_TRUE(f.project() == before);
    const auto asked = drain(media.thumbs);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].media_id, m);
  }
}

TEST(WorkerAutosave, WritesOnlyChangesAndRemovesTheSlotOnceSaved) {
  WorkerFixture f;
  const auto lane = f.track(vm::TrackKind::Video);
  const fs::path unsaved = vantrel_ui::autosave::slot_path(f.ctx.data_dir / "autosave", std::nullopt);
  pw::dispatch(f.w, C::Autosave{});
  ASSERT_TRUE(fs::exists(unsaved));
  auto meta = vantrel_ui::autosave::read_slot_meta(unsaved);
  ASSERT_TRUE(meta);
  EXPECT_FALSE(*meta);  // no project path: "source" is null
  const auto stamp = vantrel_ui::autosave::slot_stamp(unsaved);
  ASSERT_TRUE(stamp);
  pw::dispatch(f.w, C::Autosave{});
  // Nothing changed since: nothing written.
  EXPECT_TRUE(vantrel_ui::autosave::still_as_stamped(unsaved, *stamp));

  f.solid(lane, 0, 30);
  pw::dispatch(f.w, C::Autosave{});
  EXPECT_TRUE(fs::exists(unsaved));
  // The save itself removes the slot: a crash before the next autosave leaves
  // no copy older than the file behind.
  pw::dispatch(f.w, C::Save{f.dir / "p.vantrel"});
  EXPECT_TRUE(slots(f.ctx.data_dir).empty());
  EXPECT_FALSE(f.w.autosave.slot);
  f.solid(lane, 30, 30);
  pw::dispatch(f.w, C::Autosave{});
  const fs::path named = vantrel_ui::autosave::slot_path(f.ctx.data_dir / "autosave", f.dir / "p.vantrel");
  EXPECT_TRUE(fs::exists(named));
  pw::dispatch(f.w, C::Save{std::nullopt});
  EXPECT_TRUE(slots(f.ctx.data_dir).empty());
  pw::dispatch(f.w, C::Autosave{});
  EXPECT_TRUE(slots(f.ctx.data_dir).empty());
  EXPECT_FALSE(f.w.autosave.slot);
}

// Unsaved work autosaved before a new or opened project replaces it (the
// autosave the window sends before the command): once the user's Discard
// has let the project go, its slot goes with it, so that a crash before the
// next autosave offers nothing back. A project that stays (an open that
// failed, a replacement held for changes made since) keeps its slot.
TEST(WorkerAutosave, DiscardedWorkLeavesNoSlotBehind) {
  struct Case {
    const char* name;
    std::function<C(const fs::path& other)> command;
    bool slot_stays;
  };
  const std::vector<Case> cases = {
      {"new project, discarded", [](const fs::path&) { return C{C::NewSession{false}}; }, false},
      {"open, discarded", [](const fs::path& other) { return C{C::Open{other, false}}; }, false},
      {"open of a file that is gone", [](const fs::path& other) { return C{C::Open{other.parent_path() / "gone.vantrel", false}}; },
       true},
      {"new project held for the changes", [](const fs::path&) { return C{C::NewSession{true}}; }, true},
  };
  for (const bool named : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (named ? ", a saved project" : ", an untitled project"));
      WorkerFixture f;
      const auto lane = f.track(vm::TrackKind::Video);
      const fs::path other = f.dir / "other.vantrel";
      ASSERT_TRUE(vantrel_models::persist::save_project(vm::Project::new_("other", 30, 1), other));
      if (named) pw::dispatch(f.w, C::Save{f.dir / "p.vantrel"});
      f.solid(lane, 0, 30);
      pw::dispatch(f.w, C::Autosave{});
      ASSERT_EQ(slots(f.ctx.data_dir).size(), 2u) << "no slot of the unsaved work";
      pw::dispatch(f.w, c.command(other));
      EXPECT_EQ(!slots(f.ctx.data_dir).empty(), c.slot_stays);
      EXPECT_EQ(f.w.autosave.slot.has_value(), c.slot_stays);
    }
  }
}

// Work kept at a close stays for the next start when a new or opened project
// replaces the closed one: its slot is set aside whole, with its sidecar, and
// neither the next project's autosaves (which take the same name when both
// are untitled, or when the same file is opened again) nor its replacement
// touch it. Work let go at the close goes as before.
TEST(WorkerAutosave, WorkKeptAtACloseOutlivesTheNextProject) {
  struct Case {
    const char* name;
    bool named;
    bool let_go;
    std::function<C(const fs::path& file, const fs::path& other)> command;
  };
  const std::vector<Case> cases = {
      {"untitled, then a new project", false, false, [](const fs::path&, const fs::path&) { return C{C::NewSession{false}}; }},
      {"untitled, then another file", false, false, [](const fs::path&, const fs::path& other) { return C{C::Open{other, false}}; }},
      {"saved, then the same file again", true, false, [](const fs::path& file, const fs::path&) { return C{C::Open{file, false}}; }},
      {"saved, then a new project", true, false, [](const fs::path&, const fs::path&) { return C{C::NewSession{false}}; }},
      {"let go at the close, then a new project", false, true, [](const fs::path&, const fs::path&) { return C{C::NewSession{false}}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    const auto lane = f.track(vm::TrackKind::Video);
    const fs::path file = f.dir / "p.vantrel";
    const fs::path other = f.dir / "other.vantrel";
    ASSERT_TRUE(vantrel_models::persist::save_project(vm::Project::new_("other", 30, 1), other));
    if (c.named) pw::dispatch(f.w, C::Save{file});
    f.solid(lane, 0, 30);
    pw::dispatch(f.w, C::Autosave{});
    ASSERT_EQ(slots(f.ctx.data_dir).size(), 2u) << "no slot of the unsaved work";
    const fs::path written = *f.w.autosave.slot;
    const auto contents = [](const fs::path& p) {
      std::ifstream in(p, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string kept = contents(written);
    if (c.let_go) pw::dispatch(f.w, C::Autosave{nullptr, true});
    pw::dispatch(f.w, C::Autosave{nullptr, false, true});
    pw::dispatch(f.w, c.command(file, other));
    pw::dispatch(f.w, C::Autosave{});
    const auto left = slots(f.ctx.data_dir);
    if (c.let_go) {
      EXPECT_TRUE(left.empty()) << "the work let go at the close was kept";
      continue;
    }
    // The next project has no unsaved changes, so no slot of its own; what
    // is left is the closed project's work, under another name.
    ASSERT_EQ(left.size(), 2u) << "the closed project's kept work did not outlive the next project";
    const auto name = std::find_if(left.begin(), left.end(), [](const fs::path& p) { return p.extension() == ".vantrel"; });
    ASSERT_NE(name, left.end());
    const fs::path slot = f.ctx.data_dir / "autosave" / *name;
    EXPECT_NE(slot, written);
    EXPECT_EQ(contents(slot), kept);
    EXPECT_TRUE(fs::exists(vantrel_ui::autosave::sidecar_path(slot)));
  }
}

// Work the user let go at a close leaves no slot: the one this run wrote of
// it goes, no autosave writes that work again, and the autosave says it has
// nothing unkept; a change made after it is new work, kept as any other.
TEST(WorkerAutosave, WorkLetGoLeavesNoSlotAndIsNotWrittenAgain) {
  WorkerFixture f;
  const auto lane = f.track(vm::TrackKind::Video);
  f.solid(lane, 0, 30);
  pw::dispatch(f.w, C::Autosave{});
  ASSERT_FALSE(slots(f.ctx.data_dir).empty());
  std::optional<vantrel_ui::autosave::Outcome> told;
  pw::dispatch(f.w, C::Autosave{[&](const vantrel_ui::autosave::Outcome& o) { told = o; }, true});
  EXPECT_TRUE(slots(f.ctx.data_dir).empty());
  ASSERT_TRUE(told);
  EXPECT_TRUE(told->kept);
  pw::dispatch(f.w, C::Autosave{});
  EXPECT_TRUE(slots(f.ctx.data_dir).empty()) << "the discarded work was written again";
  f.solid(lane, 30, 30);
  pw::dispatch(f.w, C::Autosave{});
  EXPECT_FALSE(slots(f.ctx.data_dir).empty()) << "work after the discard was not kept";
}

// A restore replaces the work this run left: that work was saved or
// discarded when the restore was asked for, so its slot goes; the restored
// slot stays, this run's now.
TEST(WorkerAutosave, ARestoreOverLeftWorkRemovesItsSlot) {
  WorkerFixture f;
  const auto lane = f.track(vm::TrackKind::Video);
  f.solid(lane, 0, 30);
  pw::dispatch(f.w, C::Autosave{});
  ASSERT_TRUE(f.w.autosave.slot);
  const fs::path left = *f.w.autosave.slot;
  const fs::path original = f.dir / "crashed.vantrel";
  const fs::path restored = vantrel_ui::autosave::slot_path(f.ctx.data_dir / "autosave", original);
  ASSERT_TRUE(vm::persist::save_project(vm::Project::new_("crashed", 30, 1), restored));
  std::ofstream(vantrel_ui::autosave::sidecar_path(restored)) << R"({"session":"999999-1","source":null})";
  pw::dispatch(f.w, C::RestoreAutosave{restored, original});
  EXPECT_FALSE(fs::exists(left)) << "the left work's slot stayed, to be offered at the next start";
  EXPECT_FALSE(fs::exists(vantrel_ui::autosave::sidecar_path(left)));
  EXPECT_TRUE(fs::exists(restored));
}

TEST(WorkerAutosave, UndoBackToTheSavedStateStillCountsAsUnsaved) {
  WorkerFixture f;
  const auto m = f.media(10);
  const auto lane = f.track(vm::TrackKind::Video);
  const fs::path file = f.dir / "p.vantrel";
  pw::dispatch(f.w, C::Save{file});
  f.media_clip(lane, m, 0, 30);
  pw::dispatch(f.w, C::Autosave{});
  ASSERT_EQ(slots(f.ctx.data_dir).size(), 2u);  // slot and sidecar
  pw::dispatch(f.w, C::Undo{});
  pw::dispatch(f.w, C::Autosave{});
  EXPECT_EQ(f.w.autosave.revision, f.engine.revision());
  EXPECT_EQ(slots(f.ctx.data_dir).size(), 2u);
}

namespace {

// A project saved with one clip, whose slot a crashed run holds.
struct SavedWithAnotherRunsSlot {
  WorkerFixture f;
  vm::TrackId lane = f.track(vm::TrackKind::Video);
  fs::path file = f.dir / "p.vantrel";
  fs::path slot;
  std::string meta;
  SavedWithAnotherRunsSlot() {
    f.solid(lane, 0, 30);
    pw::dispatch(f.w, C::Save{file});
    slot = vantrel_ui::autosave::slot_path(f.ctx.data_dir / "autosave", file);
    meta = R"({"session":"999999-1","source":")" + file.string() + "\"}";
    fs::create_directories(slot.parent_path());
  }
  // The crashed run's slot: `bytes`, or this project as it is now.
  void leave(const std::optional<std::string>& bytes) {
    if (bytes) std::ofstream(slot) << *bytes;
    else ASSERT_TRUE(vantrel_ui::autosave::write_slot(f.project(), slot, file));
    std::ofstream(vantrel_ui::autosave::sidecar_path(slot)) << meta;
  }
  std::size_t clips() const { return f.project().timeline.track(lane)->clips.size(); }
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// A slot that another run left for this project (its recovery offer closed
// unanswered, then the project opened from its file) holds work the file
// lacks: this run's autosave neither removes it while the project is
// unchanged nor writes over it once the project changes. This run's work goes
// to a slot of its own beside it, which start-up reads like any slot.
TEST(WorkerAutosave, AnotherRunsSlotOfTheSameProjectIsLeftAlone) {
  namespace as = vantrel_ui::autosave;
  SavedWithAnotherRunsSlot s;
  auto& f = s.f;
  const std::string left = "the crashed run's unsaved work";
  s.leave(left);
  const fs::path own = as::own_slot_beside(s.slot);
  ASSERT_EQ(own.parent_path(), s.slot.parent_path());
  ASSERT_EQ(own.extension(), ".vantrel");
  pw::dispatch(f.w, C::Autosave{});  // unchanged project
  EXPECT_EQ(read_all(s.slot), left);
  EXPECT_EQ(read_all(as::sidecar_path(s.slot)), s.meta);
  EXPECT_FALSE(fs::exists(own));
  f.solid(s.lane, 30, 30);
  ASSERT_EQ(f.engine.project_path(), s.file);
  pw::dispatch(f.w, C::Autosave{});  // changed project
  EXPECT_EQ(read_all(s.slot), left);
  EXPECT_EQ(read_all(as::sidecar_path(s.slot)), s.meta);
  // The edit is kept beside it, in a slot that names the project and this run.
  auto kept = vm::persist::load_project(own);
  ASSERT_TRUE(kept) << "no autosave of this run's work";
  EXPECT_EQ(kept->timeline.track(s.lane)->clips.size(), 2u);
  auto own_meta = as::parse_slot_meta(read_all(as::sidecar_path(own)));
  ASSERT_TRUE(own_meta);
  EXPECT_EQ(own_meta->source, s.file.string());
  EXPECT_EQ(own_meta->session, vantrel_ui::platform::session_tag());
  EXPECT_EQ(f.w.autosave.slot, own);
  // Once it is answered (discarded), the project's slot is this run's again,
  // and the slot beside it goes once the project's is written.
  as::remove_slot(s.slot);
  f.solid(s.lane, 60, 30);
  pw::dispatch(f.w, C::Autosave{});
  EXPECT_TRUE(fs::is_regular_file(s.slot));
  EXPECT_NE(read_all(s.slot), left);
  EXPECT_EQ(f.w.autosave.slot, s.slot);
  EXPECT_FALSE(fs::exists(own));
  EXPECT_FALSE(fs::exists(as::sidecar_path(own)));
}

// Another run's slot restored on opening its project: the work replaces what
// this run had autosaved of it beside that slot, and the project's slot is
// this run's to autosave into.
TEST(WorkerAutosave, RestoringAnotherRunsSlotMakesItThisRuns) {
  namespace as = vantrel_ui::autosave;
  SavedWithAnotherRunsSlot s;
  auto& f = s.f;
  f.solid(s.lane, 30, 30);
  f.solid(s.lane, 60, 30);
  s.leave(std::nullopt);  // three clips
  pw::dispatch(f.w, C::Open{s.file});
  ASSERT_EQ(s.clips(), 1u);
  f.solid(s.lane, 30, 30);
  pw::dispatch(f.w, C::Autosave{});
  ASSERT_TRUE(fs::exists(as::own_slot_beside(s.slot)));

  pw::dispatch(f.w, C::RestoreAutosave{s.slot, s.file});
  EXPECT_EQ(s.clips(), 3u);
  EXPECT_FALSE(fs::exists(as::own_slot_beside(s.slot)));
  EXPECT_FALSE(as::held_by_another_run(s.slot));
  f.solid(s.lane, 90, 30);
  pw::dispatch(f.w, C::Autosave{});
  auto saved = vm::persist::load_project(s.slot);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->timeline.track(s.lane)->clips.size(), 4u);
  EXPECT_FALSE(fs::exists(as::own_slot_beside(s.slot)));
}

// The slot changes while the work is unsaved (another run's slot beside
// which this run autosaved is answered): the previous slot goes only once the
// new one is written.
TEST(WorkerAutosave, ThePreviousSlotGoesOnlyAfterTheNewOneIsWritten) {
  namespace as = vantrel_ui::autosave;
  SavedWithAnotherRunsSlot s;
  auto& f = s.f;
  s.leave("left");
  f.solid(s.lane, 30, 30);
  pw::dispatch(f.w, C::Autosave{});
  const fs::path old_slot = as::own_slot_beside(s.slot);
  ASSERT_EQ(f.w.autosave.slot, old_slot);
  as::remove_slot(s.slot);
  fs::create_directories(s.slot);  // the new slot cannot be written
  f.solid(s.lane, 60, 30);
  pw::dispatch(f.w, C::Autosave{});
  EXPECT_TRUE(fs::exists(old_slot));  // the only copy of the work is kept
  fs::remove(s.slot);
  pw::dispatch(f.w, C::Autosave{});
  EXPECT_TRUE(fs::is_regular_file(s.slot));
  EXPECT_FALSE(fs::exists(old_slot));
  EXPECT_FALSE(fs::exists(as::meta_path(old_slot)));
}

// The autosave a close waits for says whether the slot holds the project's
// latest work: yes once written, or with nothing unsaved (a saved project,
// even while autosave fails); no, with what the user was told of the
// failure, while the latest work could not be written, and still no for an
// unchanged project whose last write failed.
TEST(WorkerAutosave, TellsWhetherTheSlotHoldsTheLatestWork) {
  namespace as = vantrel_ui::autosave;
  WorkerFixture f;
  const auto lane = f.track(vm::TrackKind::Video);
  f.solid(lane, 0, 30);
  const fs::path folder = f.ctx.data_dir / "autosave";
  const fs::path slot = as::slot_path(folder, std::nullopt);
  fs::create_directories(f.ctx.data_dir);
  auto autosave = [&] {
    std::optional<as::Outcome> told;
    pw::dispatch(f.w, C::Autosave{[&](const as::Outcome& o) { told = o; }});
    return told;
  };
  auto kept = [](const std::optional<as::Outcome>& o) { return o && o->kept && o->failure.empty(); };

  EXPECT_TRUE(kept(autosave())) << "written";
  EXPECT_TRUE(kept(autosave())) << "written before, unchanged since";

  fs::remove(slot);
  fs::create_directories(slot / "in-the-way");
  f.solid(lane, 30, 30);
  const auto failed = autosave();
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->kept);
  const auto notices = f.port->snapshot().notices;
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(failed->failure, notices[0]) << "the failure is not the one the user was told of";
  const auto again = autosave();
  EXPECT_TRUE(again && !again->kept) << "an unchanged project whose write failed counted as kept";

  const fs::path file = f.dir / "p.vantrel";
  pw::dispatch(f.w, C::Save{file});
  ASSERT_FALSE(f.w.engine.has_unsaved_changes());
  EXPECT_TRUE(kept(autosave())) << "nothing unsaved, yet not kept";

  fs::remove_all(slot);
  f.solid(lane, 60, 30);
  EXPECT_TRUE(kept(autosave())) << "written again";
}

// An autosave that cannot be written (a full disk, a folder that cannot be
// made or written) is said once in the "Please note" box, naming the folder
// and the cause, and again once, in passing, when one is written again; the
// box no longer holds the failure then. A later failure is said anew.
TEST(WorkerAutosave, AFailingAutosaveIsSaidOnceAndAgainWhenItWorks) {
  namespace as = vantrel_ui::autosave;
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& slot)> block, unblock;
  };
  const Case cases[] = {
      {"the folder cannot be made", [](const fs::path& folder, const fs::path&) { touch(folder); },
       [](const fs::path& folder, const fs::path&) { fs::remove(folder); }},
      {"the slot cannot be written",
       [](const fs::path&, const fs::path& slot) {
         fs::create_directories(slot / "in-the-way");
       },
       [](const fs::path&, const fs::path& slot) { fs::remove_all(slot); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    const auto lane = f.track(vm::TrackKind::Video);
    f.solid(lane, 0, 30);
    const fs::path folder = f.ctx.data_dir / "autosave";
    const fs::path slot = as::slot_path(folder, std::nullopt);
    fs::create_directories(f.ctx.data_dir);
    c.block(folder, slot);
    Capture log;
    pw::dispatch(f.w, C::Autosave{});
    auto r = f.port->snapshot();
    ASSERT_EQ(r.notices.size(), 1u);
    const std::string told = r.notices[0];
    EXPECT_NE(told.find("\xE2\x80\x9C" + folder.string() + "\xE2\x80\x9D: "), std::string::npos) << told;
    EXPECT_TRUE(told.starts_with("Autosave couldn't keep a copy of your unsaved work in ")) << told;
    EXPECT_TRUE(log.contains("autosave"));

    // Every later attempt is logged, none said again.
    f.solid(lane, 30, 30);
    pw::dispatch(f.w, C::Autosave{});
    f.solid(lane, 60, 30);
    pw::dispatch(f.w, C::Autosave{});
    r = f.port->snapshot();
    EXPECT_EQ(r.notices.size(), 1u);
    EXPECT_TRUE(r.passing_notices.empty());

    c.unblock(folder, slot);
    pw::dispatch(f.w, C::Autosave{});
    EXPECT_TRUE(fs::is_regular_file(slot));
    r = f.port->snapshot();
    EXPECT_EQ(r.passing_notices,
              std::vector<std::string>{"Autosave works again: your unsaved work is kept in \xE2\x80\x9C" +
                                       folder.string() + "\xE2\x80\x9D."});
    EXPECT_EQ(r.withdrawn_notices, std::vector<std::string>{told});
    f.solid(lane, 90, 30);
    pw::dispatch(f.w, C::Autosave{});
    EXPECT_EQ(f.port->snapshot().passing_notices.size(), 1u) << "said again while it works";

    fs::remove_all(folder);
    c.block(folder, slot);
    f.solid(lane, 120, 30);
    pw::dispatch(f.w, C::Autosave{});
    EXPECT_EQ(f.port->snapshot().notices.size(), 2u) << "a new failure was not said";
  }
}

// The cause said is the system's when nothing stands in the way (what does
// is named instead): a write the system refuses names its reason.
TEST(WorkerAutosave, TheFailureNamesTheSystemsCause) {
  namespace as = vantrel_ui::autosave;
  WorkerFixture f;
  const auto lane = f.track(vm::TrackKind::Video);
  f.solid(lane, 0, 30);
  pw::dispatch(f.w, C::Autosave{});
  const fs::path slot = as::slot_path(f.ctx.data_dir / "autosave", std::nullopt);
  ASSERT_TRUE(fs::is_regular_file(slot));
  // Made read-only by its user: kept as it is, for the superuser too.
  fs::permissions(slot, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  f.solid(lane, 30, 30);
  pw::dispatch(f.w, C::Autosave{});
  const std::error_code ec = std::make_error_code(std::errc::permission_denied);
  const auto notices = f.port->snapshot().notices;
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find(": " + ec.message() + ". Until it can, a crash loses the changes made since"),
            std::string::npos)
      << notices[0];
}

// The end of the program waits on `done`: it comes once the slot is complete
// on disk, and also when there was nothing to write or the write failed.
TEST(WorkerAutosave, DoneComesOnceTheAutosaveIsHandled) {
  namespace as = vantrel_ui::autosave;
  WorkerFixture f;
  const fs::path slot = as::slot_path(f.ctx.data_dir / "autosave", std::nullopt);
  int done = 0;
  bool written_then = false;
  const auto lane = f.track(vm::TrackKind::Video);
  pw::dispatch(f.w, C::Autosave{[&](const as::Outcome&) {
    ++done;
    written_then = fs::is_regular_file(slot) && fs::is_regular_file(as::sidecar_path(slot));
  }});
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(written_then);
  pw::dispatch(f.w, C::Autosave{[&](const as::Outcome&) { ++done; }});  // nothing changed
  EXPECT_EQ(done, 2);
  as::remove_slot(slot);
  fs::create_directories(slot);
  f.solid(lane, 0, 30);
  pw::dispatch(f.w, C::Autosave{[&](const as::Outcome&) { ++done; }});  // cannot be written
  EXPECT_EQ(done, 3);
}

// Saved while another run's slot stays, the project's own slot beside it goes.
TEST(WorkerAutosave, SavingRemovesTheSlotBesideAnotherRunsSlot) {
  namespace as = vantrel_ui::autosave;
  SavedWithAnotherRunsSlot s;
  auto& f = s.f;
  s.leave("left");
  f.solid(s.lane, 30, 30);
  pw::dispatch(f.w, C::Autosave{});
  ASSERT_TRUE(fs::exists(as::own_slot_beside(s.slot)));
  pw::dispatch(f.w, C::Save{s.file});
  EXPECT_FALSE(fs::exists(as::own_slot_beside(s.slot)));
  EXPECT_FALSE(fs::exists(as::sidecar_path(as::own_slot_beside(s.slot))));
  EXPECT_EQ(read_all(s.slot), "left");
}

TEST(WorkerAutosave, RestoreKeepsTheRecordedPathAndCountsAsUnsaved) {
  WorkerFixture f;
  const auto lane = f.track(vm::TrackKind::Video);
  f.solid(lane, 0, 30);
  const fs::path original = f.dir / "orig.vantrel";

  WorkerFixture g;
  const fs::path slot = vantrel_ui::autosave::slot_path(g.ctx.data_dir / "autosave", original);
  fs::create_directories(slot.parent_path());
  ASSERT_TRUE(vm::persist::save_project(f.project(), slot));
  // Left by a run that crashed.
  std::ofstream(vantrel_ui::autosave::sidecar_path(slot)) << R"({"session":"999999-1","source":null})";
  pw::dispatch(g.w, C::RestoreAutosave{slot, original});
  EXPECT_EQ(g.engine.project_path(), original);
  // The work is this run's now, and the sidecar says so.
  std::ifstream sidecar(vantrel_ui::autosave::sidecar_path(slot));
  const std::string text((std::istreambuf_iterator<char>(sidecar)), std::istreambuf_iterator<char>());
  const auto meta = vantrel_ui::autosave::parse_slot_meta(text);
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->session, vantrel_ui::platform::session_tag());
  EXPECT_EQ(meta->source, original.string());
  EXPECT_TRUE(g.engine.has_unsaved_changes());
  EXPECT_EQ(g.port->snapshot().epochs, 1);
  EXPECT_EQ(g.project().timeline.order.size(), 1u);
  const auto written = fs::last_write_time(slot);
  pw::dispatch(g.w, C::Autosave{});
  EXPECT_EQ(fs::last_write_time(slot), written);  // the restored slot holds this state already
  EXPECT_EQ(slots(g.ctx.data_dir),
            (std::vector<fs::path>{slot.filename(), vantrel_ui::autosave::sidecar_path(slot).filename()}));

  std::ofstream(f.dir / "bad.vantrel") << "{not json";
  pw::dispatch(g.w, C::RestoreAutosave{f.dir / "bad.vantrel", std::nullopt});
  EXPECT_EQ(g.port->snapshot().errors.back().rfind("Couldn't restore the recovered project ", 0), 0u);
  EXPECT_EQ(g.project().timeline.order.size(), 1u);
}

// A run's unsaved work, restored by the next run, was made from the project
// file as that run knew it: the file is replaced unasked only while it still
// holds that; once another copy has saved it meanwhile, the save asks.
TEST(WorkerAutosave, RestoredWorkAsksBeforeReplacingAFileSavedSinceItWasMade) {
  for (const bool saved_meanwhile : {false, true}) {
    SCOPED_TRACE(saved_meanwhile ? "another copy saved the file meanwhile" : "the file is as it was");
    WorkerFixture crashed;
    const fs::path file = crashed.dir / "Trip v1.2.vantrel";
    const auto lane = crashed.track(vm::TrackKind::Video);
    crashed.solid(lane, 0, 30);
    pw::dispatch(crashed.w, C::Save{file});
    crashed.solid(lane, 30, 30);
    pw::dispatch(crashed.w, C::Autosave{});
    const fs::path slot = vantrel_ui::autosave::slot_path(crashed.ctx.data_dir / "autosave", file);
    ASSERT_TRUE(fs::exists(vantrel_ui::autosave::sidecar_path(slot)));
    if (saved_meanwhile) {
      ve::Engine other;
      ASSERT_TRUE(other.apply(ve::Action::Project{ve::ProjectAction::Load{file}}));
      ASSERT_TRUE(other.apply(ve::Action::AddTrack{vm::TrackKind::Audio, "Theirs", std::nullopt}));
      ASSERT_TRUE(other.apply(ve::Action::Project{ve::ProjectAction::Save{file}}));
    }
    const std::string on_disk = read_all(file);

    WorkerFixture next;
    pw::dispatch(next.w, C::RestoreAutosave{slot, file});
    ASSERT_EQ(next.project().timeline.track(lane)->clips.size(), 2u);
    pw::dispatch(next.w, C::Save{});
    const auto rec = next.port->snapshot();
    EXPECT_EQ(rec.replace_questions, saved_meanwhile ? 1 : 0);
    if (saved_meanwhile) {
      EXPECT_EQ(read_all(file), on_disk) << "the other copy's save was replaced unasked";
      EXPECT_TRUE(next.engine.has_unsaved_changes());
    } else {
      EXPECT_EQ(rec.saves, std::vector<bool>{true});
      EXPECT_EQ(vm::persist::load_project(file)->timeline.track(lane)->clips.size(), 2u);
    }
  }
}

TEST(WorkerFiles, ASuccessfulRelinkForgetsTheOldFileBeforeAnnouncingTheNew) {
  WorkerFixture f;
  auto media = attach(f);
  const auto m = f.media(2, 64, true, "gone.mp4");
  const fs::path found = fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4";
  pw::dispatch(f.w, C::Relink{fmt::format("+{}", WorkerFixture::id(m)), found});
  ASSERT_EQ(f.project().media_source(m)->path, found);
  auto strips = drain(media.strips);
  ASSERT_EQ(strips.size(), 2u);
  EXPECT_EQ(std::get<vantrel_ui::strips::StripRequest::Forget>(strips[0].value).media_id, m);
  EXPECT_EQ(std::get<vantrel_ui::strips::StripRequest::Register>(strips[1].value).path, found);
  auto thumbs = drain(media.thumbs);
  ASSERT_EQ(thumbs.size(), 1u);
  EXPECT_EQ(thumbs[0].kind, vantrel_ui::thumbnails::ThumbnailKind::Video);
  EXPECT_EQ(f.port->snapshot().evictions, (std::vector<std::optional<vm::MediaId>>{m}));
  EXPECT_FALSE(f.port->last_projection()->missing_media.contains(m));
}

// A project file stores paths as UTF-8 text, so a file whose name is not UTF-8
// is refused where it would enter the project, with a message that asks for
// a rename; the project keeps saving.
TEST(WorkerFiles, ANameThatIsNotUtf8IsRefusedWhereItEntersAndTheProjectStillSaves) {
  const fs::path tiny = fs::path(VANTREL_TEST_MEDIA_DIR) / "worker_tiny.mp4";
  WorkerFixture f;
  const auto missing = f.media(2, 64, true, "gone.mp4");
  const fs::path bad_file = f.dir / "clip-\xff.mp4";
  fs::copy_file(tiny, bad_file);
  const fs::path bad_folder = f.dir / "take-\xfe";
  fs::create_directories(bad_folder);
  fs::copy_file(tiny, bad_folder / "gone.mp4");
  fs::create_symlink(bad_file, f.dir / "plain-link.mp4");
  struct Case {
    const char* name;
    C command;
    std::string message;  // how the error shown begins
  } cases[] = {
      {"import", C::Import{bad_file}, "Couldn't import "},
      {"import through a link with a plain name", C::Import{f.dir / "plain-link.mp4"}, "Couldn't import "},
      {"relink", C::Relink{WorkerFixture::id(missing), bad_file}, "Couldn't relink to "},
      {"relink by folder", C::RelinkFolder{bad_folder}, "Couldn't relink from "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const vm::Project before = f.project();
    const std::size_t errors = f.port->snapshot().errors.size();
    pw::dispatch(f.w, std::move(c.command));
    const auto rec = f.port->snapshot();
    ASSERT_EQ(rec.errors.size(), errors + 1);
    EXPECT_EQ(rec.errors.back().rfind(c.message, 0), 0u) << rec.errors.back();
    EXPECT_NE(rec.errors.back().find("not valid UTF-8"), std::string::npos) << rec.errors.back();
    EXPECT_NE(rec.errors.back().find("rename the file"), std::string::npos) << rec.errors.back();
    EXPECT_EQ(f.project(), before);
    pw::dispatch(f.w, C::Save{f.dir / "p.vantrel"});
    EXPECT_EQ(f.port->snapshot().saves.back(), true);
  }
  // Names in any script are text and come in.
  const fs::path good = f.dir / "d\xc3\xa9j\xc3\xa0-vu \xe6\x98\xa0\xe5\x83\x8f.mp4";
  fs::copy_file(tiny, good);
  pw::dispatch(f.w, C::Import{good});
  EXPECT_EQ(f.project().media.size(), 2u);
  pw::dispatch(f.w, C::Save{f.dir / "p.vantrel"});
  EXPECT_EQ(f.port->snapshot().saves.back(), true);
}

// What a project file can hold is UTF-8 text throughout: a path that is not
// never opens, so every project that opened or was restored saves again.
TEST(WorkerFiles, AnOpenedOrRestoredProjectCanAlwaysBeSaved) {
  WorkerFixture source;
  source.media(2, 64, true, "PATH.mp4");
  const fs::path written = source.dir / "template.vantrel";
  ASSERT_TRUE(vm::persist::save_project(source.project(), written));
  std::ifstream in(written, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto at = text.find("PATH.mp4");
  ASSERT_NE(at, std::string::npos);
  struct Case {
    const char* name;
    std::string stored;  // in place of the media's file name, as the file holds it
    bool opens;
  } cases[] = {
      {"raw bytes that are not UTF-8", "clip-\xff.mp4", false},
      {"an escaped character", "clip-\\u00ff.mp4", true},
      {"an escaped pair of surrogates", "clip-\\ud83c\\udfac.mp4", true},
      {"an escaped lone surrogate", "clip-\\udcff.mp4", false},
      {"an escaped control character", "clip-\\u0001.mp4", true},
      {"text in another script", "\xe6\x98\xa0\xe5\x83\x8f.mp4", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    std::string edited = text;
    edited.replace(at, std::string_view("PATH.mp4").size(), c.stored);
    const fs::path file = f.dir / "p.vantrel";
    std::ofstream(file, std::ios::binary) << edited;
    const fs::path slot = vantrel_ui::autosave::slot_path(f.ctx.data_dir / "autosave", file);
    fs::create_directories(slot.parent_path());
    fs::copy_file(file, slot);

    pw::dispatch(f.w, C::Open{file});
    EXPECT_EQ(f.project().media.size(), c.opens ? 1u : 0u);
    pw::dispatch(f.w, C::Save{f.dir / "opened.vantrel"});
    EXPECT_EQ(f.port->snapshot().saves.back(), true);

    pw::dispatch(f.w, C::NewSession{});
    pw::dispatch(f.w, C::RestoreAutosave{slot, file});
    EXPECT_EQ(f.project().media.size(), c.opens ? 1u : 0u);
    pw::dispatch(f.w, C::Save{f.dir / "restored.vantrel"});
    EXPECT_EQ(f.port->snapshot().saves.back(), true);
    EXPECT_EQ(f.port->snapshot().errors.size(), c.opens ? 0u : 2u);
  }
}

namespace {

// What a user, a sync tool or a clean-up script may put at the slot's name
// after an autosave wrote it; `users` is a project file of the user's
// elsewhere, `nowhere` a name in the user's folder that does not exist.
struct PutAtTheSlot {
  const char* name;
  std::function<void(const fs::path& slot, const fs::path& users, const fs::path& nowhere)> put;
};

const PutAtTheSlot kPutAtTheSlot[] = {
    {"a link to the user's project",
     [](const fs::path& slot, const fs::path& users, const fs::path&) { fs::create_symlink(users, slot); }},
    {"a link to nothing",
     [](const fs::path& slot, const fs::path&, const fs::path& nowhere) { fs::create_symlink(nowhere, slot); }},
    {"a link to /dev/zero", [](const fs::path& slot, const fs::path&, const fs::path&) {
       fs::create_symlink("/dev/zero", slot);
     }},
    {"a link to a folder", [](const fs::path& slot, const fs::path& users, const fs::path&) {
       fs::create_symlink(users.parent_path(), slot);
     }},
    {"a pipe", [](const fs::path& slot, const fs::path&, const fs::path&) {
       ASSERT_EQ(::mkfifo(slot.c_str(), 0600), 0);
     }},
    {"another name of the user's project",
     [](const fs::path& slot, const fs::path& users, const fs::path&) { fs::create_hard_link(users, slot); }},
};

}  // namespace

// After a first autosave, the slot's name is given to something else; the
// next autosave, at the interval or on the way out (the write at a logout or
// a lost display), writes the edit into a regular file of the program's own
// at that name: the user's file keeps every byte, nothing is made where a
// link led, and no failure is said.
TEST(WorkerAutosave, WhatIsPutAtTheSlotIsReplacedNeverWrittenThrough) {
  namespace as = vantrel_ui::autosave;
  for (const bool saved : {false, true}) {
    for (const bool at_the_end : {false, true}) {
      for (const PutAtTheSlot& p : kPutAtTheSlot) {
        SCOPED_TRACE(std::string(p.name) + (saved ? ", a saved project" : ", an untitled project") +
                     (at_the_end ? ", written on the way out" : ", written at the interval"));
        WorkerFixture f;
        const auto lane = f.track(vm::TrackKind::Video);
        const fs::path users = f.dir / "documents" / "thesis.vantrel";
        const fs::path nowhere = f.dir / "documents" / "never-made.vantrel";
        fs::create_directories(users.parent_path());
        const std::string bytes = std::string(600, 'u') + "\n";
        std::ofstream(users, std::ios::binary) << bytes;
        if (saved) pw::dispatch(f.w, C::Save{f.dir / "p.vantrel"});
        f.solid(lane, 0, 30);
        pw::dispatch(f.w, C::Autosave{});
        const fs::path slot = as::slot_path(f.ctx.data_dir / "autosave", f.engine.project_path());
        ASSERT_TRUE(fs::is_regular_file(slot));
        ASSERT_EQ(f.w.autosave.slot, slot);

        fs::remove(slot);
        p.put(slot, users, nowhere);
        f.solid(lane, 30, 30);
        bool done = false;
        pw::dispatch(f.w, at_the_end ? C{C::Autosave{[&](const as::Outcome&) { done = true; }}} : C{C::Autosave{}});
        EXPECT_EQ(done, at_the_end);

        std::ifstream in(users, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << "the user's file was written through";
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "a file was made where the link led";
        EXPECT_EQ(fs::symlink_status(slot).type(), fs::file_type::regular);
        EXPECT_EQ(fs::hard_link_count(slot), 1u);
        auto kept = vm::persist::load_project(slot);
        ASSERT_TRUE(kept) << "the slot does not hold the project";
        EXPECT_EQ(kept->timeline.track(lane)->clips.size(), 2u) << "the edit is not in the slot";
        EXPECT_EQ(as::read_slot_meta(slot), std::optional<std::optional<fs::path>>(f.engine.project_path()));
        EXPECT_TRUE(f.port->snapshot().notices.empty()) << f.port->snapshot().notices[0];
      }
    }
  }
}

// The slot this run last wrote is deleted or given to something else while
// the work stays as it was (a clean-up script, a sync tool), and no edit
// follows: the next autosave, the one on the way out too, still writes the
// work at that name as a file of the program's own, or a quit would leave
// nothing to restore; nothing reaches the user's file.
TEST(WorkerAutosave, WorkUnchangedSinceItsSlotWasTakenIsWrittenAgain) {
  namespace as = vantrel_ui::autosave;
  using Put = std::function<void(const fs::path& slot, const fs::path& users, const fs::path& nowhere)>;
  std::vector<std::pair<std::string, Put>> cases;
  for (const PutAtTheSlot& p : kPutAtTheSlot) {
    cases.emplace_back(p.name, [&p](const fs::path& slot, const fs::path& users, const fs::path& nowhere) {
      fs::remove(slot);
      p.put(slot, users, nowhere);
    });
  }
  cases.emplace_back("the slot deleted", [](const fs::path& slot, const fs::path&, const fs::path&) {
    fs::remove(slot);
  });
  cases.emplace_back("the sidecar deleted", [](const fs::path& slot, const fs::path&, const fs::path&) {
    fs::remove(as::sidecar_path(slot));
  });
  cases.emplace_back("the slot written over in place", [](const fs::path& slot, const fs::path&, const fs::path&) {
    std::ofstream(slot, std::ios::binary | std::ios::trunc) << "{}";
  });
  for (const bool at_the_end : {false, true}) {
    for (const auto& [name, put] : cases) {
      SCOPED_TRACE(name + (at_the_end ? ", written on the way out" : ", written at the interval"));
      WorkerFixture f;
      const auto lane = f.track(vm::TrackKind::Video);
      const fs::path users = f.dir / "documents" / "thesis.vantrel";
      const fs::path nowhere = f.dir / "documents" / "never-made.vantrel";
      fs::create_directories(users.parent_path());
      const std::string bytes = std::string(600, 'u') + "\n";
      std::ofstream(users, std::ios::binary) << bytes;
      f.solid(lane, 0, 30);
      pw::dispatch(f.w, C::Autosave{});
      ASSERT_TRUE(f.w.autosave.slot);
      const fs::path slot = *f.w.autosave.slot;

      put(slot, users, nowhere);
      bool done = false;
      pw::dispatch(f.w, at_the_end ? C{C::Autosave{[&](const as::Outcome&) { done = true; }}} : C{C::Autosave{}});
      EXPECT_EQ(done, at_the_end);

      std::ifstream in(users, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << "the user's file was written through";
      EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "a file was made where the link led";
      // A slot without its sidecar reads as another run's: the work goes to
      // this run's slot beside it.
      ASSERT_TRUE(f.w.autosave.slot);
      const fs::path kept_in = *f.w.autosave.slot;
      EXPECT_TRUE(kept_in == slot || kept_in == as::own_slot_beside(slot)) << kept_in;
      EXPECT_EQ(fs::symlink_status(kept_in).type(), fs::file_type::regular);
      auto kept = vm::persist::load_project(kept_in);
      ASSERT_TRUE(kept) << "the work is not in the slot";
      EXPECT_EQ(kept->timeline.track(lane)->clips.size(), 1u);
      const auto meta = as::read_slot_meta(kept_in);
      ASSERT_TRUE(meta) << "no sidecar";
      EXPECT_FALSE(*meta);  // the work has no project file
      // Written again, it is left alone while it stays as written (the work
      // kept beside goes back to its own name first, once the name is free).
      if (kept_in != slot) pw::dispatch(f.w, C::Autosave{});
      ASSERT_TRUE(f.w.autosave.slot);
      const auto stamp = as::slot_stamp(*f.w.autosave.slot);
      ASSERT_TRUE(stamp);
      pw::dispatch(f.w, C::Autosave{});
      EXPECT_TRUE(as::still_as_stamped(*f.w.autosave.slot, *stamp)) << "an unchanged slot was written again";
    }
  }
}

// What the autosave cannot take back (a folder is never removed) or cannot
// make its way through is said once, naming what stands in the way and what
// to do, not in the system's bare words ("Is a directory", "File exists");
// nothing is made where a link leads.
TEST(WorkerAutosave, WhatBlocksTheSlotIsNamedWithWhatToDo) {
  namespace as = vantrel_ui::autosave;
  const std::string q = "\xE2\x80\x9C", e = "\xE2\x80\x9D";
  const struct {
    const char* name;
    // Blocks the autosave of `slot` in `folder`; what the notice must say.
    std::function<std::string(const fs::path& folder, const fs::path& slot, const fs::path& nowhere)> block;
  } cases[] = {
      {"a folder at the slot's name",
       [&](const fs::path&, const fs::path& slot, const fs::path&) {
         fs::create_directories(slot / "kept");
         return q + slot.string() + e + " is a folder, where the program keeps a file of its own: move it elsewhere "
                                        "or remove it";
       }},
      {"a folder at the sidecar's name",
       [&](const fs::path&, const fs::path& slot, const fs::path&) {
         const fs::path sidecar = as::sidecar_path(slot);
         fs::create_directories(sidecar / "kept");
         return q + sidecar.string() + e + " is a folder, where the program keeps a file of its own: move it "
                                           "elsewhere or remove it";
       }},
      {"the autosave folder a link to an unplugged disk",
       [&](const fs::path& folder, const fs::path&, const fs::path& nowhere) {
         fs::remove_all(folder);
         fs::create_symlink(nowhere, folder);
         return q + folder.string() + e + " is a link to " + q + nowhere.string() + e +
                ", which is not there: connect the disk it is on or make that folder, or remove the link";
       }},
      {"a file in the autosave folder's place",
       [&](const fs::path& folder, const fs::path&, const fs::path&) {
         fs::remove_all(folder);
         touch(folder);
         return q + folder.string() + e + " is a file, where a folder should be: move it elsewhere or remove it";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkerFixture f;
    const auto lane = f.track(vm::TrackKind::Video);
    f.solid(lane, 0, 30);
    const fs::path folder = f.ctx.data_dir / "autosave";
    const fs::path slot = as::slot_path(folder, std::nullopt);
    const fs::path nowhere = f.dir / "unplugged" / "autosave";
    pw::dispatch(f.w, C::Autosave{});
    ASSERT_TRUE(fs::is_regular_file(slot));
    as::remove_slot(slot);
    const std::string said = c.block(folder, slot, nowhere);
    f.solid(lane, 30, 30);
    pw::dispatch(f.w, C::Autosave{});
    const auto r = f.port->snapshot();
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0], "Autosave couldn't keep a copy of your unsaved work in " + q + folder.string() + e + ": " +
                                said + ". Until it can, a crash loses the changes made since; saving the project "
                                       "keeps them.");
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "a folder was made where the link led";
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere.parent_path())));
  }
}

// The recent list after a save: a pipe at its name is replaced by the list;
// a folder there (never removed) is said once, naming it and what to do,
// and taken out of the box once the list is written again.
TEST(WorkerFiles, ARecentListThatCannotBeWrittenIsSaidOnceNamingWhatIsInTheWay) {
  const std::string q = "\xE2\x80\x9C", e = "\xE2\x80\x9D";
  WorkerFixture f;
  const fs::path file = f.ctx.data_dir / "recent.json";
  fs::create_directories(f.ctx.data_dir);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  pw::dispatch(f.w, C::Save{f.dir / "a.vantrel"});
  EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
  EXPECT_EQ(vantrel_ui::recent::load_recent(file), std::vector<fs::path>{f.dir / "a.vantrel"});
  EXPECT_TRUE(f.port->snapshot().notices.empty());

  fs::remove(file);
  fs::create_directories(file / "kept");
  pw::dispatch(f.w, C::Save{f.dir / "b.vantrel"});
  pw::dispatch(f.w, C::Save{f.dir / "c.vantrel"});
  auto r = f.port->snapshot();
  ASSERT_EQ(r.notices.size(), 1u) << "not said, or said at every save";
  EXPECT_EQ(r.notices[0], "The list of recent projects couldn't be written: " + q + file.string() + e +
                              " is a folder, where the program keeps a file of its own: move it elsewhere or remove "
                              "it. Until it can, the next start does not list the projects saved or opened now.");
  EXPECT_TRUE(fs::is_directory(file / "kept"));
  // The window still shows the list of this run.
  ASSERT_FALSE(r.recent.empty());
  EXPECT_EQ(r.recent.back().front(), f.dir / "c.vantrel");

  fs::remove_all(file);
  pw::dispatch(f.w, C::Save{f.dir / "d.vantrel"});
  EXPECT_EQ(vantrel_ui::recent::load_recent(file).front(), f.dir / "d.vantrel");
  r = f.port->snapshot();
  EXPECT_EQ(r.withdrawn_notices, std::vector<std::string>{r.notices[0]});
}

// A folder put at the slot's name, or at its sidecar's, is never removed:
// not by the autosave of a project without unsaved changes, which removes
// its slot.
TEST(WorkerAutosave, AFolderAtTheSlotsNameIsNeverRemoved) {
  namespace as = vantrel_ui::autosave;
  WorkerFixture f;
  const fs::path slot = as::slot_path(f.ctx.data_dir / "autosave", std::nullopt);
  fs::create_directories(slot);
  fs::create_directories(as::sidecar_path(slot));
  ASSERT_FALSE(f.engine.has_unsaved_changes());
  pw::dispatch(f.w, C::Autosave{});
  EXPECT_TRUE(fs::is_directory(slot));
  EXPECT_TRUE(fs::is_directory(as::sidecar_path(slot)));
}
