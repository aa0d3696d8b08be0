#pragma once
// Whether each media file still holds what the project's clips take from it.
// A file can go away, be shortened, or be replaced by another file of the
// same name while a project uses it; what the project recorded about it (its
// length, its picture, its sound) then no longer says what is there. Such a
// media is treated as missing: its tile says so, it can be relinked, the
// preview draws its clips as missing and an export refuses before its first
// frame. Any thread; a MediaCheck is used by one thread at a time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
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
  // is at fault only when its file is gone or unreadable. Returns the media whose file is
  // another one than at the last look (replaced, shortened, gone or back):
  // what was decoded of them describes a file that is not there now.
  std::vector<vm::MediaId> refresh(const vm::Project& project);
  const MediaFaults& faults() const { return faults_; }
  // Forgets every file seen (another project is open).
  void clear();

 private:
  struct Seen {
    std::filesystem::path path;
    std::optional<vantrel_common::files::Info> info;
    std::error_code error;
    std::optional<vm::MediaSource> probed;
    std::string probe_error;
  };
  std::unordered_map<vm::MediaId, Seen> seen_;
  MediaFaults faults_;
};

// The faults of the media that an export reads (the clips of shown visual
// tracks and the clips that are heard), looked at again from what `seen` saw:
// a file whose status is as it was then is not probed again. Without `seen`
// every file is probed afresh.
MediaFaults export_faults(const vm::Project& project, const MediaCheck* seen = nullptr);

// A clip as the user finds it: "the clip at 2.0 s on V1" (its start and its
// track's name).
std::string clip_text(const vm::Project& project, const vm::Clip& clip);

// One sentence naming every clip an export reads whose media is at fault,
// each with its track, its start and its file: "the clip at 2.0 s on V1 uses
// /media/a.mp4, which is gone; …". Empty when there is none.
std::string unusable_clips_text(const vm::Project& project, const MediaFaults& faults);

}  // namespace vantrel_engine::media_check
