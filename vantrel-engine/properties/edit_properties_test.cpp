// The timeline's rules checked on generated edits: random projects (linked
// pairs with J and L cuts, transitions, retimed, reversed and ramped parts,
// media at 23.976, 25, 29.97 and 30 fps and at a variable rate's average)
// take random sequences of the edits the window and the assistant send to the
// engine, and after every step:
//   (a) under the magnet the main track stays the track it was, with no gap
//       between its clips when it had none; and the magnet is never on over
//       a gap of the main track: a toggle turns it on with its pack (undone
//       with it, redone with it) or, refused, leaves it off and the project
//       as it was, and an undo or redo that gives a gap back turns it off;
//   (b) every link group keeps its members' offsets, unless the step moved
//       one of them on its own: each of its moments (a picture and its own
//       sound) always; two moments of it unless a ripple ran between them,
//       the earlier one (before the edit) then moving less far the same way
//       or staying, or the main track's order placed one;
//   (c) no transition vanishes while its two clips still meet, unless the
//       step named one of them (clips taken apart lose it, and the window
//       says so);
//   (d) every clip the step did not edit shows the same source picture at
//       each of its own ticks, and sounds from the same place;
//   (e) undo gives the project back exactly, redo the step's result, and the
//       saved text reads back as the same project;
//   (f) each track's name reads as its own ("Audio 1" reads as A1, as
//       "A1" does), a name the program gives numbers its track's place
//       among those of its kind (1..n in track order, passing over a
//       number a typed name reads as), and a typed name stays;
//   (h) a retime with Link on keeps each sound in step with its picture,
//       and under the magnet a pair's is not refused for its sound's lead
//       or tail running onto the clip beside it;
//   (g) under the magnet no move along the main track, nor with Link off a
//       ripple of a picture there, is refused for a clip lying where a
//       sound the edit carries with its picture lands, when what lies there
//       is a clip in no group lying from cut to cut, or the picture's own
//       sound left where it was;
// and a refused step leaves the project and its history as they were.
//
// A failing sequence is printed with RapidCheck's seed and shrunk; it is kept
// below as a case of its own (KeptCases). RC_PARAMS sets the run
// ("max_success=2000" for a longer one, as scripts/edit-properties.sh does).
// The generated runs leave out the edits of the faults not mended yet, each
// named where it is left out (left_out(), the trims and splits below).

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <vantrel_engine/action/arrange.hpp>
#include <vantrel_engine/engine.hpp>
#include <vantrel_models/persist.hpp>

namespace vantrel_engine::properties {
namespace {

namespace vm = vantrel_models;

// One clip of the main track as the generated project lays it.
struct ClipPlan {
  int media = 0;    // index into the project's media
  int length = 24;  // timeline ticks
  int sound = 0;    // 0 none, 1 a pair, 2 a J cut, 3 an L cut
  int fade = 0;     // 1: a cross fade into the next clip
  int retime = 0;   // 0 as recorded, 1 2x, 2 0.5x, 3 reversed, 4 a ramp, 5 2x reversed
  int split = 0;    // 0 none, else the part of a thousand where it is cut
  int overlay = 0;  // 1: a picture above it on V2
  int fades = 0;    // its fades in tenths of its length: fade in the units, fade out the tens
};

// One edit: the kind picks the action, the numbers its clip, track, place
// and amount (each taken modulo what the project holds at that step).
struct Step {
  int kind = 0;
  int a = 0;
  int b = 0;
  int c = 0;
};

struct Scene {
  int timeline_rate = 0;
  std::vector<int> rates;  // one media per entry
  std::vector<ClipPlan> clips;
  bool magnet = true;
  bool linkage = true;
  // The track order the project starts with: 0 as the program makes it (the
  // sound track first), 1 V1, A1, V2 and 2 V1, V2, A1, as a file may list them.
  int order = 0;
  // The tracks' names: 0 V1, A1, V2 as the program gives them; 1 "Video 1",
  // "Audio 1", "Video 2" and 2 "Video 1", "Audio 1", V2, as older files
  // name them.
  int names = 0;
};

void showValue(const ClipPlan& p, std::ostream& os) {
  os << "{" << p.media << ", " << p.length << ", " << p.sound << ", " << p.fade << ", " << p.retime << ", "
     << p.split << ", " << p.overlay << ", " << p.fades << "}";
}
void showValue(const Step& s, std::ostream& os) {
  os << "{" << s.kind << ", " << s.a << ", " << s.b << ", " << s.c << "}";
}
void showValue(const Scene& s, std::ostream& os) {
  os << "{" << s.timeline_rate << ", {";
  for (std::size_t i = 0; i < s.rates.size(); ++i) os << (i ? ", " : "") << s.rates[i];
  os << "}, {";
  for (std::size_t i = 0; i < s.clips.size(); ++i) {
    if (i) os << ", ";
    showValue(s.clips[i], os);
  }
  os << "}, " << (s.magnet ? "true" : "false") << ", " << (s.linkage ? "true" : "false") << ", " << s.order << ", "
     << s.names << "}";
}

const vm::Rational kMediaRates[] = {{24000, 1001}, {25, 1}, {30000, 1001}, {30, 1}, {5100, 239}, {24, 1}};
const vm::Rational kTimelineRates[] = {{24, 1}, {25, 1}, {30000, 1001}};

enum Kind : int {
  kMove,
  kMoveToTrack,
  kTrimStart,
  kTrimEnd,
  kSplit,
  kRemove,
  kDelete,
  kRippleDelete,
  kPaste,
  kDuplicate,
  kSpeed,
  kReverse,
  kRamp,
  kAddTransition,
  kSetTransition,
  kRemoveTransition,
  kLink,
  kAddTrack,
  kRemoveTrack,
  kInsertMove,
  kMoveToNewLane,
  kShift,
  kMagnet,
  kLinkage,
  kUndo,
  kRedo,
  kMoveGroup,
  kPlan,
  kLock,
  kKinds
};

const char* kind_name(int kind) {
  static const char* names[] = {"move", "move to track", "trim start", "trim end", "split", "remove", "delete",
                                "ripple delete", "paste", "duplicate", "speed", "reverse", "ramp",
                                "add transition", "set transition", "remove transition", "link", "add track",
                                "remove track", "insert move", "move to new lane", "shift", "magnet", "link",
                                "undo", "redo", "move group", "plan", "lock"};
  return kind >= 0 && kind < kKinds ? names[kind] : "?";
}

// Edit kinds the generated runs leave out, each for a fault not mended yet.
const std::set<int>& left_out() {
  static const std::set<int> kinds{};
  return kinds;
}

int pick(int value, std::size_t count) { return static_cast<int>(static_cast<unsigned>(value) % count); }

// Every clip on the timeline, tracks in order and clips by start.
std::vector<const vm::Clip*> all_clips(const vm::Project& p) {
  std::vector<const vm::Clip*> out;
  for (vm::TrackId t : p.timeline.order) {
    const vm::Track* track = p.timeline.track(t);
    if (track == nullptr) continue;
    for (const vm::Clip* c : track->sorted_clips()) out.push_back(c);
  }
  return out;
}

std::optional<vm::ClipId> clip_at(const vm::Project& p, int value) {
  const auto clips = all_clips(p);
  if (clips.empty()) return std::nullopt;
  return clips[pick(value, clips.size())]->id;
}

std::optional<vm::TrackId> track_at(const vm::Project& p, int value) {
  if (p.timeline.order.empty()) return std::nullopt;
  return p.timeline.order[pick(value, p.timeline.order.size())];
}

std::vector<std::optional<vm::RationalTime>> frames_of(const vm::Clip& c, int64_t from, int64_t to, vm::Rational rate) {
  std::vector<std::optional<vm::RationalTime>> out;
  for (int64_t k = from; k < to; ++k) {
    auto t = c.source_time_at(vm::RationalTime{c.timeline.start.value + k, rate});
    out.push_back(t ? *t : std::nullopt);
  }
  return out;
}

struct Snapshot {
  vm::Project project;
  EditRules rules;
  std::optional<vm::TrackId> main;
};

std::string describe_steps(const Scene& scene, const std::vector<Step>& steps, std::size_t upto) {
  std::ostringstream os;
  os << "scene ";
  showValue(scene, os);
  os << "\nsteps:";
  for (std::size_t i = 0; i <= upto && i < steps.size(); ++i) {
    os << " ";
    showValue(steps[i], os);
    os << "(" << kind_name(pick(steps[i].kind, kKinds)) << ")";
  }
  return os.str();
}

// The tracks in order with their clips, for a failure's message.
std::string describe(const vm::Project& p) {
  std::ostringstream os;
  for (vm::TrackId t : p.timeline.order) {
    const vm::Track* track = p.timeline.track(t);
    os << "\n  " << p.timeline.track_title(t) << " (" << t.display() << ")";
    for (const vm::Clip* c : track->sorted_clips()) {
      os << " " << c->id.display() << "[" << c->timeline.start.value << "+" << c->timeline.duration.value << "]";
      if (c->link) os << "L" << c->link->value;
    }
    for (const vm::Transition& tr : track->transitions) os << " T(" << tr.left.display() << ">" << tr.right.display() << ")";
  }
  return os.str();
}

bool lane_has_gap(const vm::Project& p, std::optional<vm::TrackId> lane) {
  if (!lane) return false;
  const vm::Track* t = p.timeline.track(*lane);
  if (t == nullptr) return false;
  int64_t end = -1;
  for (const vm::Clip* c : t->sorted_clips()) {
    if (end >= 0 && c->timeline.start.value != end) return true;
    end = c->timeline.end_value();
  }
  return false;
}

// The edit model under test: the engine with its rules, driven as the window
// and the assistant drive it.
class Harness {
 public:
  // `generated`: the run leaves out the edits of faults not mended yet.
  Harness(const Scene& scene, bool generated) : generated_(generated) {
    const vm::Rational rate = kTimelineRates[pick(scene.timeline_rate, std::size(kTimelineRates))];
    vm::Project project = vm::Project::new_("generated", static_cast<int32_t>(rate.num), static_cast<int32_t>(rate.den));
    for (int r : scene.rates) {
      vm::MediaSource source;
      source.id = vm::MediaId::next();
      const vm::Rational media_rate = kMediaRates[pick(r, std::size(kMediaRates))];
      source.path = "/media/clip-" + std::to_string(media_rate.num) + "-" + std::to_string(media_rate.den) + ".mp4";
      source.width = 1280;
      source.height = 720;
      source.frame_rate = media_rate;
      // Ten minutes at its rate.
      source.duration = vm::RationalTime{600 * media_rate.num / media_rate.den, media_rate};
      source.has_audio = true;
      media_.push_back(project.insert_media(source));
    }
    engine_.replace_project(std::move(project));
    video_ = add_track(vm::TrackKind::Video, scene.names != 0 ? "Video 1" : "V1");
    audio_ = add_track(vm::TrackKind::Audio, scene.names != 0 ? "Audio 1" : "A1");
    overlay_ = add_track(vm::TrackKind::Video, scene.names == 1 ? "Video 2" : "V2");
    // A name not of the program's form is kept as a typed one is.
    for (vm::TrackId t : {video_, audio_, overlay_}) {
      const vm::Track* track = engine_.project().timeline.track(t);
      if (!given_name(track->kind, track->name)) typed_[t] = track->name;
    }
    build(scene);
    engine_.set_edit_rules({scene.magnet, scene.linkage});
  }

  Engine& engine() { return engine_; }
  const vm::Project& project() const { return engine_.project(); }

