#pragma once
// Whether each media file still holds what the project's clips take from it.
// A file can go away, be shortened, lose its read permission, or be replaced
// by another file of the same name while a project uses it; what the project
// recorded about it (its length, its picture, its sound) then no longer says
// what is there. Such a media is treated as missing: its tile says so and it
// can be relinked. What is lost is per part of the file: a file that lost
// only its sound still gives its picture, so the preview and the export draw
// it and only what reads its sound (the mix, an analysis, a sound clip of the
// export) leaves it out or refuses. Any thread; a MediaCheck is used by one
// thread at a time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <vantrel_common/files.hpp>
#include <vantrel_engine/error.hpp>
#include <vantrel_models/project.hpp>

namespace vantrel_engine::media_check {

namespace vm = vantrel_models;

// What the clips of one media take from its file.
struct MediaUse {
  bool shown = false;        // a clip on a visual track
  bool heard = false;        // a clip on a sound track
  bool shown_heard = false;  // a clip on a visual track that plays the file's own sound
  // The end of what the clips read of the file, in ticks at the media's own
  // rate (reach_at) and in milliseconds rounded up; 0 with no clip.
  std::int64_t end = 0;
  std::int64_t end_ms = 0;
};

// The uses of every media that clips of the timeline take, by media.
std::unordered_map<vm::MediaId, MediaUse> media_uses(const vm::Project& project);

// The end of what the media's clips read, in ticks at `rate`: each clip's
// source range carried over to `rate` as a relink carries it. 0 with no clip.
std::int64_t reach_at(const vm::Project& project, vm::MediaId media, vm::Rational rate);

// Why the file `found` (as probed now) would leave the end of what the
// media's clips read without frames once relinked in its place: "it lasts
// 1.0 s, its clips read up to 2.0 s". Nothing when it lasts long enough.
std::optional<std::string> ends_too_soon(const vm::Project& project, vm::MediaId media,
                                         const vm::MediaSource& found);

// What the clips `use` take from a file and `found` (the file as probed now)
// lacks: a picture for the clips of visual tracks, sound for those of sound
// tracks and for the visual clips that play the file's own sound. `before`
// is the media as the project recorded it.
std::optional<EngineError::MediaLacks> lacking(const MediaUse& use, const vm::MediaSource& before,
                                               const vm::MediaSource& found);

// A media whose file cannot serve its clips now: why, as a clause that
// follows the file's path ("which is gone", "which now lasts 1.0 s where its
// clips read up to 5.0 s", "which now holds video at 24 fps where its clips
// were cut at 30 fps").
struct MediaFault {
  vm::MediaId media;
  std::filesystem::path path;
  std::string why;
  // What the file no longer gives the clips: a file gone, unreadable, cut
  // short or of another rate gives neither.
  bool picture_lost = true;
  bool sound_lost = true;
  // No file is at the path (or it cannot be reached): nothing there changed.
  bool gone = false;
  bool operator==(const MediaFault&) const = default;
};
using MediaFaults = std::map<vm::MediaId, MediaFault>;

// What each media file held when it was last looked at, so that looking
// again costs a file status per media and probes only the files that are no
// longer the ones probed before.
class MediaCheck {
 public:
  // Looks at the file of every media of the project. A media is at fault
  // when its file is gone, cannot be probed, or no longer holds what its
  // clips take from it (media_uses): a picture and sound where they use
  // them, and a frame at every moment they read, where the project's record
  // of the file puts it: video at the recorded rate and of the recorded
  // shape, lasting to the end of what the clips read. A media no clip uses
  // is at fault only when its file is gone or unreadable. Readability is
  // looked at each time (the file is opened for reading, as a decoder would),
  // so a file whose permission was taken away or given back counts as
  // changed. Returns the media whose file is another one than at the last
  // look (replaced, shortened, gone, back, readable or not): what was decoded
  // of them describes a file that is not there now.
  std::vector<vm::MediaId> refresh(const vm::Project& project);
  const MediaFaults& faults() const { return faults_; }
  // The media's file as probed at the last look; null when it was not
  // probed (gone, unreadable, or used by no clip).
  const vm::MediaSource* probed(vm::MediaId media) const;
  // Forgets every file seen (another project is open).
  void clear();

 private:
  struct Seen {
    std::filesystem::path path;
    std::optional<vantrel_common::files::Info> info;
    std::error_code error;
    std::error_code read_error;  // opening the file for reading
    std::optional<vm::MediaSource> probed;
    std::string probe_error;
  };
  std::unordered_map<vm::MediaId, Seen> seen_;
  MediaFaults faults_;
};

// The faults of the media that an export reads (the clips of shown visual
// tracks and the clips that are heard, a hidden track's only for their
// sound), looked at again from what `seen` saw:
// a file whose status is as it was then is not probed again. Without `seen`
// every file is probed afresh.
MediaFaults export_faults(const vm::Project& project, const MediaCheck* seen = nullptr);
// The same, looked at with `check`, which keeps what it saw for a look later
// in the export.
MediaFaults export_faults(const vm::Project& project, MediaCheck& check);

// Why a clip's picture could not be read, in words for its user: the
// decoder's "no frame" is a file without a picture where the clip reads it.
std::string read_cause(const EngineError& error);

// A clip as the user finds it: "the clip at 2.0 s on V1" (its start and its
// track as its header names it).
std::string clip_text(const vm::Project& project, const vm::Clip& clip);

// One sentence naming every clip an export reads a lost part of (the
// picture of a clip on a shown visual track, the sound of a heard clip of a
// sound track), each with its track, its start and its file: "the clip at
// 2.0 s on V1 uses /media/a.mp4, which is gone; …". Empty when there is
// none. A visual clip whose own sound is lost is exported without it.
std::string unusable_clips_text(const vm::Project& project, const MediaFaults& faults);

// The same for the visual clips whose own sound an export would play and
// their file no longer holds: the export goes on without that sound, and
// says so with these words.
std::string unheard_clips_text(const vm::Project& project, const MediaFaults& faults);

// The media whose sound is lost: the mix of playback and of an export
// leaves them out.
std::set<vm::MediaId> sound_lost(const MediaFaults& faults);

// Why an analysis of `clip`'s sound (beats, a voice to duck under) cannot
// read it: its media's sound is lost. "couldn't read /media/a.wav for the
// clip at 2.0 s on A1: it now lasts 3.0 s where its clips read up to 8.0 s".
std::optional<EngineError> unheard_clip(const vm::Project& project, const MediaFaults& faults, const vm::Clip& clip);

}  // namespace vantrel_engine::media_check
