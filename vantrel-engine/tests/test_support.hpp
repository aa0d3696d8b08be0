#pragma once
// A small editing session shared by the engine tests.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include <vantrel_engine/engine.hpp>

struct AVFrame;

namespace vantrel_engine::testing {

namespace vm = vantrel_models;

// A file of the media generated for the tests.
inline std::filesystem::path media(const char* name) { return std::filesystem::path(VANTREL_TEST_MEDIA_DIR) / name; }

// An empty track of `kind` with an id of its own.
inline vm::Track make_track(vm::TrackKind kind) {
  vm::Track t;
  t.id = vm::TrackId::next();
  t.kind = kind;
  return t;
}

inline vm::Rational rate() { return {24, 1}; }
inline vm::RationalTime at(int64_t ticks) { return {ticks, rate()}; }
inline vm::TimeRange span(int64_t start, int64_t duration) { return {at(start), at(duration)}; }

// An empty project `name` at 24/1 whose pool holds a 100-second 1920x1080
// file with sound, at 24/1 (`media`).
vm::Project project_with_media(const char* name, vm::MediaId& media);

// Timeline at 24/1 with an Audio, a Video and a Text track:
//   video: a [0,48)  b [48,96)  c [120,168)   (a and b abut)
//   audio: sound [0,96)
//   text:  title [0,48)
// The media is a 100-second 1920x1080 file with sound, at 24/1.
struct Session {
  Engine engine;
  vm::MediaId media;
  vm::TrackId video, audio, text;
  vm::ClipId a, b, c, sound, title;

  explicit Session(EngineOptions options = {});
  const vm::Project& project() const { return engine.project(); }
  const vm::Clip& clip(vm::ClipId id) const;
};

// Applies an action that must succeed.
ActionOutcome apply_ok(Engine& engine, Action action);
// Applies an action that must fail and returns the error's text.
std::string apply_error(Engine& engine, Action action);

vm::Generator text_generator(std::string content);

// The project as its file holds it.
std::string saved_text(const Engine& engine);

// A fresh folder under the system's temporary folder, removed with what it
// holds at the end: tests that run at once (two ctest runs, other build trees
// on the machine) never share one.
class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "vantrel-engine-XXXXXX").string();
    path_ = ::mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::size_t entries() const {
    return std::distance(std::filesystem::directory_iterator(path_), std::filesystem::directory_iterator());
  }

 private:
  std::filesystem::path path_;
};

// An engine whose frame cache is in `dir`.
inline EngineResult<Engine> engine_in(const TempDir& dir) {
  EngineOptions opts;
  opts.cache_dir = dir / "cache";
  return Engine::create(opts);
}

// Every picture of the file's best video stream, in the order the decoder
// gives them; false when the file or its stream cannot be opened.
bool for_each_picture(const std::filesystem::path& file, const std::function<void(const AVFrame&)>& picture);

}  // namespace vantrel_engine::testing