  // Plays one step; empty when every rule held, else what broke.
  std::string play(const Step& step) {
    const int kind = pick(step.kind, kKinds);
    const Snapshot before{project(), engine_.edit_rules(), action::arrange::main_lane(project().timeline)};
    const std::size_t undo_depth = engine_.history().undo_len();
    if (kind == kLinkage) {
      EditRules rules = engine_.edit_rules();
      rules.linkage = (step.a & 1) != 0;
      engine_.set_edit_rules(rules);
      return {};
    }
    if (kind == kMagnet) {
      std::string broke = toggle_magnet((step.a & 1) != 0, before, undo_depth);
      return broke.empty() ? broke : broke + "\nbefore:" + describe(before.project) + "\nafter:" + describe(project());
    }
    if (kind == kUndo || kind == kRedo) {
      kind == kUndo ? engine_.undo() : engine_.redo();
      if (auto broke = magnet_over_whole(kind == kUndo ? "an undo" : "a redo"); !broke.empty()) return broke;
      return names_unique();
    }
    if (kind == kPlan) return play_plan(step, before.project, undo_depth);
    std::vector<vm::ClipId> edited;
    trim_.reset();
    std::optional<Action> action = action_for(kind, step, edited);
    if (!action) return {};
    const uint64_t revision = engine_.revision();
    const std::optional<vm::Transition> fade = transition_after(project(), clip_at(project(), step.a));
    auto result = engine_.apply(*action);
    if (!result) {
      if (!(project() == before.project)) return "a refused step (" + result.error().to_string() + ") changed the project";
      if (auto broke = move_refused(before, *action, result.error()); !broke.empty()) {
        return broke + "\nbefore:" + describe(before.project);
      }
      if (auto broke = retime_refused(before, *action, result.error()); !broke.empty()) {
        return broke + "\nbefore:" + describe(before.project);
      }
      if (engine_.history().undo_len() != undo_depth) return "a refused step added an undo step";
      return {};
    }
    if (auto broke = magnet_over_whole("the step"); !broke.empty()) {
      return broke + "\nbefore:" + describe(before.project) + "\nafter:" + describe(project());
    }
    if (vm::same_but_link_numbers(project(), before.project)) {
      if (!(project() == before.project)) return "a step that only renumbered link groups left them renumbered";
      if (engine_.history().undo_len() != undo_depth) return "a step that changed nothing added an undo step";
      if (engine_.revision() != revision) return "a step that changed nothing marked the project changed";
      return {};
    }
    if (const auto* add = std::get_if<Action::AddTrack>(&action->kind); add != nullptr && !add->name.empty()) {
      if (const auto* e = std::get_if<ActionOutcome::Edited>(&result->kind); e && e->change.is<TimelineChange::CreatedTrack>()) {
        typed_[e->change.as<TimelineChange::CreatedTrack>().track] = add->name;
      }
    }
    if (kind == kAddTransition && fade) {
      // A transition asked for at a cut that has one keeps the length the
      // user gave it, as far as its clips allow.
      const auto now = transition_after(project(), fade->left);
      int64_t kept = fade->duration;
      for (const vm::ClipId id : {fade->left, fade->right}) {
        if (const vm::Clip* c = project().clip(id)) kept = std::min(kept, c->timeline.duration.value);
      }
      kept = std::max<int64_t>(kept, 1);
      if (now && now->duration != kept) {
        return "a transition asked for at a cut took another length (" + std::to_string(fade->duration) + " to " +
               std::to_string(now->duration) + ")\nbefore:" + describe(before.project);
      }
    }
    std::optional<vm::ClipId> split_right;
    if (kind == kSplit) {
      if (auto* e = std::get_if<ActionOutcome::Edited>(&result->kind); e && e->change.is<TimelineChange::Created>()) {
        split_right = e->change.as<TimelineChange::Created>().clip;
      }
    }
    std::string broke = check(kind, before, edited, split_right);
    if (broke.empty()) broke = trim_keeps(before.project);
    if (broke.empty() && (kind == kSpeed || kind == kReverse || kind == kRamp)) {
      broke = comes_back(before.project, *clip_at(before.project, step.a));
    }
    if (broke.empty() && (kind == kSpeed || kind == kReverse || kind == kRamp) && before.rules.linkage) {
      broke = kept_in_sync(before.project, edited, kind == kRamp);
    }
    if (!broke.empty()) {
      return broke + "\nbefore:" + describe(before.project) + "\nafter " + result->debug_string() + ":" + describe(project());
    }
    return round_trip(before.project);
  }

 private:
  vm::TrackId add_track(vm::TrackKind kind, const char* name) {
    auto r = engine_.apply(Action::AddTrack{kind, name, std::nullopt});
    return r->as<ActionOutcome::Edited>().change.as<TimelineChange::CreatedTrack>().track;
  }

  std::optional<vm::ClipId> created(const EngineResult<ActionOutcome>& r) {
    if (!r) return std::nullopt;
    const auto* e = std::get_if<ActionOutcome::Edited>(&r->kind);
    if (e == nullptr || !e->change.is<TimelineChange::Created>()) return std::nullopt;
    return e->change.as<TimelineChange::Created>().clip;
  }

  vm::RationalTime tick(int64_t t) const { return {t, project().timeline.frame_rate}; }

  // A source range of `length` timeline ticks of the media from `from`
  // seconds on, at the media's rate.
  vm::TimeRange source_of(vm::MediaId media, int64_t from_seconds, int64_t length) const {
    const vm::Rational m = project().media_source(media)->frame_rate;
    const vm::Rational t = project().timeline.frame_rate;
    const int64_t start = from_seconds * m.num / m.den;
    const int64_t ticks = std::max<int64_t>(1, length * m.num * t.den / (m.den * t.num));
    return {{start, m}, {ticks, m}};
  }

  void build(const Scene& scene) {
    if (media_.empty()) return;
    int64_t cursor = 0;
    std::optional<vm::ClipId> previous;
    int previous_fade = 0;
    int64_t seconds = 1;
    for (const ClipPlan& plan : scene.clips) {
      const vm::MediaId media = media_[pick(plan.media, media_.size())];
      const int64_t length = std::clamp(plan.length, 6, 120);
      auto picture = created(engine_.apply(Action::AddClip{video_, media, source_of(media, seconds, length), tick(cursor)}));
      if (!picture) continue;
      int64_t sound_start = cursor, sound_length = length;
      if (plan.sound == 2) sound_start = std::max<int64_t>(0, cursor - 6), sound_length = length + (cursor - sound_start);
      if (plan.sound == 3) sound_length = length + 6;
      if (plan.sound != 0) {
        const int64_t lead = cursor - sound_start;
        vm::TimeRange src = source_of(media, seconds, sound_length);
        if (lead > 0) {
          const vm::TimeRange lead_src = source_of(media, 0, lead);
          src.start.value = std::max<int64_t>(0, src.start.value - lead_src.duration.value);
        }
        if (auto sound = created(engine_.apply(Action::AddClip{audio_, media, src, tick(sound_start)}))) {
          (void)engine_.apply(Action::LinkClips{{*picture, *sound}});
        }
      }
      if (plan.overlay != 0) {
        (void)engine_.apply(Action::AddClip{overlay_, media, source_of(media, seconds + 20, length / 2), tick(cursor)});
      }
      if (previous && previous_fade != 0) (void)engine_.apply(Action::AddTransition{*previous, "crossfade"});
      previous = picture;
      previous_fade = plan.fade;
      cursor += length;
      seconds += 7;
      // Retimes with linkage on, so a pair keeps together as the window
      // retimes it.
      engine_.set_edit_rules({false, true});
      switch (plan.retime) {
        case 1: (void)engine_.apply(Action::SetClipSpeed{*picture, {2, 1}, false}); break;
        case 2: (void)engine_.apply(Action::SetClipSpeed{*picture, {1, 2}, false}); break;
        case 3: (void)engine_.apply(Action::SetClipSpeed{*picture, {1, 1}, true}); break;
        case 4: (void)engine_.apply(Action::SetSpeedCurve{*picture, *vm::speed_curve_preset("montage")}); break;
        case 5: (void)engine_.apply(Action::SetClipSpeed{*picture, {2, 1}, true}); break;
        default: break;
      }
      engine_.set_edit_rules({});
      if (const vm::Clip* c = project().clip(*picture); c != nullptr && plan.fades > 0) {
        const int64_t d = c->timeline.duration.value;
        (void)engine_.apply(Action::SetClipAudio{*picture, std::nullopt, tick(d * (plan.fades % 10) / 10),
                                                 tick(d * (plan.fades / 10 % 10) / 10)});
      }
      if (const vm::Clip* c = project().clip(*picture)) {
        cursor = c->timeline.end_value();
        if (plan.split > 0 && c->timeline.duration.value > 2) {
          const int64_t at = c->timeline.start.value + 1 + (c->timeline.duration.value - 2) * (plan.split % 1000) / 1000;
          engine_.set_edit_rules({false, true});
          (void)engine_.apply(Action::SplitClip{*picture, tick(at)});
          engine_.set_edit_rules({});
        }
      }
    }
    // The build is the project the steps start from, not steps to undo.
    vm::Project built = project();
    if (scene.order == 1) built.timeline.order = {video_, audio_, overlay_};
    if (scene.order == 2) built.timeline.order = {video_, overlay_, audio_};
    engine_.replace_project(std::move(built));
  }

  // The clip and, with linkage, its link group: what an edit of it edits.
  std::vector<vm::ClipId> reached(vm::ClipId clip) const {
    if (!engine_.edit_rules().linkage) return {clip};
    return action::arrange::link_group(project(), clip);
  }

  // The copies a paste or duplicate of the clip (with linkage, its group)
  // makes, `shift` ticks later.
  Action::AddCopies copies_of(vm::ClipId clip, int64_t shift, bool insert) const {
    Action::AddCopies add;
    add.insert = insert;
    for (vm::ClipId id : reached(clip)) {
      const vm::Clip* c = project().clip(id);
      vm::Clip copy = *c;
      copy.timeline.start.value = std::max<int64_t>(0, c->timeline.start.value + shift);
      add.copies.push_back({*project().timeline.track_of_clip(id), std::move(copy)});
    }
    return add;
  }

