// The pairs of the timeline's rule journeys with what a row may add: an
// overlay on V2, music on A2, fades at the cuts, and a J, L or K cut; and
// the checks the rows share (names, sources in step, transitions kept).
#pragma once

#include "timeline_rules.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <string>

namespace journeys {

// Why two tracks of `project` share a name; "" when none do.
inline std::string name_fault(const json& project) {
  std::map<std::string, int> seen;
  for (const auto& t : project["timeline"]["tracks"]) {
    const std::string name = t.at(1).value("name", "");
    if (seen.count(name)) return "tracks " + std::to_string(seen[name]) + " and " + t.at(0).dump() + " are both " + name;
    seen[name] = t.at(0).get<int>();
  }
  return "";
}

inline void add_overlay(json& project) {
  json& tracks = project["timeline"]["tracks"];
  json overlay = tracks.at(0).at(1);
  json clip = overlay["clips"].at(0).at(1);
  clip["id"] = 7;
  clip["link"] = nullptr;
  clip["timeline"]["start"] = ticks_at_30(30);
  clip["content"]["Media"]["source"]["start"] = ticks_at_30(60);
  clip["transform"]["scale"] = 0.5;
  overlay["id"] = 3;
  overlay["name"] = "Video 2";
  overlay["clips"] = json::array({json::array({7, clip})});
  overlay.erase("transitions");
  tracks.push_back(json::array({3, overlay}));
  project["timeline"]["clip_index"].push_back(json::array({7, 3}));
}

inline void add_music(json& project) {
  json& tracks = project["timeline"]["tracks"];
  json music = tracks.at(1).at(1);
  json clip = music["clips"].at(0).at(1);
  clip["id"] = 8;
  clip["link"] = nullptr;
  clip["timeline"]["start"] = ticks_at_30(15);
  clip["timeline"]["duration"] = ticks_at_30(60);
  clip["content"]["Media"]["source"]["duration"] = ticks_at_30(60);
  music["id"] = 4;
  music["name"] = "Audio 2";
  music["clips"] = json::array({json::array({8, clip})});
  tracks.push_back(json::array({4, music}));
  project["timeline"]["clip_index"].push_back(json::array({8, 4}));
}

inline void add_fades(json& project) {
  for (auto& t : project["timeline"]["tracks"]) {
    if (t.at(0) != 1) continue;
    t.at(1)["transitions"] = json::array({{{"left", 1}, {"right", 2}, {"transition_id", "crossfade"}, {"duration", 10}},
                                          {{"left", 2}, {"right", 3}, {"transition_id", "crossfade"}, {"duration", 10}}});
  }
}

// Clip 2's sound (clip 5) half a second longer than its picture at its end:
// an L cut, clip 3's sound (clip 6) giving it the room.
inline void make_second_sound_an_lcut(json& project) {
  for (auto& t : project["timeline"]["tracks"]) {
    for (auto& c : t.at(1)["clips"]) {
      const auto place = [&](std::int64_t start, std::int64_t length) {
        c.at(1)["timeline"]["start"] = ticks_at_30(start);
        c.at(1)["timeline"]["duration"] = ticks_at_30(length);
        c.at(1)["content"]["Media"]["source"]["start"] = ticks_at_30(start);
        c.at(1)["content"]["Media"]["source"]["duration"] = ticks_at_30(length);
      };
      if (c.at(0) == 5) place(30, 45);
      if (c.at(0) == 6) place(75, 15);
    }
  }
}

// Clip 3's sound (clip 6) half a second longer than its picture at its
// start: a J cut under clip 2, clip 2's sound (clip 5) giving it the room.
inline void make_third_sound_a_jcut(json& project) {
  for (auto& t : project["timeline"]["tracks"]) {
    for (auto& c : t.at(1)["clips"]) {
      const auto place = [&](std::int64_t start, std::int64_t length) {
        c.at(1)["timeline"]["start"] = ticks_at_30(start);
        c.at(1)["timeline"]["duration"] = ticks_at_30(length);
        c.at(1)["content"]["Media"]["source"]["start"] = ticks_at_30(start);
        c.at(1)["content"]["Media"]["source"]["duration"] = ticks_at_30(length);
      };
      if (c.at(0) == 5) place(30, 15);
      if (c.at(0) == 6) place(45, 45);
    }
  }
}

// What a clip at one constant speed plays: the source tick at timeline tick
// 0 (read along its direction), its speed and its direction. Clips with a
// ramp or a whole of their own are left out.
struct Mapping {
  double at_zero = 0, speed = 1;
  bool reversed = false;
};
inline std::map<std::int64_t, Mapping> mappings_of(const json& project) {
  std::map<std::int64_t, Mapping> out;
  for (const auto& t : project["timeline"]["tracks"]) {
    for (const auto& c : t.at(1).value("clips", json::array())) {
      const json& clip = c.at(1);
      if (!clip["content"].contains("Media") || clip.contains("speed_curve") || clip.contains("origin")) continue;
      const json& source = clip["content"]["Media"]["source"];
      const double s = source["start"]["value"].get<double>(), d = source["duration"]["value"].get<double>();
      const double t0 = clip["timeline"]["start"]["value"].get<double>();
      Mapping m;
      if (clip.contains("speed")) m.speed = clip["speed"]["num"].get<double>() / clip["speed"]["den"].get<double>();
      m.reversed = clip.value("reversed", false);
      m.at_zero = m.reversed ? s + d + m.speed * t0 : s - m.speed * t0;
      out[clip["id"].get<std::int64_t>()] = m;
    }
  }
  return out;
}
// Why two clips of one link group that played their sources in step before
// do not after (same speed, same direction, the same source at each tick);
// "" when every such pair still does.
inline std::string step_fault(const json& before, const json& after) {
  const auto b = mappings_of(before), a = mappings_of(after);
  const auto lb = links_of(before), la = links_of(after);
  const auto same = [](const Mapping& x, const Mapping& y) {
    return x.reversed == y.reversed && std::abs(x.speed - y.speed) < 1e-6 && std::abs(x.at_zero - y.at_zero) < 0.51;
  };
  for (const auto& [x, gx] : lb) {
    for (const auto& [y, gy] : lb) {
      if (x >= y || gx.is_null() || gx != gy || !la.count(x) || !la.count(y) || la.at(x) != la.at(y)) continue;
      if (!a.count(x) || !a.count(y) || !b.count(x) || !b.count(y) || !same(b.at(x), b.at(y))) continue;
      if (!same(a.at(x), a.at(y)))
        return "clips " + std::to_string(x) + " and " + std::to_string(y) + " no longer play in step: " +
               std::to_string(a.at(x).at_zero) + (a.at(x).reversed ? " reversed" : "") + " at " +
               std::to_string(a.at(x).speed) + "x against " + std::to_string(a.at(y).at_zero) +
               (a.at(y).reversed ? " reversed" : "") + " at " + std::to_string(a.at(y).speed) + "x";
    }
  }
  return "";
}

class MixedPairs : public TimelineRules {
 protected:
  // The pairs, with the overlay, the music, the fades and the cut as asked;
  // the order V1, V2, A1, A2.
  void open_mixed(bool overlay, bool music, bool fades, char cut = '-',
                  const std::function<void(json&)>& extra = {}) {
    ASSERT_NO_FATAL_FAILURE(open_pairs([&](json& project) {
      if (cut == 'J') make_second_sound_a_jcut(project);
      if (cut == 'L') make_second_sound_an_lcut(project);
      if (cut == 'K') make_third_sound_a_jcut(project);
      json order = json::array({1});
      if (overlay) {
        add_overlay(project);
        order.push_back(3);
      }
      order.push_back(2);
      if (music) {
        add_music(project);
        order.push_back(4);
      }
      if (fades) add_fades(project);
      if (extra) extra(project);
      project["timeline"]["order"] = order;
    }));
    cut_pairs_ = cut != '-';
  }
  // A transition gone without a word, unless it went with one of its
  // clips to the cut a copy put in (still joining the same two pictures).
  static std::string kept_transitions_fault(const json& before, const json& after, const std::string& said) {
    const std::string lost = lost_transition(before, after, said);
    if (lost.empty()) return "";
    for (const auto& x : transitions_of(before)) {
      bool found = false;
      for (const auto& k : transitions_of(after))
        found |= (k["left"] == x["left"] || k["right"] == x["right"]) && k["duration"] == x["duration"] &&
                 k["transition_id"] == x["transition_id"];
      if (!found && lost.find(x.dump()) != std::string::npos) return lost;
    }
    return "";
  }
  // Why two saved tracks' names read alike ("Video 1" reads as V1, as
  // "V1" does); "" when each reads as its own. A typed name may stay when
  // the tracks before it go.
  static std::string lane_names_fault(const json& project) {
    std::map<std::string, std::string> read;
    for (const auto& t : project["timeline"]["tracks"]) {
      const std::string kind = t.at(1).value("kind", ""), name = t.at(1).value("name", "");
      std::smatch m;
      std::string as = name;
      if (std::regex_match(name, m, std::regex("(Video|Audio|V|A) ?([0-9]+)")) && m[1].str()[0] == kind[0])
        as = std::string(1, kind[0]) + m[2].str();
      if (read.count(as)) return "tracks named '" + read[as] + "' and '" + name + "' both read as " + as;
      read[as] = name;
    }
    return "";
  }
  // The playhead put on tick `tick` by a click on the ruler.
  void playhead_to(double tick) {
    const Rect ruler = app().rect("ruler_pointer_area");
    const auto [x, y] = point_at(0, tick + 0.5);
    (void)y;
    ASSERT_NO_FATAL_FAILURE(seek_to((x - ruler.x) / ruler.w));
    ASSERT_TRUE(app().wait_for([&] { return std::abs(playhead_seconds() - tick / 30) < 0.04; }))
        << "the playhead is at " << app().text("toolbar_timecode");
  }
  // Clip `id` added to the selection by a Shift+click on its middle.
  void add_to_selection(const std::string& id) {
    const auto [lane, start, length] = shown_place(id);
    ASSERT_GE(lane, 0) << "no clip " << id << " is shown";
    const std::string path = "track_lane:" + std::to_string(lane);
    const Rect r = app().rect(path);
    const auto [x, y] = point_at(static_cast<std::size_t>(lane), start + length / 2.0);
    (void)y;
    ASSERT_TRUE(app().click(path, {(x - r.x) / r.w, 0.5}, "left", {"shift"}));
    ASSERT_TRUE(app().wait_for([&] {
      for (const auto& c : app().global("TimelineState", "selected_clips"))
        if (c == id) return true;
      return false;
    })) << "clip " << id << " was not added: " << app().global("TimelineState", "selected_clips").dump();
  }
  // The notice of a window step, waited for a moment after the change.
  std::string notice_after_change() {
    std::string notice = app().text("passing_notice_text");
    if (notice.empty()) app().wait_for([&] { return !(notice = app().text("passing_notice_text")).empty(); }, 2s);
    return notice;
  }
};

}  // namespace journeys
