// The files the program keeps in its own data folder (autosave slots and
// their sidecars, the recent list, the export record, written through
// atomic_write) with something else put at their names: a link to a user's
// project, a link to nothing, a link to a device, a pipe, another name of a
// user's file. The program's write never reaches the user's file nor makes
// one outside its folder: the name is taken back by the program's own file.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include <gtest/gtest.h>
#include <vantrel_models/persist.hpp>

#include "../platform/temp_dir.hpp"
#include "vantrel_ui/autosave/autosave.hpp"
#include "vantrel_ui/platform/folders.hpp"
#include "vantrel_ui/preview_worker/export_files.hpp"
#include "vantrel_ui/recent/recent.hpp"

namespace fs = std::filesystem;
namespace vm = vantrel_models;
using vantrel_ui::testing::TempDir;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Planted {
  const char* name;
  std::function<void(const fs::path& at, const fs::path& users, const fs::path& nowhere)> put;
};

const Planted kPlanted[] = {
    {"a link to the user's project",
     [](const fs::path& at, const fs::path& users, const fs::path&) { fs::create_symlink(users, at); }},
    {"a link to nothing", [](const fs::path& at, const fs::path&, const fs::path& nowhere) {
       fs::create_symlink(nowhere, at);
     }},
    {"a link to a device", [](const fs::path& at, const fs::path&, const fs::path&) {
       fs::create_symlink("/dev/zero", at);
     }},
    {"a pipe", [](const fs::path& at, const fs::path&, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
    {"another name of the user's project",
     [](const fs::path& at, const fs::path& users, const fs::path&) { fs::create_hard_link(users, at); }},
};

struct Writer {
  const char* name;
  // The file the writer writes in `data`, and the write.
  std::function<fs::path(const fs::path& data)> file;
  std::function<bool(const fs::path& file)> write;
};

const Writer kWriters[] = {
    {"autosave slot", [](const fs::path& data) { return vantrel_ui::autosave::slot_path(data, std::nullopt); },
     [](const fs::path& file) {
       return vantrel_ui::autosave::write_slot(vm::Project::new_("p", 30, 1), file, std::nullopt).ok();
     }},
    {"slot sidecar",
     [](const fs::path& data) {
       return vantrel_ui::autosave::sidecar_path(vantrel_ui::autosave::slot_path(data, std::nullopt));
     },
     [](const fs::path& file) {
       // The sidecar's name is its slot's and ".meta.json".
       const fs::path slot = file.parent_path() / file.stem().stem();
       return vantrel_ui::autosave::write_slot_meta(slot, std::nullopt).ok();
     }},
    {"recent list", [](const fs::path& data) { return data / "recent.json"; },
     [](const fs::path& file) { return vantrel_ui::recent::push_recent(file, "/films/a.vantrel").ok(); }},
    {"export record", [](const fs::path& data) { return data / "exports" / "1234.export"; },
     [](const fs::path& file) {
       return !vantrel_ui::platform::atomic_write(file, "temporary file\n/films/.out.vtmp-1-2.mp4").has_value();
     }},
};

}  // namespace

TEST(OwnFiles, NoWriterOfTheDataFolderWritesThroughWhatIsPutAtItsName) {
  for (const Writer& w : kWriters) {
    for (const Planted& p : kPlanted) {
      SCOPED_TRACE(std::string(w.name) + " replaced by " + p.name);
      TempDir users, data;
      const fs::path project = users / "film.vantrel";
      const std::string bytes = "{\"the user's\": \"project\"}\n";
      std::ofstream(project, std::ios::binary) << bytes;
      const fs::path nowhere = users / "never-made";
      const fs::path file = w.file(data.path);
      fs::create_directories(file.parent_path());
      p.put(file, project, nowhere);

      EXPECT_TRUE(w.write(file));
      EXPECT_EQ(slurp(project), bytes) << "the user's file was written through";
      EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "a file was made outside the data folder";
      EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
      EXPECT_EQ(fs::hard_link_count(file), 1u);
      EXPECT_NE(slurp(file), bytes);
    }
  }
}

// A pipe or a device where the start looks for the program's small files (the
// recent list, a slot's sidecar, an earlier run's export record) holds no
// start: each is read as a file that says nothing, and nothing is written
// into it.
TEST(OwnFiles, APipeOrADeviceAtTheirNamesHoldsNoRead) {
  const struct {
    const char* name;
    std::function<void(const fs::path& at)> put;
  } things[] = {
      {"a pipe without a writer", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
  };
  const struct {
    const char* name;
    std::function<fs::path(const fs::path& data)> file;
    std::function<void(const fs::path& data, const fs::path& file)> read;
  } readers[] = {
      {"recent list", [](const fs::path& data) { return data / "recent.json"; },
       [](const fs::path&, const fs::path& file) { EXPECT_TRUE(vantrel_ui::recent::load_recent(file).empty()); }},
      {"slot sidecar",
       [](const fs::path& data) {
         return vantrel_ui::autosave::sidecar_path(data / "autosave" / "0123456789abcdef.vantrel");
       },
       [](const fs::path& data, const fs::path&) {
         EXPECT_EQ(vantrel_ui::autosave::read_slot_meta(data / "autosave" / "0123456789abcdef.vantrel"), std::nullopt);
       }},
      {"export record of a run that is gone", [](const fs::path& data) { return data / "exports" / "1-1.export"; },
       [](const fs::path& data, const fs::path&) {
         EXPECT_EQ(vantrel_ui::preview_worker::remove_dead_export_files(data), 0u);
       }},
  };
  for (const auto& r : readers) {
    for (const auto& t : things) {
      SCOPED_TRACE(std::string(r.name) + " replaced by " + t.name);
      TempDir data;
      const fs::path file = r.file(data.path);
      fs::create_directories(file.parent_path());
      t.put(file);
      // Run aside, so that a read that never ends fails the test instead of
      // holding it.
      auto done = std::async(std::launch::async, [&] { r.read(data.path, file); });
      ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the read never ended";
    }
  }
}