  std::optional<Action> action_for(int kind, const Step& s, std::vector<vm::ClipId>& edited) {
    const vm::Project& p = project();
    const auto clip_id = clip_at(p, s.a);
    const auto main = action::arrange::main_lane(p.timeline);
    const bool magnet = engine_.edit_rules().magnet;
    auto on_main = [&](vm::ClipId c) { return main && p.timeline.track_of_clip(c) == main; };
    switch (kind) {
      case kMove:
      case kMoveToTrack: {
        if (!clip_id) return std::nullopt;
        const vm::Clip& c = *p.clip(*clip_id);
        const auto track = kind == kMove ? *p.timeline.track_of_clip(*clip_id) : track_at(p, s.b);
        if (!track) return std::nullopt;
        const int64_t to = std::max<int64_t>(0, c.timeline.start.value + (s.c % 97) - 48);
        edited = reached(*clip_id);
        // As the window's drag and the assistant's move_clip land it: onto a
        // track of another kind, a new track of the clip's kind; under the
        // magnet onto the main track (or with a partner there), in at a cut.
        const vm::Track* from = p.timeline.track(*p.timeline.track_of_clip(*clip_id));
        if (p.timeline.track(*track)->kind != from->kind) {
          return Action::MoveToNewLane{*clip_id, static_cast<std::size_t>(pick(s.b, p.timeline.order.size() + 1)),
                                       tick(to)};
        }
        if (const auto cut = action::arrange::magnet_landing(p, engine_.edit_rules(), *clip_id, *track, to)) {
          return Action::InsertMove{*clip_id, *track, tick(*cut)};
        }
        return Action::MoveClip{*clip_id, *track, tick(to)};
      }
      case kTrimStart:
      case kTrimEnd: {
        if (!clip_id) return std::nullopt;
        const vm::Clip& c = *p.clip(*clip_id);
        int64_t start = c.timeline.start.value, length = c.timeline.duration.value;
        const int64_t d = (s.b % 41) - 20;
        if (kind == kTrimStart) {
          start = std::max<int64_t>(0, start + d);
          length = c.timeline.end_value() - start;
        } else {
          length += d;
        }
        if (length < 1) return std::nullopt;
        edited = reached(*clip_id);
        trim_ = Trim{*clip_id, start, length};
        return Action::TrimClip{*clip_id, {tick(start), tick(length)}};
      }
      case kSplit: {
        if (!clip_id) return std::nullopt;
        const vm::Clip& c = *p.clip(*clip_id);
        if (c.timeline.duration.value < 2) return std::nullopt;
        const int64_t at = 1 + pick(s.b, c.timeline.duration.value - 1);
        edited = reached(*clip_id);
        return Action::SplitClip{*clip_id, tick(c.timeline.start.value + at)};
      }
      case kRemove:
        if (!clip_id) return std::nullopt;
        edited = reached(*clip_id);
        return Action::RemoveClip{*clip_id};
      case kDelete:
        if (!clip_id) return std::nullopt;
        edited = reached(*clip_id);
        return Action::DeleteClips{{*clip_id}, true};
      case kRippleDelete:
        if (!clip_id) return std::nullopt;
        edited = reached(*clip_id);
        return Action::RippleDelete{*clip_id};
      case kPaste: {
        if (!clip_id) return std::nullopt;
        // At a cut of the main track under the magnet (the start of a
        // clip there), else past the end of every track.
        // The clip the block's main-track copy comes from, if any.
        std::optional<vm::ClipId> on_lane;
        for (vm::ClipId c : reached(*clip_id)) {
          if (on_main(c) && !on_lane) on_lane = c;
        }
        if (magnet && on_lane) {
          const auto lane = p.timeline.track(*main)->sorted_clips();
          const std::size_t k = pick(s.b, lane.size() + 1);
          const int64_t cut = k < lane.size() ? lane[k]->timeline.start.value : p.timeline.track(*main)->end();
          return copies_of(*clip_id, cut - p.clip(*on_lane)->timeline.start.value, true);
        }
        int64_t end = 0;
        for (const vm::Clip* c : all_clips(p)) end = std::max(end, c->timeline.end_value());
        return copies_of(*clip_id, end + (s.b % 30) - p.clip(*clip_id)->timeline.start.value, false);
      }
      case kDuplicate: {
        if (!clip_id) return std::nullopt;
        const vm::Clip& c = *p.clip(*clip_id);
        // The window duplicates a clip of the main track under the magnet
        // right after itself.
        if (magnet && on_main(*clip_id)) return copies_of(*clip_id, c.timeline.duration.value, true);
        return std::nullopt;
      }
      case kSpeed: {
        if (!clip_id) return std::nullopt;
        static const vm::Rational speeds[] = {{1, 1}, {2, 1}, {1, 2}, {3, 2}};
        edited = reached(*clip_id);
        return Action::SetClipSpeed{*clip_id, speeds[pick(s.b, std::size(speeds))], p.clip(*clip_id)->reversed};
      }
      case kReverse: {
        if (!clip_id) return std::nullopt;
        const vm::Clip& c = *p.clip(*clip_id);
        edited = reached(*clip_id);
        return Action::SetClipSpeed{*clip_id, c.speed, !c.reversed};
      }
      case kRamp: {
        if (!clip_id) return std::nullopt;
        static const char* presets[] = {"ramp_up", "ramp_down", "montage", "hero", "bullet"};
        edited = reached(*clip_id);
        if (s.b % 6 == 5) return Action::SetSpeedCurve{*clip_id, std::nullopt};
        return Action::SetSpeedCurve{*clip_id, *vm::speed_curve_preset(presets[pick(s.b, 5)])};
      }
      case kAddTransition:
        if (!clip_id) return std::nullopt;
        return Action::AddTransition{*clip_id, s.b & 1 ? "slide" : "crossfade"};
      case kSetTransition:
        if (!clip_id) return std::nullopt;
        return Action::SetTransition{*clip_id, 1 + pick(s.b, 40)};
      case kRemoveTransition:
        if (!clip_id) return std::nullopt;
        return Action::RemoveTransition{*clip_id};
      case kLink: {
        const auto other = clip_at(p, s.b);
        if (!clip_id || !other || *other == *clip_id) return std::nullopt;
        edited = reached(*clip_id);
        for (vm::ClipId c : reached(*other)) edited.push_back(c);
        return Action::LinkClips{{*clip_id, *other}};
      }
      case kAddTrack: {
        static const vm::TrackKind kinds[] = {vm::TrackKind::Video, vm::TrackKind::Audio, vm::TrackKind::Text};
        const std::size_t index = pick(s.b, p.timeline.order.size() + 1);
        // Now and then a name typed for it, which no later edit changes:
        // one of its own, or one of the long form that reads as a lane
        // (past those the project starts with), on a track of any kind.
        std::string name;
        if (s.c % 4 == 0) name = "Take " + std::to_string(++typed_count_);
        if (s.c % 8 == 2) name = (s.c % 16 == 2 ? "Video " : "Audio ") + std::to_string(2 + ++typed_count_);
        return Action::AddTrack{kinds[pick(s.a, 3)], std::move(name), index};
      }
      case kRemoveTrack: {
        const auto track = track_at(p, s.a);
        if (!track) return std::nullopt;
        for (const vm::Clip* c : p.timeline.track(*track)->sorted_clips()) {
          // Its clips go, and with them what they edit of their partners.
          edited.push_back(c->id);
          for (vm::ClipId g : action::arrange::link_group(p, c->id)) edited.push_back(g);
        }
        return Action::RemoveTrack{*track};
      }
      case kInsertMove: {
        if (!clip_id) return std::nullopt;
        // The window's insert: a drag onto the main track under the magnet.
        if (!magnet || !main || p.timeline.track(*main)->kind != p.timeline.track(*p.timeline.track_of_clip(*clip_id))->kind) {
          return std::nullopt;
        }
        const auto cut = action::arrange::magnet_landing(p, engine_.edit_rules(), *clip_id, *main, pick(s.c, 400));
        if (!cut) return std::nullopt;
        edited = reached(*clip_id);
        return Action::InsertMove{*clip_id, *main, tick(*cut)};
      }
      case kMoveToNewLane: {
        if (!clip_id) return std::nullopt;
        edited = reached(*clip_id);
        return Action::MoveToNewLane{*clip_id, static_cast<std::size_t>(pick(s.b, p.timeline.order.size() + 1)),
                                     tick(pick(s.c, 400))};
      }
      case kMoveGroup: {
        // The window's drag of a selection of several clips (with Link on,
        // their groups with them): each by as much in time, each picture
        // onto one video track when `b` picks one, the sounds staying on
        // their tracks.
        const auto other = clip_at(p, s.b);
        if (!clip_id || !other) return std::nullopt;
        std::vector<vm::ClipId> chosen = reached(*clip_id);
        for (vm::ClipId c : reached(*other)) {
          if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) chosen.push_back(c);
        }
        // The drag stops where its earliest clip reaches the start.
        int64_t delta = (s.c % 97) - 48;
        for (vm::ClipId c : chosen) delta = std::max(delta, -p.clip(c)->timeline.start.value);
        const auto to = track_at(p, s.b / 7);
        Action::MoveClips group;
        for (vm::ClipId c : chosen) {
          const vm::TrackId own = *p.timeline.track_of_clip(c);
          vm::TrackId track = own;
          if (to && s.b % 2 == 1 && p.timeline.track(*to)->kind == p.timeline.track(own)->kind) track = *to;
          group.moves.push_back({c, track, tick(p.clip(c)->timeline.start.value + delta)});
        }
        edited = chosen;
        return group;
      }
      case kShift: {
        const auto track = track_at(p, s.a);
        if (!track) return std::nullopt;
        return Action::ShiftClips{*track, tick(pick(s.b, 300)), tick((s.c % 49) - 24)};
      }
      case kLock: {
        // The assistant's set_track_locked and the track header's lock.
        const auto track = track_at(p, s.a);
        if (!track) return std::nullopt;
        return Action::SetTrackLocked{*track, (s.b & 1) != 0};
      }
      default:
        return std::nullopt;
    }
  }

  // A group's moments (a picture and its own sound, link_moments) each keep
  // their members' offsets. A sound leading its picture may lose the part of
  // its lead a ripple carried before the start or onto another sound: it
  // keeps in step with its partners by its end, its start only later than
  // theirs. Two moments of one group keep their offset too, unless a ripple
  // ran between them: then the earlier one, before the edit, moved less far
  // the same way (or stayed); or, under the magnet, either has a clip on
  // the main track before or after the step, whose order places its clips.
  std::string offsets_kept(const Snapshot& before, const std::vector<const vm::Clip*>& members) const {
    const vm::Project& now = project();
    std::vector<vm::ClipId> ids;
    for (const vm::Clip* m : members) ids.push_back(m->id);
    const std::vector<std::size_t> moment = action::arrange::link_moments(before.project, ids);
    struct Moved {
      int64_t first_start = 0;  // the moment's earliest start before the step
      int64_t delta = 0;        // how far its ends moved
      bool on_main = false;
    };
    std::map<std::size_t, Moved> moved;
    for (std::size_t which : std::set<std::size_t>(moment.begin(), moment.end())) {
      std::vector<std::pair<const vm::Clip*, const vm::Clip*>> kept;
      bool on_main = false;
      int64_t first_start = std::numeric_limits<int64_t>::max();
      for (std::size_t k = 0; k < members.size(); ++k) {
        if (moment[k] != which) continue;
        first_start = std::min(first_start, members[k]->timeline.start.value);
        const vm::Clip* after = now.clip(members[k]->id);
        on_main = on_main || before.project.timeline.track_of_clip(members[k]->id) == before.main ||
                  (after != nullptr && now.timeline.track_of_clip(members[k]->id) == before.main);
        if (after != nullptr && after->link == members[k]->link) kept.emplace_back(members[k], after);
      }
      if (kept.empty()) continue;
      const auto end_delta = [](const auto& p) { return p.second->timeline.end_value() - p.first->timeline.end_value(); };
      const auto start_delta = [](const auto& p) { return p.second->timeline.start.value - p.first->timeline.start.value; };
      const int64_t de = end_delta(kept.front());
      const bool lead_cut = std::all_of(kept.begin(), kept.end(), [&](const auto& p) {
        return end_delta(p) == de && start_delta(p) >= de;
      });
      // Two of them put on the main track under the magnet: its order
      // places them.
      const bool laned = before.rules.magnet && 1 < std::count_if(kept.begin(), kept.end(), [&](const auto& p) {
        return now.timeline.track_of_clip(p.first->id) == before.main;
      });
      if (!lead_cut && !laned) {
        for (const auto& p : kept) {
          if (start_delta(p) != start_delta(kept.front())) {
            return "(b) clip " + p.first->id.display() + " moved " + std::to_string(start_delta(p)) +
                   " ticks, its partner " + kept.front().first->id.display() + " " +
                   std::to_string(start_delta(kept.front()));
          }
        }
      }
      if (!laned) moved[which] = {first_start, lead_cut ? de : start_delta(kept.front()), on_main};
    }
    for (const auto& [i, x] : moved) {
      for (const auto& [j, y] : moved) {
        if (x.first_start >= y.first_start || x.delta == y.delta) continue;
        if (before.rules.magnet && (x.on_main || y.on_main)) continue;
        if (std::llabs(x.delta) <= std::llabs(y.delta) && (x.delta == 0 || (x.delta > 0) == (y.delta > 0))) continue;
        return "(b) two moments of a group moved apart: the earlier by " + std::to_string(x.delta) +
               " ticks, the later by " + std::to_string(y.delta);
      }
    }
    return {};
  }

