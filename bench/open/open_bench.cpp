// Opens a project of one clip in the running program from its home screen
// (the editor's first showing in the run, for reference), then from the
// home screen again a project of 20,000 clips, then the small project from
// the large one and the large one from the small one, as the user does. The program is the real one: its window, markup, workers and
// project actions, started in a home folder of its own. For each opening it
// prints the longest stretch the UI thread was held until a second after the
// project showed (the longest gap between the turns of a 1 ms timer on that
// thread, less the timer's 1 ms), the time
// from the request until the window showed the project, how many frames the
// window drew meanwhile, and the CPU time of the UI thread and of the whole
// program; then the project file's size, the time the file's load alone takes
// in the same run, and the peak memory.
//
// It draws on the display DISPLAY names (run it under `xvfb-run -a` where
// there is none); without one it draws off screen with the software scene
// renderer and says so.

#include "vantrel_ui/bridge/startup/shell.hpp"

#include "vantrel_models/persist.hpp"
#include "vantrel_ui/globals/all.hpp"
#include "shared/program_parts.hpp"

#include <QApplication>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <vantrel_compositor/software_gl.hpp>

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

Q_IMPORT_QML_PLUGIN(VantrelPlugin)

namespace fs = std::filesystem;
namespace vm = vantrel_models;
namespace st = vantrel_ui::startup;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kVideoClips = 14000;
constexpr int kAudioClips = 6000;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double cpu_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A project of `video` clips on a picture track and `audio` on a sound track,
// all of one media file, one second each, one in four with an opacity fade.
vm::Project project_of(const std::string& name, const fs::path& media_file, int video, int audio) {
  vm::Project p = vm::Project::new_(name, 30, 1);
  vm::MediaSource m;
  m.id = vm::MediaId{1};
  m.path = media_file;
  m.width = 640;
  m.height = 360;
  m.frame_rate = {30, 1};
  m.duration = {120, {30, 1}};
  m.has_audio = true;
  p.media[m.id] = m;
  std::uint64_t next = 1;
  auto track = [&](std::uint64_t id, vm::TrackKind kind, const char* track_name, int clips) {
    vm::Track t;
    t.id = vm::TrackId{id};
    t.kind = kind;
    t.name = track_name;
    for (int i = 0; i < clips; ++i) {
      vm::Clip c;
      c.id = vm::ClipId{next++};
      c.content = vm::ClipSource::Media{m.id, {{(i % 3) * 30, {30, 1}}, {30, {30, 1}}}};
      c.timeline = {{static_cast<std::int64_t>(i) * 30, {30, 1}}, {30, {30, 1}}};
      if (i % 4 == 0) c.transform.opacity = vm::ScalarParam::keyframed({{0, 0.0f, {}}, {15, 1.0f, vm::Easing::ease_in()}});
      p.timeline.clip_index[c.id] = t.id;
      t.clips.insert(std::move(c));
    }
    p.timeline.order.push_back(t.id);
    p.timeline.tracks[t.id] = std::move(t);
  };
  if (video > 0) track(1, vm::TrackKind::Video, "Video 1", video);
  if (audio > 0) track(2, vm::TrackKind::Audio, "Audio 1", audio);
  return p;
}

struct Figures {
  double longest_block = 0;  // s
  double shown_after = 0;    // s
  int frames = 0;
  double ui_cpu = 0, all_cpu = 0;  // s
};

void print(const char* what, const Figures& f) {
  std::printf("%s\n", what);
  std::printf("  longest UI-thread block   %8.1f ms (until a second after it shows)\n", f.longest_block * 1000);
  std::printf("  shown after               %8.2f s\n", f.shown_after);
  std::printf("  frames drawn meanwhile    %8d\n", f.frames);
  std::printf("  UI-thread CPU             %8.2f s\n", f.ui_cpu);
  std::printf("  program CPU (all threads) %8.2f s\n", f.all_cpu);
}

// The program's own parts, with a run that opens the projects and measures.
class BenchParts final : public bench::ProgramParts {
 public:
  BenchParts(fs::path small, fs::path large) : small_(std::move(small)), large_(std::move(large)) {}

