// The timeline's rules read from a saved project of picture and sound pairs:
// the main track whole, every pair together, every link group's offsets
// kept; and the fixture that opens such a project and drives the assistant.

#pragma once

#include "assistant_journey.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace journeys {

struct Span {
  std::int64_t id = 0, start = 0, duration = 0;
  json link;
  bool operator==(const Span& o) const { return id == o.id && start == o.start && duration == o.duration; }
};

inline std::string text_of(const std::vector<Span>& spans) {
  std::ostringstream out;
  for (const auto& s : spans) out << "[" << s.id << " " << s.start << "+" << s.duration << " link " << s.link.dump() << "] ";
  return out.str();
}

// The clips of the saved track `track`, by start.
inline std::vector<Span> spans_of(const json& project, int track) {
  std::vector<Span> out;
  for (const auto& t : project["timeline"]["tracks"]) {
    if (t.at(0) != track) continue;
    for (const auto& c : t.at(1).value("clips", json::array())) {
      const json& clip = c.at(1);
      out.push_back({clip["id"].get<std::int64_t>(), clip["timeline"]["start"]["value"].get<std::int64_t>(),
                     clip["timeline"]["duration"]["value"].get<std::int64_t>(), clip["link"]});
    }
  }
  std::sort(out.begin(), out.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  return out;
}

// The ids of the saved tracks of `kind` in the track order.
inline std::vector<int> tracks_of_kind(const json& project, const std::string& kind) {
  std::vector<int> out;
  for (const auto& id : project["timeline"]["order"]) {
    for (const auto& t : project["timeline"]["tracks"]) {
      if (t.at(0) == id && t.at(1).value("kind", "") == kind) out.push_back(id.get<int>());
    }
  }
  return out;
}

// Why the main track (`track`) is not whole: a gap or an overlap between two
// of its clips, or a first clip that does not start at 0; "" when whole.
inline std::string main_track_fault(const json& project, int track) {
  const auto spans = spans_of(project, track);
  std::int64_t end = 0;
  for (const auto& s : spans) {
    if (s.start != end) return "clip " + std::to_string(s.id) + " starts at " + std::to_string(s.start) +
                               " where the track reaches " + std::to_string(end) + ": " + text_of(spans);
    end = s.start + s.duration;
  }
  return "";
}

// Why some picture and its sound (same link group, one on each track) are
// not together: different starts or lengths; "" when every pair is.
inline std::string pair_fault(const json& project, int video, int audio) {
  const auto pictures = spans_of(project, video), sounds = spans_of(project, audio);
  for (const auto& p : pictures) {
    if (p.link.is_null()) continue;
    for (const auto& s : sounds) {
      if (s.link != p.link) continue;
      if (s.start != p.start || s.duration != p.duration)
        return "picture " + std::to_string(p.id) + " at " + std::to_string(p.start) + "+" + std::to_string(p.duration) +
               ", its sound " + std::to_string(s.id) + " at " + std::to_string(s.start) + "+" +
               std::to_string(s.duration);
    }
  }
  return "";
}

// Each clip's start by id, over every track.
// Makes clip 2's sound (clip 5) a J cut in a pairs project: it starts half
// a second before its picture, and clip 1's sound (clip 4) gives it the room.
inline void make_second_sound_a_jcut(json& project) {
  for (auto& t : project["timeline"]["tracks"]) {
    for (auto& c : t.at(1)["clips"]) {
      const auto place = [&](std::int64_t start, std::int64_t length) {
        c.at(1)["timeline"]["start"] = ticks_at_30(start);
        c.at(1)["timeline"]["duration"] = ticks_at_30(length);
        c.at(1)["content"]["Media"]["source"]["start"] = ticks_at_30(start);
        c.at(1)["content"]["Media"]["source"]["duration"] = ticks_at_30(length);
      };
      if (c.at(0) == 4) place(0, 15);
      if (c.at(0) == 5) place(15, 45);
    }
  }
}

inline std::map<std::int64_t, std::int64_t> starts_of(const json& project) {
  std::map<std::int64_t, std::int64_t> out;
  for (const auto& t : project["timeline"]["tracks"]) {
    for (const auto& c : t.at(1).value("clips", json::array()))
      out[c.at(1)["id"].get<std::int64_t>()] = c.at(1)["timeline"]["start"]["value"].get<std::int64_t>();
  }
  return out;
}
// Each clip's link group by id (null when it has none).
inline std::map<std::int64_t, json> links_of(const json& project) {
  std::map<std::int64_t, json> out;
  for (const auto& t : project["timeline"]["tracks"]) {
    for (const auto& c : t.at(1).value("clips", json::array())) out[c.at(1)["id"].get<std::int64_t>()] = c.at(1)["link"];
  }
  return out;
}
// Why two clips that were in one link group `before` and still are `after`
// no longer lie as far apart; "" when every such pair does.
inline std::string link_offset_fault(const json& before, const json& after) {
  const auto b = starts_of(before), a = starts_of(after);
  const auto lb = links_of(before), la = links_of(after);
  for (const auto& [x, gx] : lb) {
    for (const auto& [y, gy] : lb) {
      if (x >= y || gx.is_null() || gx != gy || !a.count(x) || !a.count(y) || la.at(x) != la.at(y)) continue;
      if (b.at(y) - b.at(x) != a.at(y) - a.at(x))
        return "clips " + std::to_string(x) + " and " + std::to_string(y) + " were " + std::to_string(b.at(y) - b.at(x)) +
               " ticks apart and are " + std::to_string(a.at(y) - a.at(x));
    }
  }
  return "";
}

// Where each clip lies: its track, start and length, by id.
inline std::map<std::int64_t, std::array<std::int64_t, 3>> places_of(const json& project) {
  std::map<std::int64_t, std::array<std::int64_t, 3>> out;
  for (const auto& t : project["timeline"]["tracks"]) {
    for (const auto& c : t.at(1).value("clips", json::array())) {
      const json& clip = c.at(1);
      out[clip["id"].get<std::int64_t>()] = {t.at(0).get<std::int64_t>(),
                                             clip["timeline"]["start"]["value"].get<std::int64_t>(),
                                             clip["timeline"]["duration"]["value"].get<std::int64_t>()};
    }
  }
  return out;
}
// The clips and tracks an edit from `before` to `after` moved, changed,
// made or removed that the lines `said` do not name; "" when they name all.
inline std::string unnamed(const json& before, const json& after, const std::string& said) {
  const auto named = [&](std::int64_t id) {
    return std::regex_search(said, std::regex("(^|[^0-9.])" + std::to_string(id) + "([^0-9.]|$)"));
  };
  std::string out;
  const auto b = places_of(before), a = places_of(after);
  for (const auto& [id, place] : b) {
    if ((!a.count(id) || a.at(id) != place) && !named(id)) out += "clip " + std::to_string(id) + " ";
  }
  for (const auto& [id, place] : a) {
    if (!b.count(id) && !named(id)) out += "new clip " + std::to_string(id) + " ";
  }
  std::set<std::int64_t> tracks;
  for (const auto& t : before["timeline"]["tracks"]) tracks.insert(t.at(0).get<std::int64_t>());
  for (const auto& t : after["timeline"]["tracks"]) {
    const auto id = t.at(0).get<std::int64_t>();
    if (!tracks.count(id) && !named(id)) out += "new track " + std::to_string(id) + " ";
  }
  return out;
}

inline json transitions_of(const json& project) {
  json out = json::array();
  for (const auto& t : project["timeline"]["tracks"]) {
    for (const auto& x : t.at(1).value("transitions", json::array())) out.push_back(x);
  }
  return out;
}
// Why a transition of `after` is not where it can play: its clips do not
// meet, or it is longer than the shorter of them; "" when each can.
inline std::string transition_fault(const json& after) {
  const auto places = places_of(after);
  for (const auto& x : transitions_of(after)) {
    const auto l = x["left"].get<std::int64_t>(), r = x["right"].get<std::int64_t>();
    if (!places.count(l) || !places.count(r)) return "a transition of a clip gone: " + x.dump();
    const auto& a = places.at(l);
    const auto& b = places.at(r);
    if (a[0] != b[0] || a[1] + a[2] != b[1]) return "a transition between clips that do not meet: " + x.dump();
    if (x["duration"].get<std::int64_t>() > std::min(a[2], b[2]))
      return "a transition longer than its clips (" + std::to_string(a[2]) + ", " + std::to_string(b[2]) + "): " + x.dump();
  }
  return "";
}
// Why a transition of `before` went though its two clips are still there
// and meet in `after`, without a word in `said`; "" when none did.
inline std::string lost_transition(const json& before, const json& after, const std::string& said) {
  const auto places = places_of(after);
  const json kept = transitions_of(after);
  for (const auto& x : transitions_of(before)) {
    bool found = false;
    for (const auto& k : kept) found |= k["left"] == x["left"] && k["right"] == x["right"];
    if (found) continue;
    const auto l = x["left"].get<std::int64_t>(), r = x["right"].get<std::int64_t>();
    if (!places.count(l) || !places.count(r)) continue;
    if (said.find("transition") != std::string::npos) continue;
    return "the transition " + x.dump() + " went without a word; the track has " + kept.dump();
  }
  return "";
}

// For each clip at its own speed of 1: its source start less its timeline
// start, by id (what source tick it plays at timeline tick 0).
inline std::map<std::int64_t, std::int64_t> source_offsets(const json& project) {
  std::map<std::int64_t, std::int64_t> out;
  for (const auto& t : project["timeline"]["tracks"]) {
    for (const auto& c : t.at(1).value("clips", json::array())) {
      const json& clip = c.at(1);
      if (clip.contains("speed") && !clip["speed"].is_null() && clip["speed"] != json{{"num", 1}, {"den", 1}}) continue;
      if (!clip["content"].contains("Media")) continue;
      out[clip["id"].get<std::int64_t>()] = clip["content"]["Media"]["source"]["start"]["value"].get<std::int64_t>() -
                                            clip["timeline"]["start"]["value"].get<std::int64_t>();
    }
  }
  return out;
}
// Why two clips of one link group at speed 1, before and after, no longer
// play their sources in step (what one plays at a tick against the other);
// "" when every such pair does. A lead cut off keeps them in step.
inline std::string sync_fault(const json& before, const json& after) {
  const auto b = source_offsets(before), a = source_offsets(after);
  const auto lb = links_of(before), la = links_of(after);
  for (const auto& [x, gx] : lb) {
    for (const auto& [y, gy] : lb) {
      if (x >= y || gx.is_null() || gx != gy || !la.count(x) || !la.count(y) || la.at(x) != la.at(y)) continue;
      if (!a.count(x) || !a.count(y) || !b.count(x) || !b.count(y)) continue;
      if (b.at(y) - b.at(x) != a.at(y) - a.at(x))
        return "clips " + std::to_string(x) + " and " + std::to_string(y) + " play " +
               std::to_string(a.at(y) - a.at(x) - (b.at(y) - b.at(x))) + " ticks out of step";
    }
  }
  return "";
}

// Why a clip of `before` split in `after` (it keeps its id and a new clip
// of the same track starts where it now ends) does not play its source on:
// at speed 1 forward, the new part starts in the source where the first
// part stops (or, cut inside a source frame, at that frame, both parts
// playing the clip's whole end to end), and both together cover the source
// the clip had; "" when every such split does.
inline std::string split_source_fault(const json& before, const json& after) {
  const auto clip_of = [](const json& project, std::int64_t id) {
    for (const auto& t : project["timeline"]["tracks"]) {
      for (const auto& c : t.at(1).value("clips", json::array()))
        if (c.at(1)["id"] == id) return json::array({t.at(0), c.at(1)});
    }
    return json();
  };
  const auto b = places_of(before), a = places_of(after);
  for (const auto& [id, place] : b) {
    if (!a.count(id) || a.at(id)[2] >= place[2]) continue;
    const auto& kept = a.at(id);
    for (const auto& [other, p] : a) {
      if (b.count(other) || p[0] != kept[0] || p[1] != kept[1] + kept[2]) continue;
      const json was = clip_of(before, id).at(1), first = clip_of(after, id).at(1), second = clip_of(after, other).at(1);
      if (!was["content"].contains("Media")) continue;
      if (was.value("reversed", false) || first.value("reversed", false) != second.value("reversed", false)) continue;
      const json& s0 = was["content"]["Media"]["source"];
      const json& s1 = first["content"]["Media"]["source"];
      const json& s2 = second["content"]["Media"]["source"];
      if (s0["start"]["rate"] != s1["start"]["rate"] || s1["start"]["rate"] != s2["start"]["rate"]) continue;
      const auto v = [](const json& x, const char* k) { return x[k]["value"].get<std::int64_t>(); };
      // A cut inside a source frame leaves that frame in both parts' ranges
      // (a range holds whole frames); each part then shows and sounds what
      // its whole's map gives at its ticks, so nothing plays twice when both
      // carry the whole the clip was, end to end in it.
      const auto whole_kept = [&] {
        if (!first.contains("origin") || !second.contains("origin")) return false;
        const json& o1 = first["origin"];
        const json& o2 = second["origin"];
        const json whole = was.contains("origin") ? was["origin"] : json{{"source", s0}, {"length", place[2]}};
        for (const char* k : {"source", "length"})
          if (o1[k] != whole[k] || o2[k] != whole[k]) return false;
        if (o1.value("anchor", 0) != o2.value("anchor", 0) || o1.value("speed_curve", json()) != o2.value("speed_curve", json()))
          return false;
        return o1.value("offset", std::int64_t{0}) == (was.contains("origin") ? was["origin"].value("offset", std::int64_t{0}) : 0) &&
               o1.value("offset", std::int64_t{0}) + kept[2] == o2.value("offset", std::int64_t{0}) &&
               v(s1, "start") + v(s1, "duration") - 1 == v(s2, "start");
      };
      if (v(s1, "start") != v(s0, "start") ||
          (v(s1, "start") + v(s1, "duration") != v(s2, "start") && !whole_kept()) ||
          v(s2, "start") + v(s2, "duration") != v(s0, "start") + v(s0, "duration"))
        return "clip " + std::to_string(id) + " split into " + std::to_string(other) + ": the source was " + s0.dump() +
               ", the parts play " + s1.dump() + " and " + s2.dump();
    }
  }
  return "";
}

class TimelineRules : public AssistantJourney {
 protected:
  // V1 (track 1): clips 1, 2, 3 of a second each, from the clip's seconds 0,
  // 1 and 2; A1 (track 2): their sounds 4, 5, 6, clip n + 3 linked to clip n
  // (link n). `edit` changes the file before it opens.
  void open_pairs(const std::function<void(json&)>& edit = {}) {
    const fs::path file = root_ / "projects" / "Pairs.vantrel";
    fs::create_directories(file.parent_path());
    write_project(file, "Pairs", clip_, 3);
    json project = read_json(file);
    json& tracks = project["timeline"]["tracks"];
    json& pictures = tracks.at(0).at(1)["clips"];
    json sounds = json::array();
    for (std::size_t i = 0; i < 3; ++i) {
      json& picture = pictures.at(i).at(1);
      picture["link"] = static_cast<int>(i + 1);
      picture["content"]["Media"]["source"]["start"] = ticks_at_30(static_cast<std::int64_t>(i) * 30);
      json sound = picture;
      sound["id"] = static_cast<int>(i + 4);
      sounds.push_back(json::array({i + 4, sound}));
      project["timeline"]["clip_index"].push_back(json::array({i + 4, 2}));
    }
    json audio = tracks.at(0).at(1);
    audio["id"] = 2;
    audio["kind"] = "Audio";
    audio["name"] = "Audio 1";
    audio["clips"] = sounds;
    tracks.push_back(json::array({2, audio}));
    project["timeline"]["order"] = json::array({1, 2});
    if (edit) edit(project);
    std::ofstream(file) << project.dump();
    project_ = file;
    ASSERT_TRUE(app().start()) << app().diagnostics();
    ASSERT_TRUE(app().wait_shown("NewProjectCard"));
    ASSERT_TRUE(app().key("Ctrl+O"));
    ASSERT_TRUE(app().wait_file_dialog());
    ASSERT_TRUE(app().choose_file(file));
    const std::size_t clips = saved_clips(project).size();
    ASSERT_TRUE(app().wait_for([&] { return clip_count() == clips && app().global("Session", "opening") == false; }))
        << app().global("Session", "project").dump();
    if (magnet_after_open_) {
      ASSERT_EQ(app().global("TimelineState", "magnet_enabled"), true);
    } else {
      // A hole on V1 in the file: it opens as saved, the Magnet off and said.
      ASSERT_TRUE(app().wait_for([&] { return app().shown("error_ok"); })) << "the Magnet's going off was not said";
      EXPECT_EQ(app().global("Session", "notice_message"), "The Magnet is off: the main track has a gap");
      if (note_closed_by_.empty()) {
        ASSERT_TRUE(app().click("error_ok"));
      } else {
        ASSERT_TRUE(app().key(note_closed_by_));
      }
      ASSERT_TRUE(app().wait_for([&] { return !app().shown("error_ok"); })) << "the note stays";
      // The keys are the window's again, with no click: End takes the
      // playhead to the end, Home back to the start.
      ASSERT_TRUE(app().key("End"));
      EXPECT_TRUE(app().wait_for([&] { return app().global("TimelineState", "playhead").get<double>() > 0; }, 3s))
          << "a key after the note (closed by " << (note_closed_by_.empty() ? "a click" : note_closed_by_)
          << ") went nowhere; the keys are with '" << app().call({{"op", "focus"}}).value("name", std::string()) << "'";
      ASSERT_TRUE(app().key("Home"));
      EXPECT_TRUE(app().wait_for([&] { return app().global("TimelineState", "playhead").get<double>() == 0; }, 3s));
      ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "magnet_enabled") == false; }))
          << "the Magnet shows on over the hole";
    }
    ASSERT_EQ(app().global("TimelineState", "linkage_enabled"), true);
    ASSERT_TRUE(app().click("toolbar_fit"));
    ASSERT_NO_FATAL_FAILURE(save());
    opened_ = read_file(project_);
  }

  // The model makes `calls` in one turn, then says "Done."; with the preview
  // off, the plan goes in as it comes. Waits for that line.
  void plan(const std::vector<std::pair<std::string, json>>& calls) {
    ASSERT_NO_FATAL_FAILURE(answer_by({
        [calls](const fake_server::Request&) { return tool_turn(calls); },
        [](const fake_server::Request&) { return answer_turn("Done."); },
    }));
    if (app().global("AssistantState", "preview_before_applying") != false) {
      ASSERT_TRUE(app().click("assistant_preview_toggle"));
      ASSERT_TRUE(app().wait_for([&] { return app().global("AssistantState", "preview_before_applying") == false; }));
    }
    const std::size_t before = rows().size();
    ASSERT_TRUE(app().click("assistant_composer_input"));
    ASSERT_TRUE(app().type("edit the timeline"));
    ASSERT_TRUE(app().key("Return"));
    ASSERT_TRUE(app().wait_for([&] {
      const auto r = rows();
      for (std::size_t i = before; i < r.size(); ++i) {
        if (r[i].value("text", "") == "Done.") return true;
      }
      return false;
    })) << "the plan did not end; its lines: " << said(before);
    // A plan with an edit in it is applied after its last line: the
    // project is changed once that entry is there.
    bool edits = false;
    const auto lines = rows();
    for (std::size_t i = before; i < lines.size(); ++i) {
      const json& r = lines[i];
      edits |= r.value("kind", "") == "action" && r.value("text", "").rfind("Nothing changed", 0) != 0;
    }
    if (edits) {
      // Or its edits cancel out, and the panel says that nothing changed.
      bool applied = false;
      ASSERT_TRUE(app().wait_for([&] {
        const auto r = rows();
        for (std::size_t i = before; i < r.size(); ++i) {
          applied |= r[i].value("kind", "") == "applied";
          if (applied || r[i].value("text", "").rfind("Nothing changed", 0) == 0) return true;
        }
        return false;
      })) << "the plan was not applied; its lines: " << said(before);
      if (applied) {
        ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; })) << said(before);
      }
    }
    said_ = said(before);
  }
  // The lines of the conversation from `from` on.
  std::string said(std::size_t from = 0) {
    std::string out;
    const auto r = rows();
    for (std::size_t i = from; i < r.size(); ++i) out += r[i].value("kind", "") + ": " + r[i].value("text", "") + "\n";
    return out;
  }
  void save() {
    ASSERT_TRUE(app().key("Ctrl+S"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == false; })) << "not saved";
  }
  json saved() {
    save();
    return read_json(project_);
  }
  // The rules every edit keeps: V1 is the first picture track, whole, and
  // every pair together.
  void expect_rules(const json& project) {
    const auto pictures = tracks_of_kind(project, "Video");
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.front(), 1) << "V1 is no longer the main track: " << project["timeline"]["order"].dump();
    EXPECT_EQ(main_track_fault(project, 1), "") << "the plan said:\n" << said_;
    EXPECT_EQ(transition_fault(project), "") << "the plan said:\n" << said_;
    for (int video : pictures) {
      if (cut_pairs_) break;  // a J or L cut's sound is not its picture's length
      for (int audio : tracks_of_kind(project, "Audio")) {
        EXPECT_EQ(pair_fault(project, video, audio), "") << "the plan said:\n" << said_;
      }
    }
  }

  // A click on the middle of clip `id` (on its track's lane), with `mods`;
  // waits until it is the clip selected.
  void select(const std::string& id, std::vector<std::string> mods = {}) {
    const json tracks = app().global("Session", "project")["timeline"]["tracks"];
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      for (const auto& c : tracks[i].value("clips", json::array())) {
        if (c.value("id", "") != id) continue;
        const std::string lane = "track_lane:" + std::to_string(i);
        const Rect r = app().rect(lane);
        const double zoom = app().global("TimelineState", "zoom").get<double>();
        const double scroll = app().global("TimelineInteraction", "scroll_x").get<double>();
        const double x = r.x + (c.value("start", 0LL) + c.value("duration", 0LL) / 2.0) * zoom - scroll;
        ASSERT_TRUE(app().click(lane, {(x - r.x) / r.w, 0.5}, "left", mods));
        ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "selected_clip") == id; }))
            << "clip " << id << " was not selected: " << app().global("TimelineState", "selected_clips").dump();
        return;
      }
    }
    FAIL() << "no clip " << id << " is shown";
  }
  // Where tick `tick` of the shown track `lane` is, in the window.
  std::pair<double, double> point_at(std::size_t lane, double tick) {
    const Rect r = app().rect("track_lane:" + std::to_string(lane));
    const double zoom = app().global("TimelineState", "zoom").get<double>();
    const double scroll = app().global("TimelineInteraction", "scroll_x").get<double>();
    return {r.x + tick * zoom - scroll, r.y + r.h / 2};
  }
  // The shown lane of clip `id` and its start and length; lane -1 when none.
  std::tuple<int, std::int64_t, std::int64_t> shown_place(const std::string& id) {
    const json tracks = app().global("Session", "project")["timeline"]["tracks"];
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      for (const auto& c : tracks[i].value("clips", json::array()))
        if (c.value("id", "") == id) return {static_cast<int>(i), c.value("start", 0LL), c.value("duration", 0LL)};
    }
    return {-1, 0, 0};
  }
  // Ticks `from` to `to` of lane `lane` brought into the lanes' view, by
  // the toolbar's zoom out after Fit, as a user does before taking an edge
  // near the timeline's end (on a slow machine Fit may have fitted a
  // shorter timeline).
  void bring_into_view(std::size_t lane, double from, double to) {
    ASSERT_TRUE(app().click("toolbar_fit"));
    ASSERT_NO_FATAL_FAILURE(settle());
    for (int i = 0; i < 10; ++i) {
      const Rect view = app().rect("lanes_list");
      if (point_at(lane, from).first >= view.x + 4 && point_at(lane, to).first <= view.x + view.w - 4) return;
      ASSERT_TRUE(app().click("toolbar_zoom_out"));
      ASSERT_NO_FATAL_FAILURE(settle());
    }
    FAIL() << "ticks " << from << " to " << to << " of lane " << lane << " never came into view";
  }
  bool mouse(const char* kind, double x, double y) {
    json m{{"op", "mouse"}, {"pos", {x, y}}, {"kind", kind}};
    if (std::string(kind) != "move") m["button"] = "left";
    return app().call(m).value("ok", false);
  }
  // Press at (x0, y0), move in 8 steps, release at (x1, y1).
  void drag_by_mouse(double x0, double y0, double x1, double y1) {
    ASSERT_TRUE(mouse("press", x0, y0));
    for (int i = 1; i <= 8; ++i) ASSERT_TRUE(mouse("move", x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8));
    ASSERT_TRUE(mouse("release", x1, y1));
  }
  // Clip `id` held by its middle and let go with its start at `tick`,
  // `lanes` lanes down from its own (negative: up).
  void drag_clip(const std::string& id, double tick, int lanes = 0) {
    const auto [lane, start, length] = shown_place(id);
    ASSERT_GE(lane, 0) << "no clip " << id << " is shown";
    const auto [x0, y0] = point_at(static_cast<std::size_t>(lane), start + length / 2.0);
    const Rect r = app().rect("track_lane:" + std::to_string(lane));
    const double zoom = app().global("TimelineState", "zoom").get<double>();
    ASSERT_NO_FATAL_FAILURE(drag_by_mouse(x0, y0, x0 + (tick - start) * zoom, y0 + lanes * r.h));
  }
  // Done, or refused with its reason; true when done.
  // The notice an earlier step left is gone, so that the next step's word
  // is its own.
  void notice_gone() {
    EXPECT_TRUE(app().wait_for([&] { return app().text("passing_notice_text").empty(); }, 15s))
        << "an earlier notice is still shown: " << app().text("passing_notice_text");
  }
  bool changed_or_said(std::string& notice) {
    EXPECT_TRUE(app().wait_for([&] {
      notice = app().text("passing_notice_text");
      return app().global("Session", "dirty") == true || !notice.empty();
    })) << "nothing changed and nothing was said";
    return app().global("Session", "dirty") == true;
  }
  // The sounds of A1 (track 2) lie apart, none over the next.
  static void expect_sounds_apart(const json& after) {
    const auto sounds = spans_of(after, 2);
    for (std::size_t i = 0; i + 1 < sounds.size(); ++i)
      EXPECT_LE(sounds[i].start + sounds[i].duration, sounds[i + 1].start) << text_of(sounds);
  }
  // Link turned off (or on) by its toolbar button.
  void set_link(bool on) {
    if (app().global("TimelineState", "linkage_enabled") == on) return;
    ASSERT_TRUE(app().click("toolbar_link"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "linkage_enabled") == on; }));
  }

  // The Magnet turned off (or on) by its toolbar button.
  void set_magnet(bool on) {
    if (app().global("TimelineState", "magnet_enabled") == on) return;
    ASSERT_TRUE(app().click("toolbar_magnet"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("TimelineState", "magnet_enabled") == on; }));
  }

  // Undo gives the file back exactly (`before`), redo the edit's result
  // (`after`), and the file reopened shows the same timeline.
  void expect_undo_redo_reopen(const json& before, const json& after) {
    ASSERT_TRUE(app().click("toolbar_undo"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    EXPECT_EQ(saved(), before) << said_;
    ASSERT_TRUE(app().click("toolbar_redo"));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "dirty") == true; }));
    EXPECT_EQ(saved(), after) << said_;
    const json shown = app().global("Session", "project")["timeline"];
    ASSERT_TRUE(app().key("Ctrl+O"));
    ASSERT_TRUE(app().wait_file_dialog());
    ASSERT_TRUE(app().choose_file(project_));
    ASSERT_TRUE(app().wait_for([&] { return app().global("Session", "opening") == false; }));
    EXPECT_TRUE(app().wait_for([&] { return app().global("Session", "project")["timeline"] == shown; }, 5s))
        << "reopened, the timeline differs";
  }

  fs::path project_;
  std::string opened_;  // the file as first saved
  std::string said_;    // the last plan's lines
  bool cut_pairs_ = false;  // the project holds J or L cuts
  // Whether the project opened shows the Magnet on (off: its V1 has a hole).
  bool magnet_after_open_ = true;
  // The key that closes the note of a gap on V1 as the file opens; empty:
  // a click on its OK.
  std::string note_closed_by_;
};

}  // namespace journeys