  // (g) Under the magnet a clip of the main track moved along it goes in at
  // a cut with its partners (Link on), and what lies in their way makes way:
  // a clip in no group closes up and makes room as the pictures do, and a
  // sound its picture leaves where it was (Link off, and so too for a
  // delete, trim or retime of the picture alone) goes aside. No such edit is
  // refused for an overlap while every sound of a pair lies within its
  // picture (a J or L cut's lead or tail that would run onto the sound
  // beside it refuses it) and, on the tracks of those sounds, every other
  // clip is in no group and lies from a cut of the main track to a cut, or
  // past its end; for the ripples, while there is no such other clip (one
  // in the way of what a ripple carries refuses it).
  static std::string move_refused(const Snapshot& before, const Action& action, const EngineError& error) {
    if (!before.rules.magnet || !before.main) return {};
    if (!error.is<EngineError::Project>() || !error.as<EngineError::Project>().is<vm::ProjectError::ClipOverlap>()) {
      return {};
    }
    const vm::Project& p = before.project;
    const vm::Timeline& tl = p.timeline;
    const auto on_main = [&](vm::ClipId c) { return tl.track_of_clip(c) == before.main; };
    bool along = false;
    if (const auto* m = std::get_if<Action::InsertMove>(&action.kind)) {
      along = m->track == *before.main && on_main(m->clip);
    }
    // The window's drag of a selection along its tracks, a picture of the
    // main track among it, each other clip of it a partner of such a
    // picture (the magnet places it; one the user places lands where put).
    if (const auto* g = std::get_if<Action::MoveClips>(&action.kind)) {
      const auto picture_moved = [&](vm::ClipId c) {
        return std::ranges::any_of(action::arrange::link_group(p, c), [&](vm::ClipId m) {
          return on_main(m) && std::ranges::any_of(g->moves, [&](const auto& x) { return x.clip == m; });
        });
      };
      along = std::ranges::all_of(g->moves, [&](const auto& m) {
                return tl.track_of_clip(m.clip) == m.track && (on_main(m.clip) || picture_moved(m.clip));
              }) &&
              std::ranges::any_of(g->moves, [&](const auto& m) { return m.track == *before.main; });
    }
    if (!before.rules.linkage) {
      if (const auto* d = std::get_if<Action::DeleteClips>(&action.kind)) along = std::ranges::all_of(d->clips, on_main);
      if (const auto* d = std::get_if<Action::RippleDelete>(&action.kind)) along = on_main(d->clip);
      if (const auto* t = std::get_if<Action::TrimClip>(&action.kind)) along = on_main(t->clip);
      if (const auto* r = std::get_if<Action::SetClipSpeed>(&action.kind)) along = on_main(r->clip);
      if (const auto* r = std::get_if<Action::SetSpeedCurve>(&action.kind)) along = on_main(r->clip);
    }
    if (!along) return {};
    const bool ripple = !std::holds_alternative<Action::InsertMove>(action.kind) &&
                        !std::holds_alternative<Action::MoveClips>(action.kind);
    std::set<int64_t> cuts;
    int64_t lane_end = 0;
    for (const vm::Clip* c : tl.track(*before.main)->sorted_clips()) {
      cuts.insert(c->timeline.start.value);
      cuts.insert(c->timeline.end_value());
      lane_end = std::max(lane_end, c->timeline.end_value());
    }
    std::set<vm::TrackId> paired;
    for (const vm::Clip* c : all_clips(p)) {
      if (on_main(c->id)) continue;
      const auto group = action::arrange::link_group(p, c->id);
      if (std::ranges::none_of(group, on_main)) continue;
      paired.insert(*tl.track_of_clip(c->id));
      const bool within = std::ranges::any_of(group, [&](vm::ClipId m) {
        const vm::TimeRange& r = p.clip(m)->timeline;
        return on_main(m) && r.start.value <= c->timeline.start.value && c->timeline.end_value() <= r.end_value();
      });
      if (!within) return {};
    }
    for (const vm::Clip* c : all_clips(p)) {
      if (!paired.contains(*tl.track_of_clip(c->id))) continue;
      const auto group = action::arrange::link_group(p, c->id);
      if (std::ranges::any_of(group, on_main)) continue;
      // A group of such clips keeps its offsets: it does not make way.
      if (ripple || group.size() > 1) return {};
      const bool at_cuts = cuts.contains(c->timeline.start.value) && cuts.contains(c->timeline.end_value());
      if (!at_cuts && c->timeline.start.value < lane_end) return {};
    }
    return "(g) a move or ripple along the main track was refused: " + error.to_string();
  }

  // How far, in seconds, a sound plays from the picture it goes with over
  // the ticks both play (the same file): none when they share no tick, play
  // other files, or (unless `ramps`) either is ramped.
  static std::optional<double> sync_error(const vm::Clip& picture, const vm::Clip& sound, bool ramps = false) {
    const auto* pm = picture.content.media();
    const auto* sm = sound.content.media();
    if (pm == nullptr || sm == nullptr || pm->media != sm->media || (!ramps && (picture.ramped() || sound.ramped()))) {
      return std::nullopt;
    }
    const int64_t from = std::max(picture.timeline.start.value, sound.timeline.start.value);
    const int64_t to = std::min(picture.timeline.end_value(), sound.timeline.end_value());
    if (from >= to) return std::nullopt;
    const vm::Rational rate = picture.timeline.start.rate;
    double worst = 0.0;
    for (int64_t t = from; t < to; ++t) {
      auto x = picture.source_time_at({t, rate});
      auto y = sound.source_time_at({t, rate});
      if (!x || !*x || !y || !*y) return std::nullopt;
      const auto seconds = [](const vm::RationalTime& r) {
        return static_cast<double>(r.value) * static_cast<double>(r.rate.den) / static_cast<double>(r.rate.num);
      };
      worst = std::max(worst, std::abs(seconds(**x) - seconds(**y)));
    }
    return worst;
  }

  // (h) A retime of a group with Link on keeps each sound that played in
  // step with its picture (within a source frame) in step with it (within a
  // tick and a frame), whatever its lead before the picture or tail after it.
  // A ramp (`ramp`) does so for a sound that played over the whole of its
  // picture (a pair, a J or an L cut): it follows the picture's ramp.
  std::string kept_in_sync(const vm::Project& before, const std::vector<vm::ClipId>& edited, bool ramp = false) const {
    const vm::Project& now = project();
    const std::vector<std::size_t> moment = action::arrange::link_moments(before, edited);
    const auto kind_of = [](const vm::Project& p, vm::ClipId c) {
      return p.timeline.track(*p.timeline.track_of_clip(c))->kind;
    };
    for (std::size_t i = 0; i < edited.size(); ++i) {
      if (before.clip(edited[i]) == nullptr || kind_of(before, edited[i]) != vm::TrackKind::Video) continue;
      for (std::size_t j = 0; j < edited.size(); ++j) {
        if (moment[j] != moment[i] || before.clip(edited[j]) == nullptr ||
            kind_of(before, edited[j]) != vm::TrackKind::Audio) {
          continue;
        }
        const vm::Clip* picture = now.clip(edited[i]);
        const vm::Clip* sound = now.clip(edited[j]);
        if (picture == nullptr || sound == nullptr) continue;
        const vm::Rational media_rate =
            before.media_source(before.clip(edited[i])->content.media()->media)->frame_rate;
        const double frame = static_cast<double>(media_rate.den) / static_cast<double>(media_rate.num);
        const vm::Clip& v0 = *before.clip(edited[i]);
        const vm::Clip& s0 = *before.clip(edited[j]);
        if (ramp && (s0.timeline.start.value > v0.timeline.start.value ||
                     s0.timeline.end_value() < v0.timeline.end_value())) {
          continue;
        }
        const auto was = sync_error(v0, s0, ramp);
        if (!was || *was > frame + 1e-6) continue;
        // Placed on whole ticks, each of which passes `speed` source frames,
        // and beside a picture whose rounding may leave a frame out at
        // either end, a sound in step is within a tick and a frame of it.
        double speed = static_cast<double>(picture->speed.num) / static_cast<double>(picture->speed.den);
        if (const auto* keys = picture->speed_curve.keyframes()) {
          float most = 1.0f;
          for (const auto& k : *keys) most = std::max(most, k.v);
          speed *= most;
        }
        const auto is = sync_error(*picture, *sound, ramp);
        if (is && *is > frame * (1.0 + std::ceil(speed)) + 1e-6) {
          return "(h) sound " + sound->id.display() + " plays " + std::to_string(*is) + " s off picture " +
                 picture->id.display() + " after the retime" + clip_text(*picture) + clip_text(*sound);
        }
      }
    }
    return {};
  }

  // (a): the magnet is on only over a main track without a gap, from the
  // timeline's start on.
  std::string magnet_over_whole(const std::string& after) const {
    if (!engine_.edit_rules().magnet) return {};
    const auto main = action::arrange::main_lane(project().timeline);
    if (!main) return {};
    int64_t end = 0;
    for (const vm::Clip* c : project().timeline.track(*main)->sorted_clips()) {
      if (c->timeline.start.value != end) {
        return "(a) after " + after + " the magnet is on over a gap of the main track before clip " + c->id.display();
      }
      end = c->timeline.end_value();
    }
    return {};
  }

  // (h) Under the magnet with Link on, a retime of a pair (a picture of the
  // main track and its own sound playing with it, in a group of their own,
  // as every clip of the sound's track is) is not refused
  // for an overlap on the sound's track: a lead or tail that would run onto
  // the clip beside it is cut there.
  static std::string retime_refused(const Snapshot& before, const Action& action, const EngineError& error) {
    if (!before.rules.magnet || !before.rules.linkage || !before.main) return {};
    if (!error.is<EngineError::Project>() || !error.as<EngineError::Project>().is<vm::ProjectError::ClipOverlap>()) {
      return {};
    }
    const auto* r = std::get_if<Action::SetClipSpeed>(&action.kind);
    if (r == nullptr) return {};
    const vm::Project& p = before.project;
    const auto group = action::arrange::link_group(p, r->clip);
    // A ramp spreads over each clip's own length: a ramped pair is not
    // kept in step this way.
    if (group.size() != 2 || std::ranges::any_of(group, [&](vm::ClipId c) { return p.clip(c)->ramped(); })) return {};
    std::optional<vm::TrackId> sound_track;
    bool picture = false;
    for (vm::ClipId c : group) {
      const vm::TrackId t = *p.timeline.track_of_clip(c);
      if (t == *before.main) picture = true;
      if (p.timeline.track(t)->kind == vm::TrackKind::Audio) sound_track = t;
    }
    if (!picture || !sound_track) return {};
    // Every clip of the sound's track is a picture's own sound, in a pair
    // of its own with it, playing with it (a partner lying apart, or a clip
    // in no group, follows other rules of the ripple).
    const auto a_pair = [&](vm::ClipId c) {
      const auto g = action::arrange::link_group(p, c);
      if (g.size() != 2) return false;
      const auto moments = action::arrange::link_moments(p, g);
      return moments[0] == moments[1] &&
             std::ranges::count_if(g, [&](vm::ClipId m) { return p.timeline.track_of_clip(m) == before.main; }) == 1;
    };
    for (const vm::Clip* c : p.timeline.track(*sound_track)->sorted_clips()) {
      if (!a_pair(c->id)) return {};
    }
    // And it plays in step with it (a sound left reversed against its
    // picture, say, is not).
    const vm::Clip* pictured = p.clip(group[0]);
    const vm::Clip* heard = p.clip(group[1]);
    if (p.timeline.track_of_clip(group[0]) == sound_track) std::swap(pictured, heard);
    const auto off = sync_error(*pictured, *heard);
    const vm::Rational media_rate = p.media_source(pictured->content.media()->media)->frame_rate;
    if (!off || *off > static_cast<double>(media_rate.den) / static_cast<double>(media_rate.num) + 1e-6) return {};
    if (error.as<EngineError::Project>().as<vm::ProjectError::ClipOverlap>().track != *sound_track) return {};
    return "(h) a retime of a pair was refused for an overlap on its sound's track: " + error.to_string();
  }

