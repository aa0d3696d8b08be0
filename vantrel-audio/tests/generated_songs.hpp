#pragma once
// Songs written from a seed, for judging beat marks on music the detection
// was not tuned on. A seed picks a style (the seed modulo the number of
// styles) and, from its own random stream, the tempo within the style's
// range, the instruments, the swing, where the fills and breaks fall, the
// length, the silence before the music and the file's rate (44.1 or
// 48 kHz). The notes are rendered as rendered_tracks renders them
// (fluidsynth and the General MIDI soundfont).
//
// Each song knows its beats, and the marks that count as right: the beat
// itself; twice the beat where a slow song is felt so; for an uneven metre
// (7/8, 9/8) every eighth or the pulses the bar is counted in.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rendered_tracks.hpp"

namespace generated_songs {

using rendered_tracks::Note;
namespace kit = rendered_tracks::kit;

// A small random stream whose numbers are the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 0x9e3779b97f4a7c15ull + 0x632be59bd9b4e019ull) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi).
  double uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // Uniform in [lo, hi].
  int integer(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
  bool chance(double p) { return uniform(0.0, 1.0) < p; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[static_cast<std::size_t>(next() % v.size())];
  }

 private:
  uint64_t state_;
};

// What a style's bar writer is given: the bar's first beat, its number, the
// random stream, and the song's choices.
struct Bar {
  double at = 0.0;      // the bar's first beat
  int index = 0;        // the bar's number from 0
  bool fill = false;    // the drums play a fill in the bar's last beat
  bool breakdown = false;  // the drums rest (the other parts play on)
  double swing = 0.0;   // how late the off-beat eighths fall, in beats
  int root = 40;        // the bass's root this bar
  Random* random = nullptr;
};

struct Generated {
  rendered_tracks::Song song;
  std::string style;
  uint32_t rate = 44100;
  double lead = 0.0;  // seconds of silence before the first beat
  std::vector<double> beats;  // seconds
  // Each set of marks that counts as right, the beats themselves first.
  std::vector<std::vector<double>> accepted;
};

struct Style {
  std::string name;
  double slowest, fastest;  // beats a minute
  int bar;                  // beats a bar
  bool felt_double = false;  // twice the beat counts as right
  std::vector<int> pulses;   // an uneven metre's counted groups, in beats
  bool drums = true;         // fills and breaks apply
  std::function<void(std::vector<Note>&, const Bar&)> write;
};

namespace parts {

inline int vel(const Bar& b, int v) { return std::clamp(v + b.random->integer(-8, 8), 1, 127); }
inline void hit(std::vector<Note>& out, const Bar& b, double at, int key, int v) {
  if (!b.breakdown) out.push_back({b.at + at, 0.1, 9, key, vel(b, v)});
}
inline void note(std::vector<Note>& out, const Bar& b, double at, double length, int channel, int key, int v) {
  out.push_back({b.at + at, length, channel, key, vel(b, v)});
}
inline void chord(std::vector<Note>& out, const Bar& b, double at, double length, int channel, int root, int v,
                  bool minor = false) {
  for (int k : {0, minor ? 3 : 4, 7}) note(out, b, at, length, channel, root + k, v);
}
// An eighth-note position, swung.
inline double eighth(const Bar& b, int e) { return e * 0.5 + (e % 2 == 1 ? b.swing : 0.0); }
// A fill over the bar's last beat: snare and toms on the sixteenths.
inline void fill(std::vector<Note>& out, const Bar& b, int bar_beats) {
  constexpr int kToms[] = {38, 48, 45, 41};
  for (int x = 0; x < 4; ++x) out.push_back({b.at + bar_beats - 1 + 0.25 * x, 0.1, 9, kToms[x], vel(b, 100)});
}
inline void hats(std::vector<Note>& out, const Bar& b, int beats, int key = kit::closed_hat, int on = 85, int off = 65) {
  for (int e = 0; e < 2 * beats; ++e) hit(out, b, eighth(b, e), key, e % 2 == 0 ? on : off);
}

}  // namespace parts

// The styles, each a bar writer. Channels: 0 bass, 1 chords, 2 a second
// instrument, 9 the drum kit.
inline const std::vector<Style>& styles() {
  using namespace parts;
  static const std::vector<Style> all = [] {
    std::vector<Style> s;
    auto add = [&](Style st) { s.push_back(std::move(st)); };
    // Rock and pop: kick on 1 and 3, snare on 2 and 4, eighth hi-hats, an
    // eighth-note bass, chords on the beats.
    add({"rock", 100, 150, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) hit(o, b, k, k % 2 ? kit::snare : kit::kick, 110);
           hats(o, b, 4);
           for (int e = 0; e < 8; ++e) note(o, b, eighth(b, e), 0.4, 0, b.root, e % 2 ? 80 : 95);
           for (int k = 0; k < 4; ++k) chord(o, b, k, 0.9, 1, b.root + 12, 70);
         }});
    // The common pop beat at 85 to 100: kick on 1, 3 and the "and" of 3.
    add({"pop", 85, 100, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (double k : {0.0, 2.0, 2.5}) hit(o, b, k, kit::kick, 112);
           for (int k : {1, 3}) hit(o, b, k, kit::snare, 110);
           hats(o, b, 4);
           for (int e = 0; e < 8; ++e) note(o, b, eighth(b, e), 0.4, 0, b.root, e % 2 ? 80 : 95);
           for (int k = 0; k < 4; k += 2) chord(o, b, k, 1.8, 1, b.root + 12, 65);
         }});
    add({"cumbia", 84, 96, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           // The güira on the eighths, the conga's open tone on the "and" of 2 and 4.
           for (int e = 0; e < 8; ++e) hit(o, b, eighth(b, e), kit::shaker, e % 2 ? 60 : 85);
           for (int k : {0, 2}) hit(o, b, k, kit::kick, 105);
           hit(o, b, 1.5, kit::conga_high, 95);
           hit(o, b, 3.5, kit::conga_high, 95);
           hit(o, b, 1, kit::side_stick, 80);
           hit(o, b, 3, kit::side_stick, 80);
           note(o, b, 0, 0.9, 0, b.root, 100);
           note(o, b, 1.5, 0.4, 0, b.root + 7, 85);
           note(o, b, 2, 0.9, 0, b.root + 5, 100);
           note(o, b, 3.5, 0.4, 0, b.root + 7, 85);
           for (int k = 0; k < 4; ++k) chord(o, b, k + 0.5, 0.3, 1, b.root + 12, 75);
         }});
    add({"reggaeton", 90, 100, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           // The dembow: kick on every beat, the snare on the "a" of 1 and the "and" of 2.
           for (int k = 0; k < 4; ++k) hit(o, b, k, kit::kick, 115);
           for (double x : {0.75, 1.5, 2.75, 3.5}) hit(o, b, x, kit::snare, 105);
           hats(o, b, 4, kit::closed_hat, 70, 60);
           for (int k = 0; k < 4; ++k) note(o, b, k, 0.7, 0, b.root, 100);
           chord(o, b, 0, 3.8, 2, b.root + 24, 55, true);
         }});
    add({"one-drop", 70, 82, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           hats(o, b, 4, kit::closed_hat, 80, 65);
           hit(o, b, 2, kit::kick, 115);
           hit(o, b, 2, kit::side_stick, 110);
           for (int k : {1, 3}) chord(o, b, k, 0.2, 1, b.root + 24, 85);
           note(o, b, 2, 0.45, 0, b.root, 100);
           note(o, b, 2.5, 0.45, 0, b.root + 3, 90);
           note(o, b, 3.5, 0.4, 0, b.root + 5, 90);
         }});
    // A 12/8 shuffle: the beat a dotted quarter, the triplet's first and
    // last on the hi-hats and bass.
    add({"12/8 shuffle", 64, 84, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) {
             hit(o, b, k, k % 2 ? kit::snare : kit::kick, 110);
             hit(o, b, k, kit::closed_hat, 85);
             hit(o, b, k + 2.0 / 3.0, kit::closed_hat, 65);
             note(o, b, k, 0.55, 0, b.root + (k % 2) * 4, 95);
             note(o, b, k + 2.0 / 3.0, 0.3, 0, b.root + 12, 75);
           }
         }});
    add({"12/8 blues", 46, 60, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) {
             hit(o, b, k, k % 2 ? kit::snare : kit::kick, 105);
             for (int t = 0; t < 3; ++t) hit(o, b, k + t / 3.0, kit::ride, t == 0 ? 90 : 62);
             for (int t = 0; t < 3; ++t) chord(o, b, k + t / 3.0, 0.3, 1, b.root + 12, t == 0 ? 70 : 50);
             note(o, b, k, 0.9, 0, b.root, 95);
           }
         }});
    // House: kick on every beat, claps on 2 and 4, open hi-hats on the
    // off-beats, an off-beat bass, off-beat chord stabs.
    add({"house, open hats", 120, 130, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) {
             hit(o, b, k, kit::kick, 120);
             hit(o, b, k + 0.5, kit::open_hat, 95);
             hit(o, b, k, kit::closed_hat, 65);
           }
           for (int k : {1, 3}) hit(o, b, k, kit::clap, 105);
           chord(o, b, 0, 3.8, 2, b.root + 24, 50, true);
         }});
    add({"house, off-beat bass", 120, 130, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) {
             hit(o, b, k, kit::kick, 120);
             hit(o, b, k, kit::closed_hat, 70);
             hit(o, b, k + 0.5, kit::closed_hat, 85);
             note(o, b, k + 0.5, 0.35, 0, b.root, 110);
           }
           for (int k : {1, 3}) hit(o, b, k, kit::clap, 105);
         }});
    add({"house, stabs", 120, 130, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) {
             hit(o, b, k, kit::kick, 120);
             hit(o, b, k + 0.5, kit::open_hat, 90);
             note(o, b, k + 0.5, 0.35, 0, b.root, 105);
             chord(o, b, k + 0.5, 0.2, 1, b.root + 24, 95, true);
           }
           for (int k : {1, 3}) hit(o, b, k, kit::clap, 100);
         }});
    add({"disco", 110, 128, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) {
             hit(o, b, k, kit::kick, 118);
             hit(o, b, k + 0.5, kit::open_hat, 85);
             note(o, b, k, 0.3, 0, b.root, 100);
             note(o, b, k + 0.5, 0.3, 0, b.root + 12, 95);
           }
           for (int k : {1, 3}) hit(o, b, k, kit::snare, 105);
           for (int k = 0; k < 4; ++k) chord(o, b, k, 0.4, 1, b.root + 24, 70);
         }});
    add({"salsa", 170, 195, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           // The cáscara on the timbale's shell, the conga's tumbao on 4 and its "and",
           // the bass's anticipated tumbao (the "and" of 2 and 4).
           for (double x : {0.0, 1.0, 1.5, 2.5, 3.0}) hit(o, b, x, kit::timbale, 85);
           hit(o, b, 3, kit::conga_low, 100);
           hit(o, b, 3.5, kit::conga_low, 100);
           hit(o, b, 1, kit::side_stick, 70);
           for (int k = 0; k < 4; ++k) hit(o, b, k, kit::cowbell, k == 0 ? 95 : 75);
           note(o, b, 1.5, 1.4, 0, b.root, 105);
           note(o, b, 3, 0.9, 0, b.root + 7, 100);
           for (double x : {0.0, 0.5, 1.5, 2.0, 3.0, 3.5}) chord(o, b, x, 0.2, 1, b.root + 24, 70);
         }});
    add({"bossa nova", 100, 130, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int e = 0; e < 8; ++e) hit(o, b, e * 0.5, kit::closed_hat, e % 2 ? 60 : 75);
           const bool second = b.index % 2 == 1;
           for (double x : second ? std::vector<double>{1.0, 2.5} : std::vector<double>{0.0, 1.5, 3.0})
             hit(o, b, x, kit::side_stick, 95);
           for (int k : {0, 2}) {
             hit(o, b, k, kit::kick, 100);
             hit(o, b, k + 1.5, kit::kick, 70);
             note(o, b, k, 1.4, 0, k ? b.root + 7 : b.root, 95);
             note(o, b, k + 1.5, 0.45, 0, b.root + 7, 80);
           }
           for (double x : {0.0, 1.5, 3.0}) chord(o, b, x, 0.9, 1, b.root + 22, 70, true);
         }});
    // Uneven metres, counted in eighths: 7/8 as 2+2+3 and 3+2+2, 9/8 as 2+2+2+3.
    auto uneven = [](std::vector<int> groups) {
      return [groups](std::vector<Note>& o, const Bar& b) {
        int at = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
          hit(o, b, at, g == 0 ? kit::kick : (g % 2 ? kit::snare : kit::kick), g == 0 ? 115 : 100);
          note(o, b, at, 0.8 * groups[g], 0, b.root + (g % 2) * 7, g == 0 ? 100 : 85);
          chord(o, b, at, 0.8, 1, b.root + 24, 65, true);
          at += groups[g];
        }
        for (int e = 0; e < at; ++e) hit(o, b, e, kit::closed_hat, 70);
      };
    };
    add({"7/8, 2+2+3", 160, 200, 7, false, {2, 2, 3}, true, uneven({2, 2, 3})});
    add({"7/8, 3+2+2", 160, 200, 7, false, {3, 2, 2}, true, uneven({3, 2, 2})});
    add({"9/8, 2+2+2+3", 160, 200, 9, false, {2, 2, 2, 3}, true, uneven({2, 2, 2, 3})});
    add({"5/4", 100, 140, 5, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 5; ++k) hit(o, b, k, k == 0 || k == 3 ? kit::kick : kit::snare, k == 0 ? 115 : 95);
           hats(o, b, 5);
           for (int k = 0; k < 5; ++k) note(o, b, k, 0.8, 0, b.root + (k == 3 ? 7 : 0), 95);
         }});
    add({"waltz", 110, 180, 3, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           note(o, b, 0, 0.9, 0, b.root, 100);
           for (int k = 0; k < 3; ++k) hit(o, b, k, kit::closed_hat, k == 0 ? 75 : 55);
           for (int k : {1, 2}) chord(o, b, k, 0.8, 1, b.root + 19, 80);
         }});
    add({"drum and bass", 165, 178, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (double k : {0.0, 2.5}) hit(o, b, k, kit::kick, 118);
           for (int k : {1, 3}) hit(o, b, k, kit::snare, 115);
           hats(o, b, 4, kit::ride, 75, 60);
           note(o, b, 0, 1.9, 0, b.root, 105);
           note(o, b, 2.5, 1.4, 0, b.root + 3, 100);
           chord(o, b, 0, 3.8, 2, b.root + 24, 50, true);
         }});
    // Trap, felt either at its beat or twice it: the snare on 3, rolling hi-hats.
    add({"trap", 64, 76, 4, true, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (double k : {0.0, 0.75, 2.5}) hit(o, b, k, kit::kick, 120);
           hit(o, b, 2, kit::clap, 115);
           for (int x = 0; x < 16; ++x) hit(o, b, x * 0.25, kit::closed_hat, x % 4 == 0 ? 85 : (x % 2 ? 55 : 70));
           note(o, b, 0, 2.0, 0, b.root - 12, 110);
           note(o, b, 2.5, 1.4, 0, b.root - 9, 105);
         }});
    add({"metal", 150, 195, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int e = 0; e < 8; ++e) hit(o, b, e * 0.5, kit::kick, e % 2 ? 95 : 110);
           for (int k : {1, 3}) hit(o, b, k, kit::snare, 118);
           for (int k = 0; k < 4; ++k) hit(o, b, k, kit::ride, 80);
           if (b.index % 4 == 0) hit(o, b, 0, kit::crash, 110);
           for (int e = 0; e < 8; ++e) note(o, b, e * 0.5, 0.4, 0, b.root, 100);
           for (int e = 0; e < 8; ++e) note(o, b, e * 0.5, 0.4, 1, b.root + 12, 90);
         }});
    add({"punk", 160, 200, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) hit(o, b, k, k % 2 ? kit::snare : kit::kick, 115);
           hats(o, b, 4, kit::crash, 80, 70);
           for (int e = 0; e < 8; ++e) note(o, b, e * 0.5, 0.4, 0, b.root, 100);
           for (int e = 0; e < 8; ++e) chord(o, b, e * 0.5, 0.4, 1, b.root + 12, 85);
         }});
    add({"ska", 130, 170, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) hit(o, b, k, k % 2 ? kit::snare : kit::kick, 105);
           hats(o, b, 4, kit::closed_hat, 75, 75);
           for (int k = 0; k < 4; ++k) chord(o, b, k + 0.5, 0.2, 1, b.root + 24, 95);
           for (int k = 0; k < 4; ++k) note(o, b, k, 0.8, 0, b.root + (k % 2) * 7, 95);
         }});
    add({"samba", 90, 110, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           // The surdo's answer on 2 and 4 stronger, the ganzá on the sixteenths.
           for (int x = 0; x < 16; ++x) hit(o, b, x * 0.25, kit::shaker, x % 4 == 0 ? 85 : (x % 4 == 3 ? 75 : 55));
           hit(o, b, 0, kit::conga_low, 85);
           hit(o, b, 1, kit::kick, 115);
           hit(o, b, 2, kit::conga_low, 85);
           hit(o, b, 3, kit::kick, 115);
           for (double x : {0.0, 0.75, 1.5, 2.5, 3.25}) hit(o, b, x, kit::side_stick, 80);
           note(o, b, 0, 0.9, 0, b.root, 95);
           note(o, b, 1, 0.9, 0, b.root + 7, 95);
           note(o, b, 2, 0.9, 0, b.root, 95);
           note(o, b, 3, 0.9, 0, b.root + 7, 95);
         }});
    add({"afrobeat", 100, 125, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (double k : {0.0, 1.5, 2.5}) hit(o, b, k, kit::kick, 110);
           for (int k : {1, 3}) hit(o, b, k, kit::snare, 100);
           for (int x = 0; x < 16; ++x) hit(o, b, x * 0.25, kit::closed_hat, x % 2 ? 50 : 75);
           for (double x : {0.0, 0.75, 1.5, 2.5, 3.0}) hit(o, b, x, kit::cowbell, 75);
           for (double x : {0.0, 0.75, 1.5, 2.0, 3.0}) note(o, b, x, 0.3, 0, b.root + (x > 1.9 ? 5 : 0), 95);
           for (double x : {0.5, 1.5, 2.5, 3.5}) chord(o, b, x, 0.2, 1, b.root + 24, 80, true);
         }});
    add({"gospel", 68, 90, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) hit(o, b, k, k % 2 ? kit::snare : kit::kick, 105);
           for (int e = 0; e < 8; ++e) hit(o, b, eighth(b, e), kit::closed_hat, e % 2 ? 55 : 75);
           for (int k = 0; k < 4; ++k) chord(o, b, k, 0.9, 1, b.root + 12, 75);
           chord(o, b, 0, 3.8, 2, b.root + 12, 55);
           note(o, b, 0, 1.9, 0, b.root, 95);
           note(o, b, 2, 1.9, 0, b.root + 5, 95);
         }});
    add({"country", 100, 135, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           // The train beat's snare on the eighths, the bass's boom and the guitar's chick.
           for (int e = 0; e < 8; ++e) hit(o, b, eighth(b, e), kit::snare, e % 2 ? 50 : (e % 4 == 2 ? 100 : 70));
           for (int k : {0, 2}) hit(o, b, k, kit::kick, 105);
           for (int k = 0; k < 4; ++k) {
             if (k % 2 == 0) note(o, b, k, 0.8, 0, b.root + (k == 2 ? 7 : 0), 100);
             else chord(o, b, k, 0.3, 1, b.root + 24, 85);
           }
         }});
    // A band's ballad, felt at its beat or twice it.
    add({"ballad", 58, 76, 4, true, {}, true, [](std::vector<Note>& o, const Bar& b) {
           hit(o, b, 0, kit::kick, 100);
           hit(o, b, 2, kit::snare, 95);
           hit(o, b, 2.5, kit::kick, 80);
           for (int e = 0; e < 8; ++e) hit(o, b, e * 0.5, kit::closed_hat, e % 2 ? 50 : 65);
           note(o, b, 0, 1.9, 0, b.root, 90);
           note(o, b, 2, 1.9, 0, b.root + 5, 90);
           for (int k = 0; k < 4; ++k) chord(o, b, k, 0.95, 1, b.root + 24, 65);
         }});
    add({"solo piano", 60, 96, 4, true, {}, false, [](std::vector<Note>& o, const Bar& b) {
           note(o, b, 0, 1.9, 1, b.root - 4, 90);
           note(o, b, 2, 1.9, 1, b.root + 3, 85);
           for (int k = 0; k < 4; ++k) chord(o, b, k, 0.9, 1, b.root + 20, k == 0 ? 80 : 65);
           for (int e = 1; e < 8; e += 2) note(o, b, e * 0.5, 0.4, 1, b.root + 32, 50);
         }});
    add({"solo guitar", 76, 112, 4, false, {}, false, [](std::vector<Note>& o, const Bar& b) {
           // Fingerpicking: the thumb on every beat, the fingers on the off-beats.
           constexpr int kUp[] = {16, 19, 24, 19};
           for (int k = 0; k < 4; ++k) {
             note(o, b, k, 0.9, 1, b.root + (k % 2 ? 7 : 0), 95);
             note(o, b, k + 0.5 + b.swing, 0.4, 1, b.root + kUp[k], 65);
           }
         }});
    add({"funk", 90, 115, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int x = 0; x < 16; ++x) hit(o, b, x * 0.25, kit::closed_hat, x % 2 ? 55 : 85);
           for (double k : {0.0, 0.75, 2.5, 2.75}) {
             hit(o, b, k, kit::kick, 115);
             note(o, b, k, 0.2, 0, b.root, 105);
           }
           for (int k : {1, 3}) hit(o, b, k, kit::snare, 115);
           hit(o, b, 3.25, kit::snare, 40);
           for (double x : {0.5, 1.5, 2.0, 3.5}) chord(o, b, x, 0.15, 1, b.root + 24, 80, true);
         }});
    add({"swing", 120, 200, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) {
             hit(o, b, k, kit::ride, 95);
             if (k % 2) {
               hit(o, b, k, kit::pedal_hat, 80);
               hit(o, b, k + 2.0 / 3.0, kit::ride, 65);
             }
             note(o, b, k, 0.9, 0, b.root + (k * 5) % 12, 100);
           }
         }});
    add({"boom-bap", 84, 96, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           hats(o, b, 4, kit::closed_hat, 80, 72);
           for (int k : {1, 3}) hit(o, b, k, kit::snare, 115);
           for (double k : {0.0, 1.75, 2.5}) {
             hit(o, b, k, kit::kick, 115);
             note(o, b, k, 0.3, 0, b.root, 100);
           }
         }});
    add({"dance pop", 118, 130, 4, false, {}, true, [](std::vector<Note>& o, const Bar& b) {
           for (int k = 0; k < 4; ++k) hit(o, b, k, kit::kick, 118);
           for (int k : {1, 3}) hit(o, b, k, kit::clap, 105);
           for (int k = 0; k < 4; ++k) note(o, b, k, 0.45, 0, b.root, 95);
           chord(o, b, 0, 3.9, 2, b.root + 24, 60);
         }});
    add({"rock ballad 6/8", 50, 66, 2, true, {}, true, [](std::vector<Note>& o, const Bar& b) {
           // Two dotted-quarter beats a bar, the eighths on the hi-hats.
           hit(o, b, 0, kit::kick, 105);
           hit(o, b, 1, kit::snare, 100);
           for (int t = 0; t < 6; ++t) hit(o, b, t / 3.0, kit::closed_hat, t % 3 ? 55 : 75);
           for (int t = 0; t < 6; ++t) note(o, b, t / 3.0, 0.3, 1, b.root + 24 + (t % 3) * 4, 60);
           note(o, b, 0, 1.9, 0, b.root, 90);
         }});
    return s;
  }();
  return all;
}