  StepResult run(Shell& shell) override {
    vantrel_ui::Session* session = shell.globals().session();
    QQuickWindow* window = shell.window->window();
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { frames_.fetch_add(1); },
                     Qt::DirectConnection);
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    Clock::time_point last = Clock::now();
    Clock::time_point began;
    double ui_cpu0 = 0, all_cpu0 = 0;
    int frames0 = 0;
    Figures figures;
    // Each step waits for its condition, then does its deed.
    struct Step {
      std::function<bool()> ready;
      std::function<void()> act;
    };
    int epoch = 0;
    bool failed = false;
    auto shown = [&](const char* title) {
      return session->title() == QLatin1String(title) && !session->opening() && !session->showing() &&
             session->session_epoch() != epoch;
    };
    auto start = [&](const fs::path& project) {
      epoch = session->session_epoch();
      figures = {};
      began = Clock::now();
      last = began;
      ui_cpu0 = cpu_seconds(CLOCK_THREAD_CPUTIME_ID);
      all_cpu0 = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
      frames0 = frames_.load();
      shell.actions->project_action({st::ProjectRequest::OpenPath{project}});
    };
    Clock::time_point settle = Clock::now();
    // The figures stand when the project shows, but its first frames come
    // after: the longest block is watched for a second more.
    auto mark_shown = [&] {
      figures.shown_after = seconds(Clock::now() - began);
      figures.frames = frames_.load() - frames0;
      figures.ui_cpu = cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - ui_cpu0;
      figures.all_cpu = cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - all_cpu0;
      settle = Clock::now();
    };
    auto after = [&](int s) { return [&, s] { return Clock::now() - settle > std::chrono::seconds(s); }; };
    auto open = [&](const fs::path& project, const char* title, const char* what) {
      return std::vector<Step>{
          {after(2), [&, project] { start(project); }},
          {[&, title] { return shown(title); }, mark_shown},
          {after(1), [&, what] {
             print(what, figures);
             settle = Clock::now();
           }},
      };
    };
    std::vector<Step> steps;
    for (auto& s : open(small_, "small", "opening the 1-clip project from the home screen (the editor's first showing)"))
      steps.push_back(std::move(s));
    // Back to the home screen, as closing the project does.
    steps.push_back({after(1), [&] { shell.globals().app_state()->set_show_home(true); }});
    for (auto& s : open(large_, "large", "opening the 20,000-clip project from the home screen")) steps.push_back(std::move(s));
    for (auto& s : open(small_, "small", "opening the 1-clip project from the 20,000-clip one")) steps.push_back(std::move(s));
    for (auto& s : open(large_, "large", "opening the 20,000-clip project from the 1-clip one")) steps.push_back(std::move(s));
    // The media workers finish what they were asked before the end.
    steps.push_back({after(2), [] { QCoreApplication::exit(0); }});
    std::size_t at = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::minutes(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const Clock::time_point now = Clock::now();
      const double gap = seconds(now - last) - 0.001;
      last = now;
      if (gap > figures.longest_block) figures.longest_block = gap;
      if (now > deadline) {
        std::fprintf(stderr, "Error: the program did not show the project within 5 minutes\n");
        failed = true;
        QCoreApplication::exit(1);
        return;
      }
      while (at < steps.size() && steps[at].ready()) steps[at++].act();
    });
    probe.start();
    auto ran = shell.window->run();
    if (failed) return vantrel_common::Err{std::string("timed out")};
    return ran;
  }

 private:
  fs::path small_, large_;
  std::atomic<int> frames_{0};
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = fs::temp_directory_path() / ("vantrel-open-bench-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  const fs::path media = root / "clip.mp4";
  const std::string make = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i color=c=red:s=640x360:r=30:d=4 "
                           "-f lavfi -i sine=frequency=440:duration=4 -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
                           "-c:a aac -shortest '" + media.string() + "'";
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "Error: ffmpeg could not make the media file\n");
    return 1;
  }
  const fs::path small = root / "small.vantrel", large = root / "large.vantrel";
  if (!vm::persist::save_project(project_of("small", media, 1, 0), small) ||
      !vm::persist::save_project(project_of("large", media, kVideoClips, kAudioClips), large)) {
    std::fprintf(stderr, "Error: the projects could not be written\n");
    return 1;
  }
  const Clock::time_point load_began = Clock::now();
  const bool loaded = vm::persist::load_project(large).ok();
  const double load_alone = seconds(Clock::now() - load_began);

  // A home of its own: nothing of the user's is read or written.
  const std::string home = (root / "home").string();
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  fs::create_directories(root / "home" / "runtime");
  fs::permissions(root / "home" / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::setenv("SPDLOG_LEVEL", "warn", 0);
  const bool on_screen = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
  if (!on_screen) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
  }
  vantrel_compositor::gpu::share_processors_with_software_gl();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantrel"));
  std::printf("vantrel-open-bench: %s, %d + %d clips\n",
              on_screen ? "on the display" : "off screen (no DISPLAY), software scene renderer", kVideoClips,
              kAudioClips);
  BenchParts parts(small, large);
  const auto result = st::program_main(parts);
  std::error_code ec;
  std::printf("project file                %8.1f MB\n", static_cast<double>(fs::file_size(large, ec)) / 1e6);
  std::printf("its load alone              %8.2f s%s\n", load_alone, loaded ? "" : " (failed)");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory                 %8.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  fs::remove_all(root, ec);
  return st::exit_status(result, stderr);
}