  // A name as the program gives it: the kind's letters and a number, or none.
  static bool given_name(vm::TrackKind kind, const std::string& name) {
    if (name.empty()) return true;
    const std::string letters = vm::lane_name(kind, 1).substr(0, vm::lane_name(kind, 1).size() - 1);
    if (name.rfind(letters, 0) != 0 || name.size() == letters.size() || name[letters.size()] == '0') return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(letters.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  }

  // The lane a name reads as to the user: a kind's word or letters, a space
  // or none, a number ("Audio 2", "Audio2", "A 2" and "A2" are all A2); any
  // other name reads as itself.
  static std::string read_as(const std::string& name) {
    for (int k = 0; k <= static_cast<int>(vm::TrackKind::Adjustment); ++k) {
      const auto kind = static_cast<vm::TrackKind>(k);
      const std::string letters = vm::lane_name(kind, 1).substr(0, vm::lane_name(kind, 1).size() - 1);
      for (const std::string& word : {std::string(vm::track_kind_name(kind)), letters}) {
        if (name.rfind(word, 0) != 0) continue;
        std::string number = name.substr(word.size());
        if (number.rfind(' ', 0) == 0) number.erase(0, 1);
        if (!number.empty() && given_name(kind, letters + number)) return letters + number;
      }
    }
    return name;
  }

  // The window's Magnet button: on, it packs the main track in one undo
  // step with the switch, or is refused and stays off.
  std::string toggle_magnet(bool on, const Snapshot& before, std::size_t undo_depth) {
    const uint64_t refusals = engine_.refusals();
    if (auto r = engine_.set_magnet(on); !r) {
      if (engine_.refusals() == refusals) return "a refused pack was not counted as refused";
      if (engine_.edit_rules().magnet) return "(a) a refused pack (" + r.error().to_string() + ") left the magnet on";
      if (!(project() == before.project)) return "a refused pack changed the project";
      if (engine_.history().undo_len() != undo_depth) return "a refused pack added an undo step";
      return {};
    }
    if (engine_.edit_rules().magnet != on) return "the magnet is not as the toggle asked";
    if (auto broke = magnet_over_whole("the magnet turned on"); !broke.empty()) return broke;
    if (project() == before.project) {
      if (engine_.history().undo_len() != undo_depth) return "a toggle that changed nothing added an undo step";
      return {};
    }
    if (!on || before.rules.magnet) return "a toggle changed the project without turning the magnet on";
    const vm::Project packed = project();
    if (!engine_.undo()) return "(e) the pack left nothing to undo";
    if (!(project() == before.project)) return "(e) the undo of the pack did not give the project back";
    if (engine_.edit_rules().magnet) return "(a) the undo of the pack left the magnet on";
    if (!engine_.redo()) return "(e) the pack could not be redone";
    if (!(project() == packed)) return "(e) the redo of the pack did not give the packed project";
    if (!engine_.edit_rules().magnet) return "(a) the redo of the pack left the magnet off";
    return magnet_over_whole("the redo of the pack");
  }

  std::string names_unique() const {
    const vm::Timeline& timeline = project().timeline;
    std::set<std::string> seen;   // the lanes the headers read as
    std::set<std::string> typed;  // the lanes the typed names read as
    for (vm::TrackId t : timeline.order) {
      const vm::Track* track = timeline.track(t);
      if (track != nullptr && !given_name(track->kind, track->name)) typed.insert(read_as(track->name));
    }
    std::map<vm::TrackKind, std::size_t> given;  // tracks of each kind so far
    std::map<vm::TrackKind, std::size_t> last;   // the number of the last name given to each
    for (vm::TrackId t : timeline.order) {
      const vm::Track* track = timeline.track(t);
      if (track == nullptr) continue;
      const std::string title = timeline.track_title(t);
      if (!seen.insert(read_as(title)).second) return "(f) two tracks read as " + read_as(title) + " (" + title + ")";
      const std::size_t place = ++given[track->kind];
      if (given_name(track->kind, track->name)) {
        std::size_t number = std::max(place, last[track->kind] + 1);
        while (typed.contains(vm::lane_name(track->kind, number))) ++number;
        last[track->kind] = number;
        const std::string want = vm::lane_name(track->kind, number);
        if (title != want) return "(f) track " + std::to_string(t.value) + " reads " + title + " where " + want + " is due";
      } else if (auto typed = typed_.find(t); typed != typed_.end() && typed->second != track->name) {
        return "(f) track " + std::to_string(t.value) + " typed " + typed->second + " reads " + track->name;
      }
    }
    return {};
  }

  // Invariants (a) to (d) and (f) of a step that changed the project.
  std::string check(int kind, const Snapshot& before, const std::vector<vm::ClipId>& edited,
                    std::optional<vm::ClipId> split_right) const {
    const vm::Project& now = project();
    const vm::Rational rate = now.timeline.frame_rate;
    auto was_edited = [&](vm::ClipId c) { return std::find(edited.begin(), edited.end(), c) != edited.end(); };

    // (a)
    if (before.rules.magnet && before.main) {
      const auto main = action::arrange::main_lane(now.timeline);
      const bool main_removed = now.timeline.track(*before.main) == nullptr;
      if (!main_removed && main != before.main) return "(a) the main track is another track now";
      if (!main_removed && !lane_has_gap(before.project, before.main) && lane_has_gap(now, main)) {
        return "(a) the main track has a gap now";
      }
    }

    // (b): the offsets between the members of each group, as they were.
    std::map<vm::LinkId, std::vector<const vm::Clip*>> groups;
    for (const vm::Clip* c : all_clips(before.project)) {
      if (c->link) groups[*c->link].push_back(c);
    }
    for (const auto& [link, members] : groups) {
      const bool touched = std::any_of(members.begin(), members.end(), [&](const vm::Clip* c) { return was_edited(c->id); });
      if (touched && (!before.rules.linkage || kind == kTrimStart || kind == kTrimEnd || kind == kLink ||
                      kind == kSpeed || kind == kReverse || kind == kRamp || kind == kSplit)) {
        continue;
      }
      if (auto broke = offsets_kept(before, members); !broke.empty()) return broke;
    }
    // (c)
    for (vm::TrackId t : before.project.timeline.order) {
      const vm::Track* track = before.project.timeline.track(t);
      for (const vm::Transition& tr : track->transitions) {
        if (was_edited(tr.left) || was_edited(tr.right)) continue;
        if (kind == kRemoveTransition || kind == kSetTransition || kind == kAddTransition) continue;
        // Clips the edit took apart lose the transition between them, and
        // the window says so; two that still meet keep it.
        const vm::Clip* l = now.clip(tr.left);
        const vm::Clip* r = now.clip(tr.right);
        if (l == nullptr || r == nullptr || now.timeline.track_of_clip(tr.left) != now.timeline.track_of_clip(tr.right) ||
            l->timeline.end_value() != r->timeline.start.value) {
          continue;
        }
        bool kept = false;
        for (const vm::Transition& x : now.timeline.track(*now.timeline.track_of_clip(tr.left))->transitions) {
          if (x.left == tr.left && x.right == tr.right) kept = true;
        }
        if (!kept) return "(c) the transition between " + tr.left.display() + " and " + tr.right.display() + " vanished";
      }
    }

    // (d): unedited clips play as they did at each of their own ticks.
    for (const vm::Clip* c : all_clips(before.project)) {
      if (was_edited(c->id)) continue;
      const vm::Clip* after = now.clip(c->id);
      if (after == nullptr) continue;
      const int64_t length = c->timeline.duration.value;
      // A partner's lead a ripple cut (it would have fallen before the
      // start or onto another sound) plays as it did over the ticks it keeps.
      const int64_t cut = length - after->timeline.duration.value;
      if (c->link && cut > 0) {
        if (frames_of(*c, cut, length, rate) != frames_of(*after, 0, length - cut, rate)) {
          return "(d) clip " + c->id.display() + " shows other frames over the ticks it keeps, not edited";
        }
        continue;
      }
      if (after->timeline.duration != c->timeline.duration) {
        return "(d) clip " + c->id.display() + " changed its length, not edited";
      }
      if (frames_of(*c, 0, length, rate) != frames_of(*after, 0, length, rate)) {
        return "(d) clip " + c->id.display() + " shows other frames, not edited" + clip_text(*c) + clip_text(*after);
      }
      const auto s0 = c->recorded_start(), s1 = after->recorded_start();
      if (s0.has_value() != s1.has_value() || (s0 && (s0->ticks != s1->ticks || s0->lead != s1->lead))) {
        return "(d) clip " + c->id.display() + " sounds from elsewhere, not edited";
      }
    }
    // No step leaves a transition longer than a clip it joins.
    {
      for (vm::TrackId t : now.timeline.order) {
        const vm::Track* track = now.timeline.track(t);
        for (const vm::Transition& tr : track->transitions) {
          const vm::Clip* l = now.clip(tr.left);
          const vm::Clip* r = now.clip(tr.right);
          if (l != nullptr && r != nullptr &&
              tr.duration > std::min(l->timeline.duration.value, r->timeline.duration.value)) {
            return "(c) the transition between " + tr.left.display() + " and " + tr.right.display() +
                   " is longer than a clip it joins";
          }
        }
      }
    }
    // (b) A split keeps each part that plays under a member of its group
    // left whole in that group (a J cut's sound cut in its lead keeps the
    // part under its picture with it).
    if (kind == kSplit && split_right) {
      std::vector<std::pair<const vm::Clip*, vm::LinkId>> parts;  // a part and the group its clip was in
      std::unordered_set<vm::ClipId> cut;
      for (const vm::Clip* c : all_clips(before.project)) {
        const vm::Clip* left = now.clip(c->id);
        if (!c->link || left == nullptr || left->timeline.start != c->timeline.start ||
            left->timeline.duration.value >= c->timeline.duration.value) {
          continue;
        }
        const auto track = now.timeline.track_of_clip(c->id);
        if (!track) continue;
        const auto right = now.timeline.track(*track)->clip_at(tick(left->timeline.end_value()));
        if (!right || *right == nullptr || before.project.clip((*right)->id) != nullptr) continue;
        cut.insert(c->id);
        parts.emplace_back(left, *c->link);
        parts.emplace_back(*right, *c->link);
      }
      for (const auto& [part, group] : parts) {
        for (const vm::Clip* w : all_clips(before.project)) {
          const vm::Clip* whole = now.clip(w->id);
          if (w->link != group || cut.contains(w->id) || whole == nullptr || whole->link != group) continue;
          if (std::min(part->timeline.end_value(), whole->timeline.end_value()) >
                  std::max(part->timeline.start.value, whole->timeline.start.value) &&
              part->link != group) {
            return "(b) a part of a split clip, " + part->id.display() + ", left the group of clip " +
                   whole->id.display() + " that it plays under";
          }
        }
      }
    }
    // A split's two parts show what the clip showed.
    if (kind == kSplit && split_right) {
      const vm::Clip* right = now.clip(*split_right);
      for (const vm::Clip* c : all_clips(before.project)) {
        const vm::Clip* left = now.clip(c->id);
        if (right == nullptr || left == nullptr || left->timeline.end_value() != right->timeline.start.value ||
            now.timeline.track_of_clip(*split_right) != before.project.timeline.track_of_clip(c->id) ||
            left->timeline.start != c->timeline.start) {
          continue;
        }
        const int64_t l = left->timeline.duration.value, length = c->timeline.duration.value;
        const auto whole = frames_of(*c, 0, length, rate);
        auto parts = frames_of(*left, 0, l, rate);
        const auto second = frames_of(*right, 0, length - l, rate);
        parts.insert(parts.end(), second.begin(), second.end());
        // And sound as loud, each fade no longer than its part.
        if (std::max(left->fade_in, left->fade_out) > l || std::max(right->fade_in, right->fade_out) > length - l) {
          return "(d) a part of split clip " + c->id.display() + " has a fade longer than itself";
        }
        for (int64_t k = 0; k < length; ++k) {
          const float was = vm::clip_gain_at(k, length, c->volume, c->fade_in, c->fade_out);
          const float now = k < l ? vm::clip_gain_at(k, l, left->volume, left->fade_in, left->fade_out)
                                  : vm::clip_gain_at(k - l, length - l, right->volume, right->fade_in, right->fade_out);
          if (std::abs(was - now) > 1e-4f) {
            return "(d) the parts of split clip " + c->id.display() + " sound at another gain at its tick " +
                   std::to_string(k) + " (cut at " + std::to_string(l) + "): " + std::to_string(now) + " for " +
                   std::to_string(was);
          }
        }
        if (parts != whole) {
          std::size_t k = 0;
          while (k < parts.size() && parts[k] == whole[k]) ++k;
          auto text = [](const std::optional<vm::RationalTime>& t) {
            return t ? std::to_string(t->value) + "/" + std::to_string(t->rate.num) + ":" + std::to_string(t->rate.den)
                     : std::string("none");
          };
          return "(d) the parts of split clip " + c->id.display() + " show other frames, from its tick " +
                 std::to_string(k) + " (cut at " + std::to_string(l) + "): " + text(parts[k]) + " for " + text(whole[k]) +
                 clip_text(*c) + clip_text(*left) + clip_text(*right);
        }
      }
    }
    return names_unique();
  }

  // (d) for the clip a trim edited: over the ticks it keeps it shows what
  // it showed, wherever a ripple then laid it.
  std::string trim_keeps(const vm::Project& before) const {
    if (!trim_) return {};
    const vm::Clip* was = before.clip(trim_->clip);
    const vm::Clip* now = project().clip(trim_->clip);
    if (was == nullptr || now == nullptr || now->timeline.duration.value != trim_->length) return {};
    const vm::Rational rate = project().timeline.frame_rate;
    // Old clip-local ticks [from, to) are the trimmed clip's from `from - shift` on.
    const int64_t shift = trim_->start - was->timeline.start.value;
    const int64_t from = std::max<int64_t>(0, shift);
    const int64_t to = std::min(was->timeline.duration.value, shift + trim_->length);
    if (to <= from) return {};
    auto old_frames = frames_of(*was, from, to, rate);
    const auto new_frames = frames_of(*now, from - shift, to - shift, rate);
    // An edge taken out shows what the clip's map gives up to it: the ticks
    // beside it that the old range held on its last source tick (a rounding
    // short of the map) may show the next source tick now.
    auto released = [&](bool at_end, int64_t step) {
      const std::size_t n = old_frames.size();
      if (n == 0 || !old_frames[at_end ? n - 1 : 0]) return;
      const int64_t held = old_frames[at_end ? n - 1 : 0]->value;
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = at_end ? n - 1 - i : i;
        if (!old_frames[k] || !new_frames[k] || old_frames[k]->value != held ||
            new_frames[k]->value - held != step) {
          break;
        }
        old_frames[k] = new_frames[k];
      }
    };
    const int64_t ahead = was->reversed ? -1 : 1;
    if (shift + trim_->length > was->timeline.duration.value) released(true, ahead);
    if (shift < 0) released(false, -ahead);
    if (old_frames == new_frames) return {};
    std::size_t k = 0;
    while (k < old_frames.size() && old_frames[k] == new_frames[k]) ++k;
    return "(d) trimmed clip " + trim_->clip.display() + " shows other frames over the ticks it keeps, from its old tick " +
           std::to_string(from + static_cast<int64_t>(k)) + clip_text(*was) + clip_text(*now);
  }
  // A clip's place, source, retime, whole and frames, for a failure's message.
  static std::string clip_text(const vm::Clip& c) {
    std::ostringstream os;
    os << "\n  clip " << c.id.display() << " tl " << c.timeline.start.value << "+" << c.timeline.duration.value;
    if (const auto* m = c.content.media()) os << " src " << m->source.start.value << "+" << m->source.duration.value;
    os << " speed " << c.speed.num << "/" << c.speed.den << " rev " << c.reversed;
    if (c.origin) os << " origin src " << c.origin->source.start.value << "+" << c.origin->source.duration.value
                     << " len " << c.origin->length << " off " << c.origin->offset << " anchor " << c.origin->anchor;
    os << " frames";
    for (int64_t k = 0; k < c.timeline.duration.value; ++k) {
      auto t = c.source_time_at(vm::RationalTime{c.timeline.start.value + k, c.timeline.start.rate});
      os << " " << (t && *t ? std::to_string((*t)->value) : "-");
    }
    return os.str();
  }