// The song of `seed`.
inline Generated generate(uint64_t seed) {
  const std::vector<Style>& all = styles();
  const Style& style = all[seed % all.size()];
  Random random(seed);
  Generated g;
  g.style = style.name;
  const double bpm = std::round(random.uniform(style.slowest, style.fastest + 1.0) * 2.0) / 2.0;
  g.rate = random.chance(0.5) ? 44100 : 48000;
  g.lead = random.chance(0.3) ? 0.0 : random.uniform(0.05, 3.0);
  // About 20 s of music, in whole bars.
  const double seconds = random.uniform(14.0, 24.0);
  const int bars = std::max(4, static_cast<int>(seconds * bpm / 60.0 / style.bar));
  const int beats = bars * style.bar;
  rendered_tracks::Song& s = g.song;
  s = rendered_tracks::song(style.name + " " + std::to_string(static_cast<int>(bpm)) + " (seed " + std::to_string(seed) + ")",
                            bpm, beats);
  s.programs[0] = random.pick(std::vector<int>{32, 33, 34, 35, 38});
  s.programs[1] = random.pick(std::vector<int>{0, 1, 4, 16, 24, 25, 27, 29});
  s.programs[2] = random.pick(std::vector<int>{48, 50, 61, 81, 89, 91});
  if (!style.drums) s.programs[1] = style.name == "solo guitar" ? random.pick(std::vector<int>{24, 25, 26}) : 0;
  const bool swung = style.pulses.empty() && random.chance(0.35);
  const double swing = swung ? random.uniform(0.02, 0.12) : 0.0;
  const int fill_every = random.pick(std::vector<int>{0, 4, 8});
  const int break_at = style.drums && bars >= 8 && random.chance(0.3) ? random.integer(2, bars - 3) : -1;
  const int key = random.integer(36, 45);
  std::vector<int> progression;
  for (int i = 0; i < 4; ++i) progression.push_back(key + random.pick(std::vector<int>{0, 5, 7, 9, 3}));
  for (int i = 0; i < bars; ++i) {
    Bar bar;
    bar.at = static_cast<double>(i * style.bar);
    bar.index = i;
    bar.breakdown = i == break_at;
    bar.fill = style.drums && fill_every > 0 && i % fill_every == fill_every - 1 && !bar.breakdown;
    bar.swing = swing;
    bar.root = progression[static_cast<std::size_t>(i % 4)];
    bar.random = &random;
    std::vector<Note> notes;
    style.write(notes, bar);
    if (bar.fill) {
      // The fill takes the drums' last beat.
      std::erase_if(notes, [&](const Note& n) { return n.channel == 9 && n.at >= bar.at + style.bar - 1 + 1e-9; });
      parts::fill(notes, bar, style.bar);
    }
    s.notes.insert(s.notes.end(), notes.begin(), notes.end());
  }
  // The silence before the music, as beats of its tempo.
  const double lead_beats = g.lead * bpm / 60.0;
  for (Note& n : s.notes) n.at += lead_beats;
  const double beat = 60.0 / bpm;
  for (int b = 0; b < beats; ++b) g.beats.push_back(g.lead + b * beat);
  g.accepted.push_back(g.beats);
  if (style.felt_double) {
    std::vector<double> twice;
    for (int b = 0; b < beats; ++b) {
      twice.push_back(g.beats[static_cast<std::size_t>(b)]);
      twice.push_back(g.beats[static_cast<std::size_t>(b)] + 0.5 * beat);
    }
    g.accepted.push_back(twice);
  }
  if (!style.pulses.empty()) {
    std::vector<double> counted;
    for (int i = 0; i < bars; ++i) {
      int at = i * style.bar;
      for (int p : style.pulses) {
        counted.push_back(g.lead + at * beat);
        at += p;
      }
    }
    g.accepted.push_back(counted);
  }
  return g;
}

// Whether a seed's song belongs to the half the detection's weights are
// fitted on: every other round through the styles (the first, the third and
// so on), the rounds between held out, so that each style has as many songs
// in both halves.
inline bool training(uint64_t seed) {
  const uint64_t round = seed / styles().size();
  return round % 2 == 0;
}

}  // namespace generated_songs
