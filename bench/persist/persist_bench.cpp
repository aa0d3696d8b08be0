// Saves and loads a project of 100,000 clips and compares the times with
// nlohmann::json parsing and dumping the same text in the same run.
// Goals: load within 3x of the bare parse, save within 2x of the bare dump.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "vantrel_models/persist.hpp"

using namespace vantrel_models;
using Clock = std::chrono::steady_clock;

namespace {

// Fills the project's containers directly instead of going through its edit calls, so this
// function itself must keep clip_index, order and tracks in agreement.
Project big_project(int tracks, int clips_per_track) {
  Project p = Project::new_("bench", 30, 1);
  MediaSource m;
  m.id = MediaId{1};
  m.path = "/media/footage/clip.mp4";
  m.width = 1920;
  m.height = 1080;
  m.frame_rate = {30, 1};
  m.duration = {1000000, {30, 1}};
  m.has_audio = true;
  p.media[m.id] = m;
  // Counts on across tracks, so no two clips share an id.
  uint64_t next_clip = 1;
  for (int t = 0; t < tracks; ++t) {
    Track track;
    track.id = TrackId{static_cast<uint64_t>(t + 1)};
    track.kind = TrackKind::Video;
    track.name = "Track " + std::to_string(t + 1);
    for (int i = 0; i < clips_per_track; ++i) {
      Clip c;
      c.id = ClipId{next_clip++};
      // Source and timeline ranges advance together in steps of 10. With 10,000 clips the last one
      // ends at 100,000, well inside the media's 1,000,000 frames.
      c.content = ClipSource::Media{m.id, {{i * 10, {30, 1}}, {10, {30, 1}}}};
      c.timeline = {{i * 10, {30, 1}}, {10, {30, 1}}};
      c.transform.position = Vec2Param::constant({0.1f * static_cast<float>(i % 7), 0.25f});
      c.transform.scale = ScalarParam::constant(1.0f + 0.01f * static_cast<float>(i % 13));
      // A quarter of the clips get a fade and a tenth get an effect, so i = 20 has both and i = 1
      // has neither.
      if (i % 4 == 0) {
        c.transform.opacity = ScalarParam::keyframed({{0, 0.0f, {}}, {5, 1.0f, Easing::ease_in()}});
        c.volume = ScalarParam::constant(0.8f);
      }
      if (i % 10 == 0) {
        EffectInstance e;
        e.effect_id = "blur";
        e.params["radius"] = ScalarParam::constant(3.5f);
        c.effects.push_back(e);
      }
      // The index entry is made before the clip is moved into the track, since c must not be read
      // after the move.
      p.timeline.clip_index[c.id] = track.id;
      track.clips.insert(std::move(c));
    }
    p.timeline.order.push_back(track.id);
    p.timeline.tracks[track.id] = std::move(track);
  }
  return p;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class F>
double best_of(int runs, F&& f) {
  // Starts above any real time, so the first run replaces it. Taking the minimum drops runs slowed
  // by other work on the machine.
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    f();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

}  // namespace

int main() {
  Project project = big_project(10, 10000);
  std::filesystem::path dir = std::filesystem::temp_directory_path();
  std::filesystem::path file = dir / "vantrel-persist-bench.vantrel";
  const int runs = 3;

  double save = best_of(runs, [&] {
    // Aborting on failure keeps a save that gave up early from passing as a fast one. The file
    // left by the last run is what the load measurement reads, so saving comes first.
    if (!persist::save_project(project, file)) std::abort();
  });
  // Made once outside the timing, then fed to both project_from_text and the bare parse so that
  // they read the same input.
  std::string text = persist::project_to_text(project);
  double load = best_of(runs, [&] {
    auto p = persist::load_project(file);
    if (!p) std::abort();
  });
  double to_text = best_of(runs, [&] { (void)persist::project_to_text(project); });
  double from_text = best_of(runs, [&] {
    if (!persist::project_from_text(text)) std::abort();
  });

  // Lives outside the lambda because the dump measurement needs the document left by the last
  // parse.
  nlohmann::json parsed;
  double parse = best_of(runs, [&] { parsed = nlohmann::json::parse(text); });
  double dump = best_of(runs, [&] { (void)parsed.dump(2); });
  std::filesystem::remove(file);

  std::printf("project of %zu clips, %zu bytes of text\n", project.timeline.clip_index.size(), text.size());
  // Times are held in seconds and printed in milliseconds, and the ratio divides seconds by
  // seconds: a save of 0.3 against a dump of 0.2 prints 300.0 ms and 1.50x.
  std::printf("save (file, synced)   %8.1f ms   %.2fx the bare dump\n", save * 1e3, save / dump);
  std::printf("  text only           %8.1f ms   %.2fx\n", to_text * 1e3, to_text / dump);
  std::printf("load (file)           %8.1f ms   %.2fx the bare parse\n", load * 1e3, load / parse);
  std::printf("  text only           %8.1f ms   %.2fx\n", from_text * 1e3, from_text / parse);
  std::printf("nlohmann parse        %8.1f ms\n", parse * 1e3);
  std::printf("nlohmann dump         %8.1f ms\n", dump * 1e3);
  return 0;
}
