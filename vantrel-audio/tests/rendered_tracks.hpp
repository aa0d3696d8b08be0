#pragma once
// Music rendered from recorded instrument sounds, with its beats known: the
// notes of a style (drum kit, bass, piano, guitar, organ, pads) are written
// as a Standard MIDI File at run time and played through a General MIDI
// soundfont by the fluidsynth synthesizer (with its reverb) into a WAV file
// at the rate asked for. Both come from Debian's packages (fluidsynth,
// fluid-soundfont-gm), which scripts/setup.sh installs.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drum_tracks.hpp"

namespace rendered_tracks {

// A note: when (in beats from the start) and for how long, on which MIDI
// channel (9 is the drum kit), which key, how hard (1 to 127).
struct Note {
  double at;
  double length;
  int channel;
  int key;
  int velocity;
};

// The General MIDI drum kit's keys.
namespace kit {
constexpr int kick = 36, side_stick = 37, snare = 38, clap = 39, closed_hat = 42, pedal_hat = 44, open_hat = 46,
              crash = 49, ride = 51, shaker = 70, cowbell = 56, conga_high = 63, conga_low = 64, timbale = 65;
}

struct Song {
  std::string name;
  double bpm = 120.0;
  int beats = 32;           // beats of music, each with a beat the marks must find
  int programs[9] = {};     // the General MIDI program of channels 0 to 8
  std::vector<Note> notes;  // in any order
  // What the marks must reach, as for the generated tracks.
  double least_marked = 1.0;
  double most_stray = 0.0;
  bool every_other_will_do = false;
};

inline Song song(std::string name, double bpm, int beats) {
  Song s;
  s.name = std::move(name);
  s.bpm = bpm;
  s.beats = beats;
  return s;
}

// `pattern` (hits within one bar of `bar` beats) repeated for the song's
// length.
inline void every_bar(Song& s, int bar, const std::vector<Note>& pattern) {
  for (int b = 0; b < s.beats; b += bar) {
    for (Note n : pattern) {
      n.at += b;
      if (n.at < s.beats) s.notes.push_back(n);
    }
  }
}

inline Note drum(double at, int key, int velocity = 100) { return {at, 0.1, 9, key, velocity}; }

namespace detail {

inline void var_length(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t bytes[5];
  int n = 0;
  do {
    bytes[n++] = static_cast<uint8_t>(v & 0x7f);
    v >>= 7;
  } while (v != 0);
  while (n-- > 0) out.push_back(static_cast<uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
}

}  // namespace detail

// The song as a Standard MIDI File of one track, 480 ticks a beat.
inline std::vector<uint8_t> midi_file(const Song& s) {
  constexpr int kTicks = 480;
  struct Event {
    uint32_t tick;
    int order;  // note-offs before note-ons at one tick
    std::vector<uint8_t> bytes;
  };
  std::vector<Event> events;
  const auto tempo = static_cast<uint32_t>(std::lround(60e6 / s.bpm));
  events.push_back({0, 0, {0xff, 0x51, 0x03, static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                           static_cast<uint8_t>(tempo)}});
  for (int c = 0; c < 9; ++c) events.push_back({0, 0, {static_cast<uint8_t>(0xc0 | c), static_cast<uint8_t>(s.programs[c])}});
  for (const Note& n : s.notes) {
    const auto on = static_cast<uint32_t>(std::lround(n.at * kTicks));
    const auto off = std::max(on + 1, static_cast<uint32_t>(std::lround((n.at + n.length) * kTicks)));
    const auto ch = static_cast<uint8_t>(n.channel);
    events.push_back({on, 2, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(n.key), static_cast<uint8_t>(n.velocity)}});
    events.push_back({off, 1, {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(n.key), 0}});
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
  std::vector<uint8_t> track;
  uint32_t last = 0;
  for (const Event& e : events) {
    detail::var_length(track, e.tick - last);
    last = e.tick;
    track.insert(track.end(), e.bytes.begin(), e.bytes.end());
  }
  // Two seconds of the last notes ringing out, then the end.
  detail::var_length(track, static_cast<uint32_t>(2.0 * s.bpm / 60.0 * kTicks));
  track.insert(track.end(), {0xff, 0x2f, 0x00});
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, kTicks >> 8, kTicks & 0xff, 'M', 'T', 'r', 'k'};
  const auto size = static_cast<uint32_t>(track.size());
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(size >> shift));
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

inline const char* soundfont() { return "/usr/share/sounds/sf2/FluidR3_GM.sf2"; }

// Renders the song into the WAV file `wav` (16-bit stereo at `rate`); an
// empty string, or what went wrong.
inline std::string render(const Song& s, const std::filesystem::path& wav, uint32_t rate) {
  if (!std::filesystem::exists(soundfont())) {
    return std::string("no soundfont at ") + soundfont() + " (Debian's fluid-soundfont-gm; run scripts/setup.sh)";
  }
  const std::filesystem::path mid = wav.string() + ".mid";
  {
    const std::vector<uint8_t> bytes = midi_file(s);
    std::ofstream f(mid, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string rate_text = std::to_string(rate), out_text = wav.string(), mid_text = mid.string();
  std::fflush(nullptr);  // what is buffered is written once, not again by the child
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execlp("fluidsynth", "fluidsynth", "-n", "-i", "-q", "-g", "0.6", "-r", rate_text.c_str(), "-F",
             out_text.c_str(), soundfont(), mid_text.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return "fluidsynth could not be started";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? "no fluidsynth (Debian's fluidsynth; run scripts/setup.sh)"
                                                           : "fluidsynth failed on " + mid_text;
  }
  if (!std::filesystem::exists(wav) || std::filesystem::file_size(wav) < 1000) return "fluidsynth wrote no sound";
  return "";
}

// What the song's marks are judged against: a beat on every beat of its
// length (the notes' timing, which the synthesizer keeps to the sample).
inline drum_tracks::Track judged(const Song& s, uint32_t rate) {
  drum_tracks::Track t;
  t.name = s.name;
  t.rate = rate;
  for (int b = 0; b < s.beats; ++b) t.beats.push_back(b * 60.0 / s.bpm);
  t.least_marked = s.least_marked;
  t.most_stray = s.most_stray;
  t.every_other_will_do = s.every_other_will_do;
  return t;
}

// ---------------------------------------------------------------------------
// The styles. Programs: 0 piano, 17 organ, 25 nylon guitar, 27 clean
// guitar, 33 fingered bass, 38 synth bass, 48 strings, 61 brass, 81 saw
// lead, 89 warm pad.

// Four-on-the-floor at `bpm`: a kick on every beat, claps on 2 and 4, with
// closed hi-hats on the eighths, open hi-hats on the off-beats, an off-beat
// bass, chord stabs on the off-beats, as asked.
enum FloorParts : unsigned { closed_hats = 1, open_hats = 2, offbeat_bass = 4, stabs = 8, pad = 16 };
inline Song four_on_the_floor(const std::string& name, double bpm, unsigned p, int beats = 32) {
  Song s = song(name, bpm, beats);
  s.programs[0] = 38;
  s.programs[1] = 61;
  s.programs[2] = 89;
  std::vector<Note> bar;
  constexpr int kRoots[] = {45, 45, 41, 43};
  for (int b = 0; b < 4; ++b) {
    bar.push_back(drum(b, kit::kick, 120));
    if (b % 2 == 1) bar.push_back(drum(b, kit::clap, 105));
    if (p & closed_hats) {
      bar.push_back(drum(b, kit::closed_hat, 70));
      if (!(p & open_hats)) bar.push_back(drum(b + 0.5, kit::closed_hat, 85));
    }
    if (p & open_hats) bar.push_back({b + 0.5, 0.25, 9, kit::open_hat, 95});
    if (p & offbeat_bass) bar.push_back({b + 0.5, 0.35, 0, kRoots[b], 110});
    if (p & stabs) {
      for (int k : {57, 60, 64}) bar.push_back({b + 0.5, 0.2, 1, k, 95});
    }
  }
  every_bar(s, 4, bar);
  if (p & pad) {
    for (int b = 0; b < beats; b += 4) {
      for (int k : {57, 60, 64, 69}) s.notes.push_back({static_cast<double>(b), 4.0, 2, k, 60});
    }
  }
  return s;
}

// The reggae one-drop: nothing on 1, the kick and the rim together on 3,
// hi-hats on the eighths; with `band`, the on-beat hi-hats accented, the
// guitar's skank on 2 and 4 and the bass answering the drop, else the
// drums alone, every hi-hat alike.
inline Song one_drop(double bpm, bool band, int beats = 20) {
  Song s = song("one-drop " + std::to_string(static_cast<int>(bpm)) + (band ? ", a band" : ", drums alone"), bpm, beats);
  s.programs[0] = 33;
  s.programs[1] = 27;
  std::vector<Note> bar;
  for (int e = 0; e < 8; ++e) bar.push_back(drum(e * 0.5, kit::closed_hat, band && e % 2 == 1 ? 65 : 80));
  bar.push_back(drum(2, kit::kick, 115));
  bar.push_back(drum(2, kit::side_stick, 110));
  if (band) {
    for (int b : {1, 3}) {
      for (int k : {60, 64, 67}) bar.push_back({static_cast<double>(b), 0.15, 1, k, 85});
    }
    bar.push_back({2.0, 0.45, 0, 43, 100});
    bar.push_back({2.5, 0.45, 0, 46, 90});
    bar.push_back({3.5, 0.4, 0, 48, 90});
  }
  every_bar(s, 4, bar);
  return s;
}

// Syncopated funk: kicks on 1, the "a" of 1, the "and" and the "a" of 3,
// the snare on 2 and 4 with a ghost note on the "e" of 4, hi-hats on the
// sixteenths and the bass on the kicks.
inline Song funk(double bpm, int beats = 32) {
  Song s = song("syncopated funk " + std::to_string(static_cast<int>(bpm)) + ", bass on the kicks", bpm, beats);
  s.programs[0] = 33;
  std::vector<Note> bar;
  for (int x = 0; x < 16; ++x) bar.push_back(drum(x * 0.25, kit::closed_hat, x % 2 == 0 ? 85 : 55));
  for (double k : {0.0, 0.75, 2.5, 2.75}) {
    bar.push_back(drum(k, kit::kick, 115));
    bar.push_back({k, 0.2, 0, k < 1.0 ? 40 : 43, 105});
  }
  bar.push_back(drum(1, kit::snare, 115));
  bar.push_back(drum(3, kit::snare, 115));
  bar.push_back(drum(3.25, kit::snare, 40));
  every_bar(s, 4, bar);
  s.least_marked = 0.75;
  s.most_stray = 0.1;
  return s;
}

// Bossa nova: the side stick on the two-bar clave, the kick on 1 and 3 with
// a softer one on the "and" before each, hi-hats (or a shaker) on the
// eighths, the guitar's chords. The beat, or every other beat, will do.
inline Song bossa_nova(double bpm, bool shaker, int beats = 32) {
  Song s = song("bossa nova " + std::to_string(static_cast<int>(bpm)) + (shaker ? ", shaker" : ", hi-hats"), bpm, beats);
  s.programs[0] = 33;
  s.programs[1] = 25;
  std::vector<Note> bars;
  for (int e = 0; e < 16; ++e) bars.push_back(drum(e * 0.5, shaker ? kit::shaker : kit::closed_hat, e % 2 == 0 ? 75 : 60));
  for (int e : {0, 3, 6, 10, 13}) bars.push_back(drum(e * 0.5, kit::side_stick, 95));
  for (int b = 0; b < 8; b += 2) {
    bars.push_back(drum(b, kit::kick, 100));
    bars.push_back(drum(b + 1.5, kit::kick, 70));
    bars.push_back({static_cast<double>(b), 1.4, 0, b % 4 == 0 ? 38 : 45, 95});
    bars.push_back({b + 1.5, 0.45, 0, b % 4 == 0 ? 45 : 40, 80});
  }
  for (double at : {0.0, 1.5, 3.0, 4.5, 6.0}) {
    for (int k : {50, 57, 60, 65}) bars.push_back({at, 0.9, 1, k, 70});
  }
  every_bar(s, 8, bars);
  s.every_other_will_do = true;
  return s;
}

// Rock with a band: kick on 1 and 3, snare on 2 and 4, eighth hi-hats, a
// bass on the eighths and piano chords on the beats.
inline Song rock(double bpm, int beats = 32) {
  Song s = song("band rock " + std::to_string(static_cast<int>(bpm)), bpm, beats);
  s.programs[0] = 33;
  s.programs[1] = 0;
  std::vector<Note> bar;
  for (int b = 0; b < 4; ++b) {
    bar.push_back(drum(b, b % 2 == 0 ? kit::kick : kit::snare, 110));
    bar.push_back(drum(b, kit::closed_hat, 80));
    bar.push_back(drum(b + 0.5, kit::closed_hat, 70));
    bar.push_back({static_cast<double>(b), 0.45, 0, 40, 95});
    bar.push_back({b + 0.5, 0.45, 0, 40, 80});
    for (int k : {52, 56, 59}) bar.push_back({static_cast<double>(b), 0.9, 1, k, 75});
  }
  every_bar(s, 4, bar);
  return s;
}

// A shuffle: the hi-hats and the bass on the swung eighths (the beat and
// two thirds of the way to the next), kick on 1 and 3, snare on 2 and 4.
inline Song shuffle(double bpm, int beats = 32) {
  Song s = song("shuffle " + std::to_string(static_cast<int>(bpm)), bpm, beats);
  s.programs[0] = 33;
  std::vector<Note> bar;
  constexpr int kWalk[] = {40, 44, 47, 49};
  for (int b = 0; b < 4; ++b) {
    bar.push_back(drum(b, b % 2 == 0 ? kit::kick : kit::snare, 110));
    bar.push_back(drum(b, kit::closed_hat, 85));
    bar.push_back(drum(b + 2.0 / 3.0, kit::closed_hat, 65));
    bar.push_back({static_cast<double>(b), 0.55, 0, kWalk[b], 95});
    bar.push_back({b + 2.0 / 3.0, 0.3, 0, kWalk[b] + 12, 75});
  }
  every_bar(s, 4, bar);
  return s;
}

// A waltz: the bass on 1, piano chords on 2 and 3, a light brush on each.
inline Song waltz(double bpm, int beats = 30) {
  Song s = song("waltz " + std::to_string(static_cast<int>(bpm)), bpm, beats);
  s.programs[0] = 33;
  s.programs[1] = 0;
  std::vector<Note> bar = {{0.0, 0.9, 0, 43, 100}};
  for (int b = 0; b < 3; ++b) bar.push_back(drum(b, kit::closed_hat, b == 0 ? 75 : 55));
  for (int b : {1, 2}) {
    for (int k : {59, 62, 67}) bar.push_back({static_cast<double>(b), 0.8, 1, k, 80});
  }
  every_bar(s, 3, bar);
  return s;
}

// A slow 12/8 blues: the triplets on the ride, kick on 1 and 3, snare on 2
// and 4, organ chords on every beat.
inline Song twelve_eight(double bpm, int beats = 24) {
  Song s = song("12/8 blues " + std::to_string(static_cast<int>(bpm)), bpm, beats);
  s.programs[1] = 17;
  std::vector<Note> bar;
  for (int b = 0; b < 4; ++b) {
    bar.push_back(drum(b, b % 2 == 0 ? kit::kick : kit::snare, 105));
    for (int t = 0; t < 3; ++t) bar.push_back(drum(b + t / 3.0, kit::ride, t == 0 ? 90 : 60));
    for (int k : {48, 52, 55, 58}) bar.push_back({static_cast<double>(b), 0.9, 1, k, 70});
  }
  every_bar(s, 4, bar);
  return s;
}

// A swing band: the ride's pattern, the hi-hat's foot on 2 and 4 and a
// walking bass on every beat.
inline Song swing(double bpm, int beats = 40) {
  Song s = song("band swing " + std::to_string(static_cast<int>(bpm)), bpm, beats);
  s.programs[0] = 32;
  std::vector<Note> bar;
  constexpr int kWalk[] = {36, 40, 43, 45};
  for (int b = 0; b < 4; ++b) {
    bar.push_back(drum(b, kit::ride, 95));
    if (b % 2 == 1) {
      bar.push_back(drum(b, kit::pedal_hat, 80));
      bar.push_back(drum(b + 2.0 / 3.0, kit::ride, 65));
    }
    bar.push_back({static_cast<double>(b), 0.9, 0, kWalk[b], 100});
  }
  every_bar(s, 4, bar);
  return s;
}

// A piano ballad: the left hand's root on 1 and 3, chords on every beat.
inline Song piano_ballad(double bpm, int beats = 24) {
  Song s = song("piano ballad " + std::to_string(static_cast<int>(bpm)), bpm, beats);
  std::vector<Note> bar;
  for (int b = 0; b < 4; ++b) {
    if (b % 2 == 0) bar.push_back({static_cast<double>(b), 1.9, 0, 36, 90});
    for (int k : {60, 64, 67}) bar.push_back({static_cast<double>(b), 0.9, 0, k, 75});
  }
  every_bar(s, 4, bar);
  return s;
}

// Boom-bap: the kick on 1 and the "and" of 3 (and the "a" of 2), the snare
// on 2 and 4, swung sixteenth hi-hats, a bass on the kicks.
inline Song boom_bap(double bpm, int beats = 32) {
  Song s = song("boom-bap " + std::to_string(static_cast<int>(bpm)), bpm, beats);
  s.programs[0] = 33;
  std::vector<Note> bar;
  for (int b = 0; b < 4; ++b) {
    bar.push_back(drum(b, kit::closed_hat, 80));
    bar.push_back(drum(b + 0.5, kit::closed_hat, 75));
    if (b % 2 == 1) bar.push_back(drum(b, kit::snare, 115));
  }
  for (double k : {0.0, 1.75, 2.5}) {
    bar.push_back(drum(k, kit::kick, 115));
    bar.push_back({k, 0.3, 0, 38, 100});
  }
  every_bar(s, 4, bar);
  return s;
}

// The songs the marks are judged by: four-on-the-floor in six arrangements,
// the one-drop, funk with its bass and bossa nova, which were marked off
// the beat or at the wrong level, and styles that were marked on the beat
// and must stay so.
inline std::vector<Song> judged_songs() {
  std::vector<Song> out;
  out.push_back(four_on_the_floor("house 124: kick, claps, hi-hats", 124, closed_hats));
  out.push_back(four_on_the_floor("house 126: open hi-hats", 126, closed_hats | open_hats));
  out.push_back(four_on_the_floor("house 122: off-beat bass", 122, closed_hats | offbeat_bass));
  out.push_back(four_on_the_floor("house 128: off-beat bass, open hi-hats", 128, closed_hats | open_hats | offbeat_bass));
  out.push_back(four_on_the_floor("disco 120: chord stabs", 120, closed_hats | stabs));
  out.push_back(four_on_the_floor("dance pop 125: kick, claps, a pad", 125, pad));
  // Long enough for the tracker to go over to the off-beat bass partway and
  // come back to the kicks later.
  out.push_back(four_on_the_floor("house 126: off-beat bass, 96 beats", 126, closed_hats | offbeat_bass, 96));
  out.push_back(one_drop(75, false));
  out.push_back(one_drop(75, true));
  out.push_back(funk(100));
  for (double bpm : {110.0, 120.0, 130.0}) out.push_back(bossa_nova(bpm, bpm == 120.0));
  // Long enough for the tracker to follow the kicks and the clave a dotted
  // quarter apart more than once, with steady bars between.
  Song long_bossa = bossa_nova(125, false, 64);
  long_bossa.name += ", 64 beats";
  out.push_back(long_bossa);
  out.push_back(rock(120));
  out.push_back(shuffle(100));
  out.push_back(waltz(150));
  out.push_back(twelve_eight(60));
  out.push_back(swing(180));
  out.push_back(piano_ballad(70));
  out.push_back(boom_bap(90));
  return out;
}

}  // namespace rendered_tracks