  // A clip given back the speed, direction and ramp it had before its last
  // retime, unchanged since, is what it was: as long, showing the same
  // frames and sounding from the same place.
  std::string comes_back(const vm::Project& before, vm::ClipId id) {
    const vm::Clip* was = before.clip(id);
    const vm::Clip* now = project().clip(id);
    if (was == nullptr || now == nullptr || was->content.media() == nullptr) return {};
    std::string broke;
    if (auto it = retimed_.find(id); it != retimed_.end()) {
      const auto& [old, retimed] = it->second;
      vm::Clip placed = retimed;
      placed.timeline.start = was->timeline.start;
      // A sound its retime cut (its lead or tail ran onto the clip beside
      // it, and the window said so) has no longer what it would come back to.
      const auto source_of = [](const vm::Clip& c) { return c.content.media()->source; };
      const bool cut = old.content.media() != nullptr && retimed.content.media() != nullptr &&
                       now->content.media() != nullptr &&
                       (source_of(retimed) != source_of(old) || source_of(*now) != source_of(*was));
      if (!cut && placed == *was && now->speed == old.speed && now->reversed == old.reversed &&
          now->speed_curve == old.speed_curve) {
        const int64_t length = old.timeline.duration.value;
        const vm::Rational rate = project().timeline.frame_rate;
        const auto s0 = old.recorded_start(), s1 = now->recorded_start();
        if (now->timeline.duration.value != length) {
          broke = "clip " + id.display() + " given its retime back is " + std::to_string(now->timeline.duration.value) +
                  " ticks long, not " + std::to_string(length);
        } else if (frames_of(old, 0, length, rate) != frames_of(*now, 0, length, rate)) {
          broke = "clip " + id.display() + " given its retime back shows other frames" + clip_text(old) + clip_text(*now);
        } else if (s0.has_value() != s1.has_value() || (s0 && (s0->ticks != s1->ticks || s0->lead != s1->lead))) {
          broke = "clip " + id.display() + " given its retime back sounds from elsewhere";
        }
      }
    }
    retimed_.insert_or_assign(id, std::make_pair(*was, *now));
    return broke;
  }

  static std::optional<vm::Transition> transition_after(const vm::Project& p, std::optional<vm::ClipId> clip) {
    if (!clip) return std::nullopt;
    const auto track = p.timeline.track_of_clip(*clip);
    const vm::Transition* t = track ? p.timeline.track(*track)->transition_from(*clip) : nullptr;
    return t ? std::optional<vm::Transition>(*t) : std::nullopt;
  }

  // A plan of two edits made as one group, as the assistant's plans and the
  // window's gestures of several edits are: an edit of a clip, then one that
  // gives the clip back what the first changed. A group that leaves the
  // project as it was is no step: no undo entry, the revision as it was, the
  // link groups under their numbers. One that changes it is one undo step
  // that takes it back whole.
  std::string play_plan(const Step& s, const vm::Project& before, std::size_t undo_depth) {
    static const int kinds[] = {kSpeed, kReverse, kMove, kSetTransition, kAddTransition, kLink};
    const int first = kinds[pick(s.b, std::size(kinds))];
    const vm::Project& p = project();
    const auto clip_id = clip_at(p, s.a);
    if (!clip_id) return {};
    const vm::Clip was = *p.clip(*clip_id);
    const vm::TrackId track = *p.timeline.track_of_clip(*clip_id);
    const std::optional<vm::Transition> fade = transition_after(p, clip_id);
    std::vector<vm::ClipId> group;
    for (const vm::Clip* c : all_clips(p)) {
      if (was.link && c->link == was.link) group.push_back(c->id);
    }
    std::vector<vm::ClipId> edited;
    trim_.reset();
    const std::optional<Action> there = action_for(first, Step{first, s.a, s.c, s.c}, edited);
    if (!there) return {};
    std::optional<Action> back;
    switch (first) {
      case kSpeed:
      case kReverse: back = Action::SetClipSpeed{*clip_id, was.speed, was.reversed}; break;
      case kMove: back = Action::MoveClip{*clip_id, track, was.timeline.start}; break;
      case kSetTransition:
        if (fade) back = Action::SetTransition{*clip_id, fade->duration};
        break;
      case kAddTransition:
        if (fade) {
          back = Action::AddTransition{*clip_id, fade->transition_id};
        } else {
          back = Action::RemoveTransition{*clip_id};
        }
        break;
      case kLink:
        if (!group.empty()) back = Action::LinkClips{group};
        break;
      default: break;
    }
    const uint64_t revision = engine_.revision();
    engine_.begin_group();
    (void)engine_.apply(*there);
    if (back) (void)engine_.apply(*back);
    const bool recorded = engine_.commit_group();
    const std::size_t depth = engine_.history().undo_len();
    if (vm::same_but_link_numbers(project(), before)) {
      if (!(project() == before)) return "a plan that only renumbered link groups left them renumbered";
      if (recorded || depth != undo_depth) return "a plan that changed nothing added an undo step";
      if (engine_.revision() != revision) return "a plan that changed nothing marked the project changed";
      return {};
    }
    if (!recorded || depth != std::min<std::size_t>(undo_depth + 1, engine_.history().depth())) {
      return "a plan that changed the project is not one undo step";
    }
    return round_trip(before);
  }

  // (e): undo, redo, and the saved text read back.
  std::string round_trip(const vm::Project& before) {
    const vm::Project after = project();
    if (!engine_.undo()) return "(e) the step left nothing to undo";
    if (!(project() == before)) return "(e) undo did not give the project back";
    if (auto broke = magnet_over_whole("the step's undo"); !broke.empty()) return broke;
    if (!engine_.redo()) return "(e) the step could not be redone";
    if (!(project() == after)) return "(e) redo did not give the step's result";
    if (auto broke = magnet_over_whole("the step's redo"); !broke.empty()) return broke;
    std::string text;
    try {
      text = vm::persist::project_to_text(after);
    } catch (const std::exception& e) {
      return std::string("(e) the project could not be written: ") + e.what();
    }
    auto read = vm::persist::project_from_text(text);
    if (!read) return "(e) the saved project does not read back: " + read.error().to_string();
    if (vm::persist::project_to_text(*read) != text) return "(e) the saved project reads back as another";
    if (!(read->timeline.order == after.timeline.order)) return "(e) the saved project has its tracks in another order";
    return {};
  }

  // The trim the step sends: its clip and the range it asks for.
  struct Trim {
    vm::ClipId clip;
    int64_t start = 0, length = 0;
  };
  std::optional<Trim> trim_;
  // The names typed for tracks the steps added, and how many were typed.
  std::map<vm::TrackId, std::string> typed_;
  int typed_count_ = 0;
  // Each clip as it was before its last retime, and as that retime left it.
  std::map<vm::ClipId, std::pair<vm::Clip, vm::Clip>> retimed_;
  bool generated_ = true;
  Engine engine_;
  std::vector<vm::MediaId> media_;
  vm::TrackId video_, audio_, overlay_;
};

// Plays the steps on the scene; the first rule broken, with the steps up to it.
std::string play_all(const Scene& scene, const std::vector<Step>& steps, bool generated) {
  Harness h(scene, generated);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (generated && left_out().contains(pick(steps[i].kind, kKinds))) continue;
    const std::string broke = h.play(steps[i]);
    if (!broke.empty()) return broke + "\n" + describe_steps(scene, steps, i);
  }
  return {};
}

// RapidCheck scales a range to the run's size; each number here spans its
// whole range from the first run on.
rc::Gen<int> any(int from, int to) { return rc::gen::resize(100, rc::gen::inRange(from, to)); }

