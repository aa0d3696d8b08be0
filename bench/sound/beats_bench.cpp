// Beat detection on drum tracks made at run time with their hits known: the
// rock pattern (kick on 1 and 3, snare on 2 and 4, hi-hats on the eighths) at
// 60, 90, 120, 150 and 180 beats a minute and swung at 120, 4 s of silence
// before it, 4 bars at 100 then 5 at 140, a jazz ride pattern at 65 to 180
// (no kick), a swing band at 140 and 190 from a loud first beat at 0 s, a
// kick on every beat under loud hi-hats, a ballad with brushes and clicks at
// 55, hip-hop at 85, 90 and 95, rock at 120 fading in from -60 dB,
// syncopated funk at 85 to 120 (made at 22050 Hz, and read from 48 and
// 44.1 kHz files as "Detect beats" reads them), three minutes of rock (for
// the cost), a click track under the "Ramp up" preset, and music rendered
// from recorded instrument sounds (a General MIDI soundfont through
// fluidsynth, see rendered_tracks.hpp: four-on-the-floor in six
// arrangements, a reggae one-drop, funk with its bass, bossa nova, and the
// styles that were marked on the beat before them) read from 44.1 and
// 48 kHz files; and the generated corpus (generated_corpus.hpp), its
// training half and held-out half reported apart.
// For each it prints the share of beats with a mark within one frame at
// 24 fps, the marks farther than a frame from every beat, their F-measure,
// the detection's time (processor and wall, best of 7) and whether the row
// meets its goal, for this build's detection, for the one it replaced and
// for aubio's beat tracker (its C library with its default windows, as long
// in time at 22050 Hz, given the sound at the file's own rate), in the same
// run.
// Goal: every beat marked (the fading track: every beat louder than
// -45 dBFS; the tempo change: 90 % of each part's beats; the funk: three
// beats in four; bossa nova: every beat or every other one), no stray mark
// (the funk: one mark in ten at most), and an F-measure no lower than
// aubio's. The run ends with its verdict, and its status is 1 when a row of
// this build falls short.
//
// The ramped click track is judged on the timeline, as a user sees it: the
// marks are detected on the clip's source and placed through the clip's time
// map (the build before placed them in proportion to the clip's length), and
// the beats are the clicks as the clip's sound plays them in the export mix.

#include <aubio/aubio.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <vantrel_audio/beats.hpp>
#include <vantrel_decoder/audio/playback.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_engine/export_audio.hpp>

#include "../../vantrel-audio/tests/drum_tracks.hpp"
#include "../../vantrel-audio/tests/rendered_tracks.hpp"
#include "../../vantrel-decoder/tests/audio/sound_fixtures.hpp"
#include "beats_before.hpp"
#include "generated_corpus.hpp"

namespace vm = vantrel_models;
namespace ve = vantrel_engine;

