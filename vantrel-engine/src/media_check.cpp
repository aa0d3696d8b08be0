#include <vantrel_engine/media_check.hpp>

#include <algorithm>
#include <cctype>
#include <set>

#include <fmt/format.h>

#include <vantrel_common/log.hpp>
#include <vantrel_decoder/probe.hpp>
#include <vantrel_models/own_audio.hpp>

namespace vantrel_engine::media_check {

namespace files = vantrel_common::files;

namespace {
constexpr const char* kTarget = "vantrel_engine::media_check";
using i128 = __int128;

// Milliseconds of `ticks` at `rate`, rounded up (`up`) or down; 0 for a rate
// that is not positive.
std::int64_t millis(std::int64_t ticks, vm::Rational rate, bool up) {
  if (rate.num <= 0 || rate.den <= 0 || ticks <= 0) return 0;
  const i128 num = static_cast<i128>(ticks) * rate.den * 1000;
  const i128 q = up ? (num + rate.num - 1) / rate.num : num / rate.num;
  return q > static_cast<i128>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(q);
}

std::string seconds_text(std::int64_t ms, int decimals = 1) {
  return fmt::format("{:.{}f} s", static_cast<double>(ms) / 1000.0, decimals);
}

// Two lengths in seconds, with as many decimals as tell them apart (up to
// milliseconds): a file a frame short does not read "2.0 s where 2.0 s".
std::pair<std::string, std::string> two_lengths(std::int64_t have_ms, std::int64_t want_ms) {
  int decimals = 1;
  while (decimals < 3 && seconds_text(have_ms, decimals) == seconds_text(want_ms, decimals)) ++decimals;
  return {seconds_text(have_ms, decimals), seconds_text(want_ms, decimals)};
}

// Whether `length` ends before `ticks` at `rate`; exact, across rates.
bool ends_before(const vm::RationalTime& length, std::int64_t ticks, vm::Rational rate) {
  if (!length.rate.positive() || !rate.positive()) return false;
  // length.value × den / num < ticks × rate.den / rate.num
  return static_cast<i128>(length.value) * length.rate.den * rate.num <
         static_cast<i128>(ticks) * rate.den * length.rate.num;
}

// How much shorter than its clips read a sound file may be without a fault,
// in its ticks (milliseconds): an earlier reading of an MP3 counted the
// encoder's delay and padding, up to about a tenth of a second at 16 kHz and
// above, in its length; clips cut to that length lose only that silence.
// Only MP3 was ever read that way: any other file shortened by as little is
// still a file that changed.
std::int64_t sound_slack(const vm::MediaSource& m) {
  const bool sound_only = !m.is_image && (m.width == 0 || m.height == 0);
  std::string ext = m.path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return sound_only && ext == ".mp3" && m.frame_rate == vm::Rational{1000, 1} ? 150 : 0;
}

bool same_rate(vm::Rational a, vm::Rational b) {
  return static_cast<i128>(a.num) * b.den == static_cast<i128>(b.num) * a.den;
}

std::string rate_text(vm::Rational r) {
  if (r.den > 0 && r.num % r.den == 0) return fmt::format("{} fps", r.num / r.den);
  return fmt::format("{:.2f} fps", r.den > 0 ? static_cast<double>(r.num) / r.den : 0.0);
}

// The same shape of picture, within 1 % (a size rounded to even numbers).
bool same_shape(const vm::MediaSource& a, const vm::MediaSource& b) {
  const i128 x = static_cast<i128>(a.width) * b.height, y = static_cast<i128>(b.width) * a.height;
  return (x > y ? x - y : y - x) * 100 <= std::max(x, y);
}

// The end of a clip's source range in ticks at `rate`, as a relink carries
// its start and length over to another rate.
std::int64_t end_at(const vm::TimeRange& source, vm::Rational rate) {
  if (!rate.positive() || source.start.rate == rate) return source.start.value + source.duration.value;
  return source.start.rescale(rate).value + source.duration.rescale(rate).value;
}

bool same_state(const std::optional<files::Info>& a, const std::optional<files::Info>& b) {
  if (!a || !b) return !a && !b;
  return a->kind == b->kind && a->device == b->device && a->inode == b->inode && a->size == b->size &&
         a->mtime_sec == b->mtime_sec && a->mtime_nsec == b->mtime_nsec;
}

// Whether who may read the file can have changed since `a` was seen.
bool same_access(const std::optional<files::Info>& a, const std::optional<files::Info>& b) {
  return a && b && a->permissions == b->permissions && a->own == b->own;
}

// What of this clip an export reads: its picture on a shown visual track;
// its own sound where it is heard (a muted track is not, a hidden one is)
// and its file has sound to hear.
struct Reads {
  bool picture = false;
  bool sound = false;
  bool any() const { return picture || sound; }
};
Reads export_reads(const vm::Project& project, const vm::OwnAudio& own_audio, const vm::Track& track,
                   const vm::Clip& clip) {
  Reads reads;
  reads.picture = track.kind != vm::TrackKind::Audio && track.enabled;
  if (track.muted || !own_audio.plays(track, clip)) return reads;
  const float* volume = clip.volume.constant_value();
  if (volume && !(*volume > 0.0f)) return reads;
  const auto* m = clip.content.media();
  const vm::MediaSource* source = m ? project.media_source(m->media) : nullptr;
  reads.sound = source && source->has_audio;
  return reads;
}

}  // namespace

std::unordered_map<vm::MediaId, MediaUse> media_uses(const vm::Project& project) {
  std::unordered_map<vm::MediaId, MediaUse> uses;
  const vm::Timeline& tl = project.timeline;
  const vm::OwnAudio own_audio(tl);
  for (const auto& [track_id, track] : tl.tracks) {
    for (const auto& [clip_id, clip] : track.clips_iter()) {
      const auto* m = clip.content.media();
      if (!m) continue;
      MediaUse& use = uses[m->media];
      if (track.kind == vm::TrackKind::Audio) {
        use.heard = true;
      } else {
        use.shown = true;
        if (own_audio.plays(track, clip)) use.shown_heard = true;
      }
      const std::int64_t end = m->source.start.value + m->source.duration.value;
      use.end_ms = std::max(use.end_ms, millis(end, m->source.start.rate, true));
      const vm::MediaSource* src = project.media_source(m->media);
      use.end = std::max(use.end, end_at(m->source, src ? src->frame_rate : m->source.start.rate));
    }
  }
  return uses;
}

std::int64_t reach_at(const vm::Project& project, vm::MediaId media, vm::Rational rate) {
  std::int64_t reach = 0;
  for (const auto& [track_id, track] : project.timeline.tracks) {
    for (const auto& [clip_id, clip] : track.clips_iter()) {
      const auto* m = clip.content.media();
      if (m && m->media == media) reach = std::max(reach, end_at(m->source, rate));
    }
  }
  return reach;
}

std::optional<std::string> ends_too_soon(const vm::Project& project, vm::MediaId media,
                                         const vm::MediaSource& found) {
  if (found.is_image || !found.frame_rate.positive()) return std::nullopt;
  const std::int64_t reach = reach_at(project, media, found.frame_rate);
  if (!ends_before(found.duration, reach - sound_slack(found), found.frame_rate)) return std::nullopt;
  const auto [have, want] = two_lengths(millis(found.duration.value, found.duration.rate, false),
                                        millis(reach, found.frame_rate, true));
  return fmt::format("it lasts {}, its clips read up to {}", have, want);
}

std::optional<EngineError::MediaLacks> lacking(const MediaUse& use, const vm::MediaSource& before,
                                               const vm::MediaSource& found) {
  const char* visual = before.is_image ? "image clips" : "video clips";
  const bool picture = found.is_image || (found.width > 0 && found.height > 0);
  if (use.shown && !picture) return EngineError::MediaLacks{"picture", visual};
  if (use.heard && !found.has_audio) return EngineError::MediaLacks{"sound", "sound clips"};
  if (use.shown_heard && before.has_audio && !found.has_audio) return EngineError::MediaLacks{"sound", visual};
  return std::nullopt;
}

namespace {

struct Why {
  std::string why;
  bool picture_lost = true;
  bool sound_lost = true;
  bool gone = false;
};

// Why the file as seen cannot serve the media's clips; nothing when it can.
// A file that lacks only one part (its sound, its picture) loses only that.
std::optional<Why> why_not(const std::optional<files::Info>& info, const std::error_code& error,
                           const std::error_code& read_error, const std::optional<vm::MediaSource>& probed,
                           const std::string& probe_error, const vm::MediaSource& before, const MediaUse* use) {
  if (!info) {
    if (error == std::errc::no_such_file_or_directory) return Why{"is gone", true, true, true};
    return Why{fmt::format("can't be reached ({})", error.message()), true, true, true};
  }
  if (read_error) return Why{fmt::format("can no longer be read ({})", read_error.message())};
  if (!use) return std::nullopt;
  if (!probed) return Why{fmt::format("can no longer be read ({})", probe_error)};
  if (!before.is_image && probed->is_image) return Why{"now holds a still picture"};
  if (!before.is_image) {
    // A clip's frames are found at the times the record's rate puts them, at
    // the record's size: a file of another rate has none at some of them
    // (its clips' last frame, for one), one of another shape is drawn out of
    // shape.
    const bool pictures = before.width > 0 && before.height > 0 && probed->width > 0 && probed->height > 0;
    if (use->shown && pictures && !same_rate(probed->frame_rate, before.frame_rate)) {
      return Why{fmt::format("now holds video at {} where its clips were cut at {}", rate_text(probed->frame_rate),
                             rate_text(before.frame_rate))};
    }
    if (use->shown && pictures && !same_shape(before, *probed)) {
      return Why{fmt::format("now holds {}\u00d7{} pictures where its clips were cut for {}\u00d7{}", probed->width,
                             probed->height, before.width, before.height)};
    }
    // Even a frame short leaves a clip that reads to the end without its
    // last picture, and an export that reaches it stops there.
    if (ends_before(probed->duration, use->end - sound_slack(before), before.frame_rate)) {
      const auto [have, want] =
          two_lengths(millis(probed->duration.value, probed->duration.rate, false), use->end_ms);
      return Why{fmt::format("now lasts {} where its clips read up to {}", have, want)};
    }
  }
  if (auto lacks = lacking(*use, before, *probed)) {
    Why why{fmt::format("has no {} for its {} now", lacks->what, lacks->clips)};
    const bool picture = probed->is_image || (probed->width > 0 && probed->height > 0);
    why.picture_lost = use->shown && !picture;
    why.sound_lost = (use->heard || use->shown_heard) && !probed->has_audio;
    return why;
  }
  return std::nullopt;
}

}  // namespace

std::vector<vm::MediaId> MediaCheck::refresh(const vm::Project& project) {
  const auto uses = media_uses(project);
  std::vector<vm::MediaId> changed;
  std::unordered_map<vm::MediaId, Seen> seen;
  MediaFaults faults;
  for (const auto& [id, media] : project.media_iter()) {
    std::error_code ec;
    std::optional<files::Info> info = files::status(media.path, ec);
    Seen now;
    auto old = seen_.find(id);
    const bool known = old != seen_.end() && old->second.path == media.path;
    const bool as_seen = known && same_state(old->second.info, info) && old->second.error == ec;
    // Read as a decoder reads it, since a permission taken away or given
    // back changes neither its size nor its time. A file that read well and
    // is as it was, its permissions and owner too, is not opened again: this
    // runs before every projection.
    std::error_code read_ec;
    const bool read_well = as_seen && !old->second.read_error && same_access(old->second.info, info);
    if (info && !read_well) (void)files::File::open_regular(media.path, read_ec);
    if (as_seen && old->second.read_error == read_ec) {
      now = std::move(old->second);
    } else {
      now.path = media.path;
      now.info = info;
      now.error = ec;
      now.read_error = read_ec;
      if (known) changed.push_back(id);
    }
    const auto use = uses.find(id);
    const MediaUse* used = use == uses.end() ? nullptr : &use->second;
    // A file no clip uses is only looked at; it is probed once a clip uses it.
    if (used && now.info && !now.read_error && !now.probed && now.probe_error.empty()) {
      VLOG_DEBUG(kTarget, "media file probed", {"media", id.value}, {"path", media.path.string()});
      auto probe = vantrel_decoder::probe_media(media.path);
      if (probe) {
        now.probed = vantrel_decoder::media_source_of(*probe, media.path);
      } else {
        now.probe_error = probe.error().to_string();
      }
    }
    if (auto why = why_not(now.info, now.error, now.read_error, now.probed, now.probe_error, media, used)) {
      const auto before = faults_.find(id);
      if (before == faults_.end() || before->second.why != why->why) {
        VLOG_WARN(kTarget, "media file no longer serves its clips: " + why->why, {"media", id.value},
                  {"path", media.path.string()});
      }
      faults.emplace(id, MediaFault{id, media.path, std::move(why->why), why->picture_lost, why->sound_lost, why->gone});
    }
    seen.emplace(id, std::move(now));
  }
  seen_ = std::move(seen);
  faults_ = std::move(faults);
  return changed;
}

const vm::MediaSource* MediaCheck::probed(vm::MediaId media) const {
  const auto it = seen_.find(media);
  return it == seen_.end() || !it->second.probed ? nullptr : &*it->second.probed;
}

void MediaCheck::clear() {
  seen_.clear();
  faults_.clear();
}

MediaFaults export_faults(const vm::Project& project, MediaCheck& check) {
  // Only the media of the clips the export reads, and only what those clips take.
  vm::Project read = project;
  std::set<vm::MediaId> wanted;
  const vm::Timeline& tl = project.timeline;
  const vm::OwnAudio own_audio(tl);
  for (const auto& [track_id, track] : tl.tracks) {
    for (const auto& [clip_id, clip] : track.clips_iter()) {
      if (const auto* m = clip.content.media(); m && export_reads(project, own_audio, track, clip).any()) {
        wanted.insert(m->media);
      }
    }
  }
  std::erase_if(read.media, [&](const auto& entry) { return !wanted.contains(entry.first); });
  check.refresh(read);
  return check.faults();
}

MediaFaults export_faults(const vm::Project& project, const MediaCheck* seen) {
  MediaCheck check = seen ? *seen : MediaCheck{};
  return export_faults(project, check);
}

std::string read_cause(const EngineError& error) {
  if (const auto* p = std::get_if<EngineError::Preview>(&error.detail); p && p->message == "decoder returned no frame") {
    return "the file holds no picture where the clip reads it";
  }
  return error.to_string();
}

namespace {
std::string clip_text(const vm::Timeline& timeline, std::optional<vm::TrackId> track, const vm::Clip& clip) {
  const std::int64_t at = millis(clip.timeline.start.value, clip.timeline.start.rate, false);
  return fmt::format("the clip at {} on {}", seconds_text(at),
                     track ? timeline.track_title(*track) : std::string("its track"));
}
}  // namespace

std::string clip_text(const vm::Project& project, const vm::Clip& clip) {
  return clip_text(project.timeline, project.timeline.track_of_clip(clip.id), clip);
}

namespace {

// One sentence naming the clips the export reads that `pick` takes, in the
// order they start, each with its file and what its file no longer gives.
template <class Pick>
std::string clips_text(const vm::Project& project, const MediaFaults& faults, Pick pick) {
  constexpr std::size_t kNamed = 10;
  struct Named {
    std::int64_t start;  // timeline ticks
    std::string text;
  };
  std::vector<Named> clips;
  const vm::Timeline& tl = project.timeline;
  const vm::OwnAudio own_audio(tl);
  for (const vm::TrackId tid : tl.order) {
    const vm::Track* track = tl.track(tid);
    if (!track) continue;
    for (const vm::Clip* clip : track->sorted_clips()) {
      const auto* m = clip->content.media();
      if (!m) continue;
      const auto fault = faults.find(m->media);
      if (fault == faults.end()) continue;
      if (!pick(*track, export_reads(project, own_audio, *track, *clip), fault->second)) continue;
      clips.push_back({clip->timeline.start.value, fmt::format("{} uses {}, which {}", clip_text(tl, tid, *clip),
                                                               fault->second.path.string(), fault->second.why)});
    }
  }
  std::stable_sort(clips.begin(), clips.end(), [](const Named& a, const Named& b) { return a.start < b.start; });
  std::string text;
  for (std::size_t i = 0; i < clips.size() && i < kNamed; ++i) text += (i ? "; " : "") + clips[i].text;
  if (clips.size() > kNamed) text += fmt::format("; and {} more", clips.size() - kNamed);
  return text;
}

}  // namespace

std::string unusable_clips_text(const vm::Project& project, const MediaFaults& faults) {
  // The sound of a visual clip is left out of the mix when it is lost;
  // a sound clip is nothing without it.
  return clips_text(project, faults, [](const vm::Track& track, const Reads& reads, const MediaFault& fault) {
    return (reads.picture && fault.picture_lost) ||
           (track.kind == vm::TrackKind::Audio && reads.sound && fault.sound_lost);
  });
}

std::string unheard_clips_text(const vm::Project& project, const MediaFaults& faults) {
  // Only the clips an export still takes: one whose picture is lost refuses it.
  return clips_text(project, faults, [](const vm::Track& track, const Reads& reads, const MediaFault& fault) {
    return track.kind != vm::TrackKind::Audio && reads.sound && fault.sound_lost &&
           !(reads.picture && fault.picture_lost);
  });
}

std::set<vm::MediaId> sound_lost(const MediaFaults& faults) {
  std::set<vm::MediaId> lost;
  for (const auto& [id, fault] : faults) {
    if (fault.sound_lost) lost.insert(id);
  }
  return lost;
}

std::optional<EngineError> unheard_clip(const vm::Project& project, const MediaFaults& faults, const vm::Clip& clip) {
  const auto* m = clip.content.media();
  if (!m) return std::nullopt;
  // A media recorded without sound gives an analysis silence, as it did.
  const vm::MediaSource* source = project.media_source(m->media);
  if (!source || !source->has_audio) return std::nullopt;
  const auto fault = faults.find(m->media);
  if (fault == faults.end() || !fault->second.sound_lost) return std::nullopt;
  return EngineError::UnreadableMedia{clip_text(project, clip), fault->second.path.string(), "it " + fault->second.why};
}

}  // namespace vantrel_engine::media_check