rc::Gen<ClipPlan> clip_plan() {
  return rc::gen::construct<ClipPlan>(any(0, 4), any(6, 97), any(0, 4), any(0, 2), any(0, 6),
                                      rc::gen::oneOf(rc::gen::just(0), any(1, 1000)), any(0, 2),
                                      rc::gen::oneOf(rc::gen::just(0), any(1, 99)));
}

rc::Gen<Scene> scene() {
  return rc::gen::construct<Scene>(any(0, 3), rc::gen::resize(3, rc::gen::nonEmpty(rc::gen::container<std::vector<int>>(any(0, 6)))),
                                   rc::gen::resize(8, rc::gen::container<std::vector<ClipPlan>>(clip_plan())),
                                   rc::gen::arbitrary<bool>(), rc::gen::arbitrary<bool>(), any(0, 3), any(0, 3));
}

rc::Gen<Step> step() {
  return rc::gen::construct<Step>(any(0, static_cast<int>(kKinds)), any(0, 1000), any(0, 1000), any(0, 1000));
}

RC_GTEST_PROP(EditProperties, EveryRuleHoldsAfterEveryStep, ()) {
  const Scene s = *scene();
  const auto steps = *rc::gen::resize(30, rc::gen::container<std::vector<Step>>(step()));
  const std::string broke = play_all(s, steps, true);
  RC_ASSERT(broke == std::string());
}

// Sequences the generated runs found breaking a rule, kept as they were shrunk.
struct KeptCase {
  const char* what;
  Scene scene;
  std::vector<Step> steps;
};

