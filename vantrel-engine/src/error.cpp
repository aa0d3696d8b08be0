/*
 * Turns an engine error into the sentence shown for it. Each kind of detail has a describe
 * overload, and the plain to_string picks it by the kind held. The to_string that takes a timeline
 * names tracks by title where it can and otherwise falls back on the plain one, so the helpers
 * shared by both take the track as ready text.
 */
#include <vantrel_engine/error.hpp>

#include <vantrel_models/timeline.hpp>

namespace vantrel_engine {
namespace {

std::string describe(const EngineError::Project& e) { return e.to_string(); }
std::string describe(const EngineError::Io& e) { return e.message; }
std::string describe(const EngineError::MediaNotFound& e) { return "media file not found: " + e.path; }
// Says "its name" without naming a file, so it reads well only where the file is already clear.
std::string describe(const EngineError::NameNotText&) {
  return "its name is not valid UTF-8 text, which a project file cannot hold; rename the file (or the folder it is "
         "in) and try again";
}
std::string describe(const EngineError::ChangedOnDisk& e) { return e.path + " changed on disk since it was read"; }
// Both fields go into the sentence as they are, so they must be worded to follow "has no" and
// "this media's".
std::string describe(const EngineError::MediaLacks& e) {
  return "the file has no " + e.what + " for this media's " + e.clips;
}
std::string describe(const EngineError::UnreadableMedia& e) {
  return "couldn't read " + e.path + " for " + e.clip + ": " + e.cause;
}
std::string describe(const EngineError::Preview& e) { return "preview: " + e.message; }
std::string describe(const EngineError::Export& e) { return "export: " + e.message; }
std::string describe(const EngineError::ExportCancelled&) { return "export cancelled"; }
std::string describe(const EngineError::Locked& e) {
  // With a clip, the track's number is left out: clip 7 on track 2 gives "clip 7 is on a locked
  // track", and without a clip the text is "track 2 is locked".
  if (e.clip) return "clip " + std::to_string(e.clip->value) + " is on a locked track";
  return "track " + std::to_string(e.track.value) + " is locked";
}
std::string before_start(const EngineError::BeforeStart& e, const std::string& track) {
  return "clip " + std::to_string(e.clip.value) + " on track " + track + " would start before the timeline does";
}
std::string describe(const EngineError::BeforeStart& e) { return before_start(e, std::to_string(e.track.value)); }
std::string held_at_cut(const EngineError::HeldAtCut& e, const std::string& track) {
  return "the magnet keeps clip " + std::to_string(e.clip.value) + " in its place on track " + track +
         ", the nearest cut to where it would go";
}
std::string describe(const EngineError::HeldAtCut& e) { return held_at_cut(e, std::to_string(e.track.value)); }
std::string describe(const EngineError::Decode& e) { return e.to_string(); }
std::string describe(const EngineError::Probe& e) { return e.to_string(); }
std::string describe(const EngineError::Cache& e) { return e.to_string(); }
std::string describe(const EngineError::Encoder& e) { return e.text(); }

}  // namespace

std::string EngineError::to_string() const {
  // A new kind of detail needs its own describe overload above for this call to compile.
  return std::visit([](const auto& e) { return describe(e); }, detail);
}

std::string EngineError::to_string(const vantrel_models::Timeline& timeline) const {
  // The project error gets the timeline too, so it can word its own text with it.
  if (const auto* e = std::get_if<Project>(&detail)) return e->to_string(timeline);
  if (const auto* e = std::get_if<Locked>(&detail)) {
    if (e->clip) return "clip " + std::to_string(e->clip->value) + " is on the locked track " + timeline.track_title(e->track);
    return "track " + timeline.track_title(e->track) + " is locked";
  }
  if (const auto* e = std::get_if<BeforeStart>(&detail)) return before_start(*e, timeline.track_title(e->track));
  if (const auto* e = std::get_if<HeldAtCut>(&detail)) return held_at_cut(*e, timeline.track_title(e->track));
  // Kinds not handled above get the plain text; a new kind that holds a track would show its
  // number until it has a branch here.
  return to_string();
}

}  // namespace vantrel_engine