namespace {

double seconds_of(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// How many times each detection is timed (the best counts); "--once" times
// each once, as the test run does.
int g_repeats = 7;

using Detect = std::function<std::vector<double>(std::span<const float>, uint32_t)>;

struct Run {
  std::vector<double> marks;
  double cpu_ms = 1e30, wall_ms = 1e30;
};

// Both detections on `samples`, taking turns so that both meet the same load
// on a shared machine, each timed at its best of seven runs.
std::pair<Run, Run> timed(const Detect& now, const Detect& before, const std::vector<float>& samples,
                          uint32_t rate) {
  Run runs[2];
  for (int i = 0; i < 2 * g_repeats; ++i) {
    Run& r = runs[i % 2];
    const double c0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID), w0 = wall_seconds();
    r.marks = (i % 2 == 0 ? now : before)(samples, rate);
    r.cpu_ms = std::min(r.cpu_ms, (seconds_of(CLOCK_PROCESS_CPUTIME_ID) - c0) * 1e3);
    r.wall_ms = std::min(r.wall_ms, (wall_seconds() - w0) * 1e3);
  }
  return {runs[0], runs[1]};
}

// The F-measure of marks against the track's beats: the harmonic mean of
// the share of beats marked and the share of marks on a beat.
double f_measure(const drum_tracks::Judged& j, std::size_t marks) {
  if (j.asked == 0 || marks == 0) return 0.0;
  const double recall = 1.0 - static_cast<double>(j.unmarked.size()) / static_cast<double>(j.asked);
  const double precision = 1.0 - static_cast<double>(j.stray.size()) / static_cast<double>(marks);
  return recall + precision > 0.0 ? 2.0 * recall * precision / (recall + precision) : 0.0;
}

// Prints one row; its F-measure, and in `met` whether it meets its goal.
double print_row(const std::string& track, const char* which, const drum_tracks::Track& t, const Run& r,
                 bool* met = nullptr) {
  const drum_tracks::Judged j = drum_tracks::judge(t, r.marks);
  const std::size_t marked = j.asked - j.unmarked.size();
  std::string parts;
  if (j.part_shares.size() > 1) {
    parts = " (parts:";
    for (double s : j.part_shares) parts += " " + std::to_string(static_cast<int>(s * 100.0 + 0.5)) + " %";
    parts += ")";
  }
  const std::string shortfall = drum_tracks::shortfall(t, j, r.marks.size());
  const double f = f_measure(j, r.marks.size());
  std::printf("%-44s %-6s %5.1f %% of %3zu beats marked%-22s %3zu stray of %3zu marks  F %.3f %8.2f ms CPU %8.2f ms wall  %s\n",
              track.c_str(), which, 100.0 * static_cast<double>(marked) / static_cast<double>(std::max<std::size_t>(j.asked, 1)),
              j.asked, parts.c_str(), j.stray.size(), r.marks.size(), f, r.cpu_ms, r.wall_ms,
              shortfall.empty() ? "met" : ("FALLS SHORT: " + shortfall).c_str());
  if (met != nullptr) *met = shortfall.empty();
  return f;
}

// The rows of this build's detection that fall short of their goal, or of
// aubio's F-measure.
int g_short_now = 0;

const Detect kNow = [](std::span<const float> s, uint32_t rate) { return vantrel_audio::beats::estimate_beats(s, rate); };
const Detect kBefore = [](std::span<const float> s, uint32_t rate) { return beats_before::estimate_beats(s, rate); };

// aubio's beat tracker with the windows its own command uses at 44.1 kHz
// (1024 samples, hop 512), as long in time at other rates (512 and 256 at
// 22050 Hz): each beat it reports, in seconds.
std::vector<double> aubio_beats(std::span<const float> samples, uint32_t rate) {
  const uint_t kWindow = rate < 33000 ? 512 : 1024, kHop = kWindow / 2;
  std::vector<double> out;
  aubio_tempo_t* tempo = new_aubio_tempo("default", kWindow, kHop, rate);
  if (tempo == nullptr) return out;
  fvec_t* in = new_fvec(kHop);
  fvec_t* beat = new_fvec(2);
  uint_t latest = 0;
  for (std::size_t at = 0; at < samples.size(); at += kHop) {
    for (uint_t i = 0; i < kHop; ++i) in->data[i] = at + i < samples.size() ? samples[at + i] : 0.0f;
    aubio_tempo_do(tempo, in, beat);
    // The beat's place within the block is 0 where it falls on the block's
    // first sample, so a new beat is told by its time; aubio silences the
    // beats it places in a silent block.
    const uint_t last = aubio_tempo_get_last(tempo);
    if (last != latest && (beat->data[0] != 0.0f || aubio_silence_detection(in, aubio_tempo_get_silence(tempo)) == 0)) {
      out.push_back(static_cast<double>(aubio_tempo_get_last_s(tempo)));
    }
    latest = last;
  }
  del_fvec(beat);
  del_fvec(in);
  del_aubio_tempo(tempo);
  return out;
}

// aubio on `samples`, timed at its best of three.
Run aubio_run(const std::vector<float>& samples, uint32_t rate) {
  Run r;
  for (int i = 0; i < std::min(3, g_repeats); ++i) {
    const double c0 = seconds_of(CLOCK_PROCESS_CPUTIME_ID), w0 = wall_seconds();
    r.marks = aubio_beats(samples, rate);
    r.cpu_ms = std::min(r.cpu_ms, (seconds_of(CLOCK_PROCESS_CPUTIME_ID) - c0) * 1e3);
    r.wall_ms = std::min(r.wall_ms, (wall_seconds() - w0) * 1e3);
  }
  return r;
}

// The rows of one track: this build's detection and the one before on
// `samples` (mono at 22050 Hz, as "Detect beats" reads them), aubio on
// `peer` at `peer_rate`. A row of this build counts short where it misses
// its goal or aubio's F-measure.
void rows(const std::string& name, const drum_tracks::Track& t, const std::vector<float>& samples,
          const std::vector<float>& peer, uint32_t peer_rate) {
  const auto [now, before] = timed(kNow, kBefore, samples, 22050);
  bool met = false;
  const double f_now = print_row(name, "now", t, now, &met);
  print_row(name, "before", t, before);
  const double f_peer = print_row(name, "aubio", t, aubio_run(peer, peer_rate));
  if (met && f_now + 1e-9 < f_peer) std::printf("%-44s now    FALLS SHORT: under aubio's F-measure\n", name.c_str());
  if (!met || f_now + 1e-9 < f_peer) ++g_short_now;
}

// The file's sound as "Detect beats" reads it at `rate` (22050 Hz), mono.
std::vector<float> read_as_detected(const std::filesystem::path& path, uint32_t rate = 22050) {
  auto mono = vantrel_decoder::audio::playback::open_audio_source(path, rate);
  std::vector<float> samples;
  if (!mono) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  std::vector<float> block(2 * 16384);
  for (;;) {
    auto n = vantrel_decoder::audio::playback::read_audio_samples(*mono, block);
    if (!n || *n == 0) break;
    for (std::size_t i = 0; i < *n; ++i) samples.push_back(0.5f * (block[2 * i] + block[2 * i + 1]));
  }
  return samples;
}

// `track` written to a stereo file at its own rate: as "Detect beats" reads
// it, and at the file's rate.
std::pair<std::vector<float>, std::vector<float>> as_read(const drum_tracks::Track& track) {
  sound_test::TempDir dir;
  const auto path = dir / "track.wav";
  sound_test::write_wav(path, track.rate, 2, sound_test::to_stereo(track.samples));
  return {read_as_detected(path), read_as_detected(path, track.rate)};
}

// A click track on a 30 fps timeline whose clip gets the "Ramp up" preset:
// the marks each detection places on the timeline against the clicks the
// clip's export mix plays.
void ramped_clicks() {
  const drum_tracks::Track clicks = drum_tracks::clicks(120, 20, 0.25, 0.5, 48000);
  sound_test::TempDir dir;
  const auto path = dir / "clicks.wav";
  sound_test::write_wav(path, 48000, 2, sound_test::to_stereo(clicks.samples));

  ve::Engine engine;
  engine.replace_project(vm::Project::new_("beats", 30, 1));
  auto ok = [&](ve::Action a) {
    auto r = engine.apply(std::move(a));
    if (!r) {
      std::fprintf(stderr, "action failed: %s\n", r.error().to_string().c_str());
      std::exit(1);
    }
    return std::move(r).value();
  };
  const vm::TrackId track = ok(ve::Action::AddTrack{vm::TrackKind::Audio, "A1", std::nullopt})
                                .as<ve::ActionOutcome::Edited>()
                                .change.as<ve::TimelineChange::CreatedTrack>()
                                .track;
  vm::Project project = engine.project();
  vm::MediaSource source;
  source.id = vm::MediaId::next();
  source.path = path;
  source.frame_rate = {1000, 1};
  const auto ms = static_cast<int64_t>(clicks.samples.size() * 1000 / 48000);
  source.duration = {ms, {1000, 1}};
  source.has_audio = true;
  const vm::MediaId media = project.insert_media(source);
  engine.replace_project(std::move(project));
  const vm::ClipId clip = ok(ve::Action::AddClip{track, media, {{0, {1000, 1}}, {ms, {1000, 1}}}, {0, {30, 1}}})
                              .as<ve::ActionOutcome::Edited>()
                              .change.as<ve::TimelineChange::Created>()
                              .clip;
  ok(ve::Action::SetSpeedCurve{clip, *vm::speed_curve_preset("ramp_up")});
  const vm::Clip ramped = *engine.project().clip(clip);

  auto plan = ve::export_audio::plan_export_audio(engine.project());
  const int64_t frames = ramped.timeline.end_value() * 1600;
  std::vector<float> mix(static_cast<std::size_t>(frames) * 2);
  for (int64_t b = 0; b < frames; b += 1600) {
    const int64_t n = std::min<int64_t>(1600, frames - b);
    (void)ve::export_audio::render_export_audio(
        *plan, b, std::span(mix).subspan(static_cast<std::size_t>(b) * 2, static_cast<std::size_t>(n) * 2));
  }
  drum_tracks::Track heard = clicks;
  heard.beats = drum_tracks::hits_heard(mix, 48000);

  auto [now, before] = timed(kNow, kBefore, read_as_detected(path), 22050);
  Run peer = aubio_run(read_as_detected(path, 48000), 48000);
  double f[3] = {};
  bool met = false;
  int row = 0;
  for (auto& [which, r] : {std::pair<const char*, Run&>{"now", now}, std::pair<const char*, Run&>{"before", before},
                           std::pair<const char*, Run&>{"aubio", peer}}) {
    vm::Clip c = ramped;
    c.beats.clear();
    for (double t : r.marks) c.beats.push_back(std::llround(t * 1000.0));
    r.marks.clear();
    if (std::string(which) != "before") {
      for (int64_t p : c.beat_positions()) r.marks.push_back(static_cast<double>(p) / 30.0);
    } else {
      // In proportion to the clip's length, whatever its speed curve.
      for (int64_t b : c.beats) {
        const double at = static_cast<double>(b) / static_cast<double>(ms);
        r.marks.push_back(std::round(at * static_cast<double>(c.timeline.duration.value)) / 30.0);
      }
    }
    f[row] = print_row("clicks 120, ramp up", which, heard, r, row == 0 ? &met : nullptr);
    ++row;
  }
  if (!met || f[0] + 1e-9 < f[2]) ++g_short_now;
}


// The generated corpus: each song's F-measure for this build's detection and
// for aubio's, at the best of the marks its style counts as right, the
// training half and the held-out half reported apart. The held-out half
// must have an F-measure of 0.9 or more on `kHeldOutShare` of its songs and
// a mean F-measure above aubio's; each part's mean may not fall below
// `kLeastMean`.
constexpr double kGoodF = 0.9;
constexpr double kHeldOutShare = 0.9;
constexpr double kLeastMean = 0.9;

struct Half {
  std::size_t songs = 0, good = 0, good_peer = 0;
  double sum = 0.0, sum_peer = 0.0;
};

void generated_rows(const std::vector<uint64_t>& seeds, bool show_marks) {
  std::printf("\ngenerated songs (the best F-measure over the beat%s), the training and held-out halves\n",
              ", twice the beat where felt so, an uneven metre's eighths or counted pulses");
  Half halves[2];
  const unsigned workers = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 6u);
  bool failed = false;
  generated_corpus::each(seeds, workers, true, [&](const generated_corpus::Rendered& r) {
    if (!r.failed.empty()) {
      std::fprintf(stderr, "%s: %s\n", r.song.song.name.c_str(), r.failed.c_str());
      failed = true;
      return;
    }
    const std::vector<double> now = kNow(r.detected, 22050);
    const std::vector<double> peer = aubio_beats(r.native, r.song.rate);
    const double f = generated_corpus::best_f(r.song, now), f_peer = generated_corpus::best_f(r.song, peer);
    const bool train = generated_songs::training(r.seed);
    Half& h = halves[train ? 0 : 1];
    ++h.songs;
    h.sum += f;
    h.sum_peer += f_peer;
    if (f >= kGoodF) ++h.good;
    if (f_peer >= kGoodF) ++h.good_peer;
    std::printf("%-9s %-44s %s  now F %.3f (%3zu marks, %3zu beats)  aubio F %.3f%s\n", train ? "training" : "held-out",
                r.song.song.name.c_str(), r.song.rate == 48000 ? "48 kHz  " : "44.1 kHz", f, now.size(),
                r.song.beats.size(), f_peer, f >= kGoodF ? "" : "  under 0.9");
    if (show_marks) {
      std::printf("  beats:");
      for (double b : r.song.beats) std::printf(" %.2f", b);
      std::printf("\n  marks:");
      for (double m : now) std::printf(" %.2f", m);
      std::printf("\n");
    }
  });
  if (failed) std::exit(2);
  for (int k = 0; k < 2; ++k) {
    const Half& h = halves[k];
    const double n = static_cast<double>(std::max<std::size_t>(h.songs, 1));
    std::printf("%-9s %zu songs: F >= 0.9 on %zu (%.1f %%), mean F %.3f; aubio: F >= 0.9 on %zu (%.1f %%), mean F %.3f\n",
                k == 0 ? "training" : "held-out", h.songs, h.good, 100.0 * static_cast<double>(h.good) / n, h.sum / n,
                h.good_peer, 100.0 * static_cast<double>(h.good_peer) / n, h.sum_peer / n);
    if (h.sum / n < kLeastMean) {
      std::printf("%-9s FALLS SHORT: mean F under %.2f\n", k == 0 ? "training" : "held-out", kLeastMean);
      ++g_short_now;
    }
  }
  const Half& held = halves[1];
  const double n = static_cast<double>(std::max<std::size_t>(held.songs, 1));
  const bool share = static_cast<double>(held.good) >= kHeldOutShare * n, mean = held.sum > held.sum_peer;
  std::printf("held-out  %s\n", share && mean ? "met"
                                               : (std::string("FALLS SHORT:") + (share ? "" : " F >= 0.9 on too few songs;") +
                                                  (mean ? "" : " mean F not above aubio's")).c_str());
  if (!share || !mean) ++g_short_now;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--once") {
    g_repeats = 1;
    --argc;
    ++argv;
  }
  // "--held-out" judges the held-out half of the rounds the weights are
  // fitted on (the odd rounds), alone: more songs than a run judges, for
  // judging a refit.
  if (argc > 1 && std::string(argv[1]) == "--held-out") {
    generated_rows(generated_corpus::half(generated_corpus::seeds(generated_corpus::kFittedRounds), false), false);
    std::printf(g_short_now == 0 ? "now: the held-out half meets its goals\n" : "now: the held-out half falls short\n");
    return g_short_now == 0 ? 0 : 1;
  }
  // "--generated" runs the generated corpus alone; seeds after it, those
  // songs alone, with their beats and marks.
  if (argc > 1 && std::string(argv[1]) == "--generated") {
    std::vector<uint64_t> seeds;
    for (int i = 2; i < argc; ++i) seeds.push_back(std::stoull(argv[i]));
    generated_rows(seeds.empty() ? generated_corpus::seeds() : seeds, !seeds.empty());
    std::printf(g_short_now == 0 ? "now: the generated corpus meets its goals\n" : "now: the generated corpus falls short\n");
    return g_short_now == 0 ? 0 : 1;
  }
  std::vector<drum_tracks::Track> tracks = drum_tracks::judged_tracks();
  tracks.pop_back();  // the plain clicks: judged under the ramp below
  tracks.push_back(drum_tracks::rock("rock 128, 3 minutes", {{128, 384}}));
  std::printf("beat marks within one frame at 24 fps (1/24 s) of the known hits; stray marks are farther from all\n");
  for (const drum_tracks::Track& t : tracks) rows(t.name, t, t.samples, t.samples, t.rate);
  // The funk and the jazz ride from 48 and 44.1 kHz files, as the program
  // reads them.
  std::vector<std::pair<double, bool>> from_files;
  for (double bpm : drum_tracks::kFunkTempos) from_files.emplace_back(bpm, true);
  for (double bpm : drum_tracks::kJazzTempos) from_files.emplace_back(bpm, false);
  for (uint32_t rate : {48000u, 44100u}) {
    for (const auto& [bpm, is_funk] : from_files) {
      const drum_tracks::Track t =
          is_funk ? drum_tracks::funk(bpm, 32, 0.6, rate) : drum_tracks::jazz_ride(bpm, 32, 0.6, rate);
      const auto [detected, native] = as_read(t);
      rows(t.name + ", " + (rate == 48000 ? "48" : "44.1") + " kHz file", t, detected, native, rate);
    }
  }
  // Music rendered from recorded instruments, from 44.1 and 48 kHz files.
  sound_test::TempDir dir;
  for (uint32_t rate : {44100u, 48000u}) {
    for (const rendered_tracks::Song& song : rendered_tracks::judged_songs()) {
      const auto path = dir / "song.wav";
      const std::string failed = rendered_tracks::render(song, path, rate);
      if (!failed.empty()) {
        std::fprintf(stderr, "%s: %s\n", song.name.c_str(), failed.c_str());
        return 2;
      }
      rows(song.name + ", " + (rate == 48000 ? "48" : "44.1") + " kHz file", rendered_tracks::judged(song, rate),
           read_as_detected(path), read_as_detected(path, rate), rate);
    }
  }
  ramped_clicks();
  generated_rows(generated_corpus::seeds(), false);
  if (g_short_now == 0) {
    std::printf("now: every row meets its goal and aubio's F-measure\n");
    return 0;
  }
  std::printf("now: %d rows fall short of their goal or of aubio's F-measure\n", g_short_now);
  return 1;
}