TEST(EditProperties, KeptCases) {
  const std::vector<KeptCase> cases = {
      {"a split of a part past its whole covers the frame its last tick shows",
       {1, {0}, {{0, 6, 0, 0, 0, 0, 0}, {0, 8, 0, 0, 0, 1, 0}}, false, false},
       {{2, 47, 103, 0}, {3, 179, 73, 0}, {4, 0, 0, 0}, {4, 111, 138, 0}}},
      {"a ripple delete of a sound closes the main track behind its picture",
       {0, {0}, {{0, 6, 1, 0, 0, 334, 0}, {0, 6, 0, 0, 0, 1, 0}}, false, true}, {{22, 3, 0, 0}, {7, 0, 0, 0}}},
      {"a ripple delete of a J cut's sound keeps the later pairs together",
       {0, {0}, {{0, 6, 0, 0, 0, 0, 0}, {0, 6, 2, 0, 0, 1, 0}, {0, 6, 1, 0, 0, 0, 0}}, true, true}, {{7, 0, 0, 0}}},
      {"a ramp on a J cut's sound leaves no gap on the main track",
       {0, {0}, {{0, 6, 0, 0, 0, 0, 0}, {0, 7, 2, 0, 0, 250, 0}}, true, true}, {{12, 0, 3, 0}}},
      {"a delete, a ripple delete, a trim and a move of the clip between two linked clips of the main track",
       {0, {0}, {{0, 6, 0, 0, 0, 0, 0}, {0, 8, 0, 0, 0, 0, 0}, {0, 10, 0, 0, 0, 0, 0}}, true, true},
       {{16, 0, 2, 0}, {6, 1, 0, 0}, {24, 0, 0, 0}, {7, 1, 0, 0}, {24, 0, 0, 0}, {3, 1, 15, 0}, {24, 0, 0, 0},
        {0, 1, 0, 90}}},
      // The first and last pictures linked together leave the last one's
      // sound in no group; the middle pair then goes past the last.
      {"a pair moved past two linked clips of the main track goes in at the end, the sound in its way making way",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 0}, {0, 8, 1, 0, 0, 0, 0}, {0, 10, 1, 0, 0, 0, 0}}, true, true, 1},
       {{16, 0, 2, 0}, {0, 1, 0, 90}}},
      {"a pair dragged as a selection past two linked clips of the main track goes in at the end",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 0}, {0, 8, 1, 0, 0, 0, 0}, {0, 10, 1, 0, 0, 0, 0}}, true, true, 1},
       {{16, 0, 2, 0}, {26, 1, 1, 90}}},
      // Link off, the first picture (split in two) edited alone leaves its
      // sound where the next pair's closes up.
      {"a picture deleted with Link off under the magnet sends its sound aside of the later pairs",
       {0, {0}, {{0, 6, 1, 0, 0, 1, 0, 1}}, true, false, 0}, {{6, 6, 0, 0}}},
      {"a picture moved along the main track with Link off sends its sound aside of the later pairs",
       {0, {0}, {{0, 6, 1, 0, 0, 1, 0, 0}}, true, false, 0}, {{0, 182, 0, 51}}},
      {"a J cut's sound moved beside a group of two main-track clips keeps the lane whole",
       {0, {0}, {{0, 6, 0, 0, 0, 0, 0}, {0, 6, 0, 0, 0, 0, 0}, {0, 28, 2, 0, 4, 950, 1}}, true, true},
       {{16, 56, 4, 0}, {0, 0, 0, 0}}},
      {"a picture removed with Link off leaves whole a partner of a later picture lying apart from it",
       {2, {1}, {{0, 24, 1, 0, 0, 1, 1}, {0, 6, 1, 0, 0, 1, 0}, {0, 15, 1, 0, 2, 0, 1}, {0, 44, 0, 0, 0, 1, 1},
                 {0, 52, 1, 0, 0, 840, 1}, {0, 6, 0, 0, 0, 0, 1}}, true, false},
       {{16, 411, 811, 0}, {5, 586, 0, 0}}},
      {"a trim of a group lying apart on two tracks keeps the later pairs in sync",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 0}, {0, 6, 0, 0, 0, 0, 1}, {0, 6, 3, 0, 0, 0, 1}, {0, 7, 0, 0, 0, 0, 1},
                 {0, 6, 1, 0, 2, 375, 0}}, true, true},
       {{16, 267, 0, 0}, {2, 0, 390, 0}}},
      {"a retime of a group lying apart on two tracks keeps the later pairs in sync",
       {0, {0}, {{0, 6, 0, 0, 0, 0, 1}, {0, 6, 1, 0, 0, 0, 0}, {0, 6, 0, 0, 0, 1, 1}, {0, 6, 1, 0, 0, 1, 1}}, true, true},
       {{16, 543, 85, 0}, {18, 575, 0, 0}, {10, 498, 470, 0}}},
      {"a paste at a cut of two linked clips of the main track puts them in end to end",
       {0, {0}, {{0, 6, 0, 0, 0, 0, 0}, {0, 8, 0, 0, 0, 0, 0}, {0, 10, 0, 0, 0, 0, 0}}, true, true},
       {{16, 0, 2, 0}, {8, 0, 1, 0}}},
      {"a shift of a sound track under the magnet takes the rest of the main track along with a picture it moves",
       {0, {0}, {{0, 11, 1, 0, 0, 750, 0}}, true, false},
       {{1, 63, 0, 47}, {5, 110, 0, 0}, {20, 34, 1, 4}, {4, 0, 0, 0}, {4, 747, 0, 0}, {21, 253, 0, 312}}},
      {"a ripple delete of a sound under the magnet leaves a picture linked apart from its partner in its place",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 0}, {0, 6, 3, 0, 0, 1, 1}}, true, false},
       {{18, 40, 0, 0}, {4, 375, 0, 0}, {16, 6, 534, 0}, {7, 0, 0, 0}}},
      // A file may list its picture tracks before its sound track; a track
      // added, removed or made by a move and then undone leaves that order.
      {"a picture track added at the top and undone leaves the order",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 0}}, true, true, 1}, {{17, 0, 0, 0}}},
      {"a sound track added last and undone leaves the order",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 0}}, true, true, 2}, {{17, 1, 3, 0}}},
      {"a track removed and undone leaves the order",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 0}}, true, true, 1}, {{18, 2, 0, 0}}},
      {"a move to a new lane undone leaves the order",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 0}, {0, 6, 1, 0, 0, 0, 0}}, true, true, 2}, {{20, 1, 0, 0}, {20, 0, 3, 0}}},
      {"a ramped whole grown past its end leaves its other part's frames",
       {0, {0}, {{0, 12, 1, 0, 4, 1, 1}, {0, 6, 0, 0, 0, 0, 0}, {0, 6, 1, 0, 0, 0, 1}}, true, true}, {{3, 0, 525, 0}}},
      {"a part a trim took past its whole, trimmed again, keeps the frames it keeps",
       {0, {0}, {{0, 22, 1, 0, 0, 0, 0}}, false, false}, {{10, 0, 2, 0}, {3, 0, 22, 0}, {2, 0, 121, 0}}},
      {"a clip whose range holds its last frame back keeps it through a trim of its start",
       {1, {0}, {{0, 6, 0, 0, 0, 1, 0}, {0, 7, 3, 0, 0, 0, 1}, {0, 6, 0, 0, 0, 0, 1}}, false, false}, {{2, 0, 360, 0}}},
      {"an end cut between two source ticks keeps the frame of the last tick kept",
       {2, {0}, {{0, 6, 1, 0, 0, 1, 0}, {0, 6, 1, 0, 0, 0, 0}, {0, 12, 3, 0, 0, 0, 0}}, false, false},
       {{5, 0, 0, 0}, {3, 293, 381, 0}}},
      {"a whole grown by a picture leaves its partner's held last frame",
       {2, {4}, {{0, 6, 1, 0, 2, 1, 0}}, false, false}, {{3, 7, 22, 0}}},
      {"a reversed whole grown at its start leaves its other part's frames",
       {2, {1}, {{0, 6, 1, 0, 0, 0, 0, 0}, {0, 6, 0, 0, 0, 0, 1, 0}}, false, true},
       {{11, 0, 0, 0}, {0, 0, 0, 80}, {4, 0, 0, 0}, {2, 0, 0, 0}}},
      {"a cut within the first source tick of a 0.5x clip shows what the clip did",
       {0, {0}, {{0, 6, 0, 0, 0, 0, 0, 0}, {0, 6, 0, 0, 2, 500, 0, 0}}, false, false}, {{4, 142, 0, 0}}},
      {"a cut within the first source tick of a ramped clip shows what the clip did",
       {0, {0}, {{0, 6, 0, 0, 0, 1, 0, 40}}, false, false}, {{5, 0, 0, 0}, {12, 0, 0, 0}, {4, 0, 0, 0}}},
      {"a split inside a transition cuts it to the part it joins",
       {0, {0}, {{0, 6, 0, 1, 0, 0, 0, 1}, {0, 6, 0, 0, 0, 1, 0, 0}}, false, false}, {{4, 0, 0, 0}}},
      {"a split inside a fade sounds as the clip did",
       {0, {0}, {{0, 6, 1, 0, 0, 1, 1, 0}, {0, 21, 0, 0, 0, 1, 0, 56}, {0, 6, 0, 0, 0, 1, 0, 1}}, false, false},
       {{4, 536, 10, 0}}},
      {"a split of a slowed clip lengthened at its end shows its last tick as the clip did",
       {1, {2}, {{0, 38, 0, 0, 2, 0, 0, 0}}, false, false, 0}, {{3, 0, 21, 0}, {4, 0, 0, 0}}},
      {"a split of a retimed part lengthened at its end shows its last tick as the part did",
       {1, {2}, {{0, 6, 1, 0, 0, 0, 1, 1}, {0, 6, 3, 0, 0, 1, 0, 0}, {0, 6, 0, 0, 2, 1, 0, 1}, {0, 32, 2, 0, 0, 0, 0, 1},
                 {0, 6, 0, 0, 0, 1, 1, 0}}, false, false, 0},
       {{4, 0, 0, 0}, {5, 5, 0, 0}, {10, 648, 490, 0}, {1, 0, 5, 0}, {18, 471, 0, 0}, {3, 123, 21, 0}, {4, 327, 0, 0}}},
      {"a paste at a cut carries its transition no longer than the copy it now joins",
       {0, {0}, {{0, 10, 3, 0, 0, 572, 0, 1}, {0, 6, 0, 0, 0, 0, 0, 0}}, true, true, 0},
       {{13, 0, 0, 0}, {8, 3, 373, 0}, {4, 75, 0, 0}}},
      {"a J cut's sound at 2x reversed plays with its picture",
       {1, {0}, {{0, 7, 0, 0, 0, 0, 0, 1}, {0, 69, 2, 0, 1, 0, 0, 1}}, false, true, 0}, {{11, 0, 0, 0}}},
      {"a one-tick sound of a 1.5x picture reversed goes where the picture shows its frame",
       {0, {1}, {{0, 20, 3, 0, 2, 0, 0, 1}, {0, 7, 0, 0, 2, 250, 0, 0}, {0, 6, 3, 0, 0, 1, 0, 0}}, true, false, 2},
       {{4, 229, 0, 0}, {23, 3, 0, 0}, {8, 0, 574, 0}, {10, 317, 15, 0}, {11, 581, 0, 0}}},
      {"an L cut's pair reversed: its tail, now a lead, is cut where the sounds before it end",
       {0, {0}, {{0, 6, 1, 0, 0, 1, 1, 1}, {0, 6, 3, 0, 0, 0, 0, 1}}, true, false, 0},
       {{23, 63, 0, 0}, {8, 0, 0, 0}, {11, 691, 0, 0}}},
      {"a slowed J cut's sound reversed twice, cut beside the sound before, is not what it was",
       {0, {1}, {{0, 6, 1, 0, 0, 250, 0, 0}, {0, 19, 0, 0, 0, 1, 1, 1}, {0, 76, 2, 0, 2, 527, 0, 1},
                 {0, 36, 0, 0, 0, 0, 1, 1}, {0, 6, 1, 0, 0, 0, 0, 1}, {0, 6, 0, 0, 0, 1, 1, 0}}, true, true, 1},
       {{19, 70, 0, 464}, {11, 373, 0, 0}, {5, 243, 0, 0}, {1, 309, 4, 0}, {11, 53, 0, 0}}},
      {"a reversed pair's sound left no room beside an L cut's tail goes aside",
       {0, {1}, {{0, 6, 1, 0, 0, 0, 0, 0}, {0, 6, 0, 0, 0, 0, 1, 1}, {0, 24, 3, 0, 1, 0, 1, 0}, {0, 6, 0, 0, 0, 1, 0, 1}},
        true, true, 1},
       {{9, 641, 0, 0}, {5, 37, 0, 0}, {4, 7, 0, 0}, {11, 219, 0, 0}}},
      {"a ramp on a pair whose sound runs past its picture keeps the sound in step with it",
       {0, {0}, {{0, 11, 3, 0, 2, 0, 0, 1}}, false, false, 0}, {{23, 3, 0, 0}, {12, 0, 0, 0}}},
      // A slowed J cut split: the right parts span the same ticks, their
      // source ranges a frame apart, which a ramp over each range alone
      // would round to lengths four ticks apart.
      {"a ramp on a pair whose sound and picture read a frame apart keeps the sound in step with it",
       {1, {5}, {{0, 6, 0, 0, 0, 0, 1, 0}, {0, 71, 2, 0, 2, 122, 0, 0}}, false, true, 2}, {{12, 335, 0, 0}}},
      {"a sound retimed with a picture it had another speed than keeps in step with it",
       {0, {0}, {{0, 6, 1, 0, 0, 1, 0, 0}}, true, false, 1}, {{3, 0, 23, 0}, {10, 0, 1, 0}, {23, 3, 0, 0}, {11, 190, 0, 0}}},
      // Link off at the split, the sound stays whole under both parts of its
      // picture; the retime with Link on moves the later part along.
      {"a retime of a picture split over its whole sound keeps the sound in step with the part it plays under",
       {0, {0}, {{0, 31, 1, 0, 5, 616, 0, 0}, {0, 6, 3, 0, 0, 0, 0, 0}, {0, 7, 0, 0, 2, 0, 0, 1}, {0, 6, 3, 0, 0, 0, 0, 1}},
        true, false, 1},
       {{4, 0, 9, 0}, {23, 3, 0, 0}, {10, 0, 62, 0}}},
      // The magnet turned on over a gap packs in one step with the switch.
      {"the undo of the magnet's pack turns it off, its redo on",
       {0, {0}, {{0, 6, 0, 0, 0, 0, 0, 0}, {0, 6, 0, 0, 0, 0, 0, 0}}, false, false, 1}, {{0, 0, 0, 58}, {22, 3, 0, 0}}},
      {"the magnet's pack refused for a locked main track leaves it off",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 0, 0}, {0, 6, 1, 0, 0, 0, 0, 0}}, false, true, 1},
       {{0, 0, 0, 58}, {28, 0, 1, 0}, {22, 1, 0, 0}, {28, 0, 0, 0}, {6, 0, 0, 0}, {24, 0, 0, 0}, {22, 1, 0, 0}}},
      // Two pictures of the main track linked together, each sound in a
      // group of its own: the sounds lie from cut to cut and make way.
      {"a picture moved along the main track past its linked neighbour, the sounds in no group making way",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 1, 0}, {0, 6, 1, 0, 0, 1, 1, 1}, {0, 6, 1, 0, 0, 0, 1, 1}}, true, true, 2},
       {{5, 70, 0, 0}, {16, 911, 272, 0}, {0, 11, 0, 55}}},
      {"a part trimmed after its ramp, reversed and reversed back, comes back at its length",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 1, 1}, {0, 6, 3, 0, 0, 0, 1, 1}}, false, false, 0},
       {{5, 0, 0, 0}, {12, 0, 286, 0}, {3, 0, 387, 0}, {11, 0, 0, 0}, {11, 0, 0, 0}}},
      {"a shift of the main track's later clips to before its first leaves no gap under the magnet",
       {0, {0}, {{0, 27, 1, 0, 0, 0, 0, 0}, {0, 27, 0, 0, 1, 1, 0, 1}, {0, 93, 1, 0, 5, 0, 0, 0}, {0, 6, 0, 0, 0, 0, 1, 1}},
        false, true, 0},
       {{5, 0, 0, 0}, {20, 1, 175, 0}, {5, 0, 0, 0}, {4, 190, 0, 0}, {22, 3, 0, 0}, {5, 0, 0, 0}, {1, 0, 83, 49},
        {21, 0, 686, 0}}},
      {"a picture moved along the main track with Link off past pictures a clip in no group lay under, which goes aside",
       {0, {0}, {{0, 14, 3, 0, 0, 0, 1, 0}, {0, 13, 0, 0, 5, 1, 0, 1}, {0, 6, 1, 0, 0, 1, 0, 1}}, true, false, 0},
       {{23, 3, 0, 0}, {4, 0, 0, 0}, {16, 468, 148, 0}, {0, 104, 0, 66}}},
      {"a slowed pair split, linked to a picture before it and moved along under the magnet, its sound making way",
       {0, {0}, {{0, 6, 0, 0, 0, 1, 0, 0}, {0, 37, 1, 0, 2, 429, 1, 0}}, false, false, 1},
       {{4, 380, 0, 0}, {22, 3, 0, 0}, {16, 362, 0, 0}, {19, 0, 0, 56}}},
      {"a picture moved along the main track with Link off from under a clip in no group, which goes aside",
       {1, {0}, {{0, 17, 1, 0, 0, 0, 0, 1}, {0, 35, 0, 0, 5, 267, 0, 0}, {0, 6, 1, 0, 0, 1, 0, 1}}, true, false, 1},
       {{5, 0, 0, 0}, {0, 0, 0, 841}}},
      // A part trimmed out past its whole shows there the frames of its own
      // range, which holds back the frame the whole's map runs on to at its
      // last tick; split, its parts hold it back there too.
      {"a split of a 1.5x overlay trimmed past its end shows its last tick as the clip did",
       {2, {1}, {{0, 6, 1, 0, 0, 1, 1, 0}, {0, 6, 1, 0, 0, 1, 1, 0}, {0, 34, 1, 0, 0, 0, 1, 1}}, false, false, 0},
       {{5, 0, 0, 0}, {10, 767, 475, 0}, {3, 767, 487, 0}, {0, 345, 0, 87}, {4, 466, 0, 0}}},
      {"a split of a slowed part trimmed past its whole's end shows its last tick as the part did",
       {0, {2}, {{0, 46, 1, 0, 1, 96, 1, 0}}, true, false, 0},
       {{0, 457, 0, 61}, {18, 0, 0, 0}, {10, 351, 182, 0}, {4, 0, 0, 0}, {3, 434, 187, 0}, {4, 459, 0, 0}}},
      {"a split of a slowed L cut's sound trimmed past its end shows its last tick as the sound did",
       {0, {2}, {{0, 6, 0, 0, 0, 1, 1, 0}, {0, 6, 0, 0, 0, 1, 0, 0}, {0, 6, 1, 0, 0, 1, 0, 1}, {0, 33, 3, 0, 2, 0, 0, 1}},
        false, true, 1},
       {{3, 548, 113, 0}, {4, 339, 0, 0}}},
      // Link off, pictures dragged along the main track leave their sounds,
      // which the later pairs' sounds land on: two of them, joined by a
      // fade, go aside onto one track together, still meeting.
      {"two sounds sent aside together keep the transition between them",
       {0, {0}, {{0, 6, 1, 0, 0, 1, 0, 1}, {0, 6, 3, 0, 3, 1, 1, 0}, {0, 6, 0, 0, 0, 0, 0, 0}, {0, 6, 1, 0, 0, 1, 0, 0}},
        true, false, 0},
       {{18, 83, 0, 0}, {13, 0, 0, 0}, {26, 293, 162, 54}}},
      // A ramped pair trimmed out together lies past its whole, its last
      // kept tick showing a frame of its own range past the whole's; the
      // picture trimmed back in alone (its sound still a part of the whole)
      // keeps that frame.
      {"a ramped picture trimmed back into its whole keeps the frame its last tick showed past it",
       {0, {0}, {{0, 6, 1, 0, 0, 0, 0, 1}, {0, 6, 0, 0, 0, 0, 0, 1}}, false, true, 1},
       {{5, 562, 0, 0}, {12, 0, 636, 0}, {3, 0, 25, 0}, {23, 0, 0, 0}, {3, 0, 15, 0}}},
      // A reversed J cut whose sound was split in its lead: the part before
      // the picture is of the group too, ends before the main lane changes
      // and must not carry the ramped sound along by the picture's change.
      {"a ramped reversed J cut keeps its sound in step when a part of its lead ends before the picture",
       {0, {0}, {{0, 6, 3, 0, 0, 1, 1, 1}, {0, 13, 0, 0, 0, 0, 1, 0}, {0, 39, 3, 0, 3, 0, 1, 1}, {0, 6, 0, 0, 0, 1, 0, 1},
                 {0, 6, 1, 0, 0, 1, 1, 0}},
        true, true, 2},
       {{4, 762, 0, 0}, {20, 0, 0, 0}, {12, 368, 0, 0}}},
      // Link off, a sound split under its picture keeps both parts in the
      // picture's group; a shift of the sound track from between the parts
      // carries the whole group, the earlier part with it.
      {"a shift from between the parts of a split sound takes its whole group along",
       {0, {0}, {{0, 55, 1, 0, 5, 400, 1, 1}}, false, false, 2},
       {{1, 138, 0, 0}, {4, 56, 0, 0}, {20, 508, 0, 0}, {5, 3, 0, 0}, {21, 253, 612, 25}}},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(play_all(c.scene, c.steps, false), "");
  }
}

}  // namespace
}  // namespace vantrel_engine::properties

// The CI's run: a modest count of sequences from one seed, unless RC_PARAMS
// says otherwise, so that a landing is judged on what it changed and not on
// which sequences a clock picked; scripts/edit-properties.sh draws new
// ones. RapidCheck reads its configuration at the first property, after
// every static initialiser has run.
[[maybe_unused]] const bool ci_count = [] {
  ::setenv("RC_PARAMS", "max_success=500 seed=20261229", 0);
  return true;
}();
