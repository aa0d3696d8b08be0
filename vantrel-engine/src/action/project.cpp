#include <vantrel_engine/action/project.hpp>

#include <algorithm>
#include <cassert>
#include <vector>
#include <system_error>

#include <vantrel_engine/import.hpp>
#include <vantrel_engine/media.hpp>
#include <vantrel_engine/media_check.hpp>
#include <vantrel_models/persist.hpp>

namespace vantrel_engine::action::project {

namespace fs = std::filesystem;

EngineResult<void> save(EditContext& ctx, const fs::path& path, bool replace_changed) {
  if (ctx.dry_run) {
    // Only check that the file could be written there.
    fs::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
      if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
      return vantrel_common::Err<EngineError>{EngineError(EngineError::Io::from(ec))};
    }
    return {};
  }
  vm::persist::ReplaceGuard guard;
  if (!replace_changed && ctx.project_file) guard.expected = *ctx.project_file;
  // A save in place is checked against the file read or written there, even
  // when the path leads elsewhere now.
  guard.same_path = ctx.project_path == path;
  auto saved = vm::persist::save_project(ctx.project, path, &guard);
  if (!saved) {
    if (saved.error().code == vm::persist::changed_on_disk_error()) {
      return engine_error(EngineError::ChangedOnDisk{path.string()});
    }
    return vantrel_common::Err<EngineError>{EngineError(EngineError::Io{saved.error().to_string()})};
  }
  ctx.project_path = path;
  if (ctx.project_file) *ctx.project_file = std::move(guard.written);
  return {};
}

}  // namespace vantrel_engine::action::project


namespace vantrel_engine::action::project {

namespace {

const vantrel_cache::diskcache::FrameCache* cache_of(const EditContext& ctx) {
  // A dry run leaves the frame cache alone.
  return ctx.dry_run || !ctx.media ? nullptr : ctx.media->frame_cache();
}

vantrel_common::Err<EngineError> io_error(const std::error_code& ec) {
  return vantrel_common::Err<EngineError>{EngineError(EngineError::Io::from(ec))};
}

}  // namespace

EngineResult<CommandPtr> RemoveMediaCommand::run(EditContext& ctx) const {
  auto removed = remove_media(ctx, media_);
  if (!removed) return vantrel_common::Err<EngineError>{std::move(removed).error()};
  return std::move(removed->inverse);
}

EngineResult<CommandPtr> InsertMediaCommand::run(EditContext& ctx) const {
  ctx.project.insert_media(media_);
  return CommandPtr(std::make_unique<RemoveMediaCommand>(media_.id));
}

EngineResult<Created<vm::MediaId>> import(EditContext& ctx, const fs::path& path) {
  if (auto existing = ctx.project.find_media_by_path(path)) return Created<vm::MediaId>{*existing, nullptr};
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return io_error(ec);
  // The path kept is the canonical one, which a link can take elsewhere.
  if (auto storable = import::check_storable_path(canonical); !storable) {
    return vantrel_common::Err<EngineError>{std::move(storable).error()};
  }
  auto source = import::import_media(canonical, cache_of(ctx));
  if (!source) return vantrel_common::Err<EngineError>{std::move(source).error()};
  const vm::MediaId id = ctx.project.insert_media(std::move(*source));
  return Created<vm::MediaId>{id, std::make_unique<RemoveMediaCommand>(id)};
}

EngineResult<Created<vm::MediaId>> remove_media(EditContext& ctx, vm::MediaId media) {
  auto removed = ctx.project.remove_media(media);
  if (!removed) return model_error(std::move(removed).error());
  return Created<vm::MediaId>{media, std::make_unique<InsertMediaCommand>(std::move(*removed))};
}

EngineResult<void> load_project(EditContext& ctx, const fs::path& path, bool strict) {
  vm::persist::FileStamp read;
  auto loaded = vm::persist::load_project(path, &read);
  if (!loaded) return model_error(std::move(loaded).error());
  if (auto registered = import::register_project_media(cache_of(ctx), *loaded, strict); !registered) {
    return vantrel_common::Err<EngineError>{std::move(registered).error()};
  }
  // Reading the file already moved the id counters past the file's ids.
  ctx.project = std::move(*loaded);
  ctx.project_path = path;
  if (ctx.project_file) *ctx.project_file = std::move(read);
  ctx.history.clear();
  return {};
}

EngineResult<void> relink_media(EditContext& ctx, const fs::path& path, vm::MediaId media) {
  if (!ctx.project.media_source(media)) return model_error(vm::ProjectError::UnknownMedia{media});
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  if (ec) return io_error(ec);
  if (auto storable = import::check_storable_path(canonical); !storable) {
    return vantrel_common::Err<EngineError>{std::move(storable).error()};
  }
  auto source = import::import_media(canonical, cache_of(ctx));
  if (!source) return vantrel_common::Err<EngineError>{std::move(source).error()};
  // A file picked by a slip (a sound file for a video) would leave its clips
  // blank or silent, and a relink cannot be undone.
  const auto uses = media_check::media_uses(ctx.project);
  const auto use = uses.find(media);
  if (auto lacks = use == uses.end() ? std::nullopt
                                     : media_check::lacking(use->second, *ctx.project.media_source(media), *source)) {
    return engine_error(std::move(*lacks));
  }
  auto found = ctx.project.media.find(media);
  assert(found != ctx.project.media.end() && "entry checked above; nothing removes it in between");
  vm::MediaSource& entry = found->second;
  const vm::Rational old_rate = entry.frame_rate;

  // Clips count their source range at the media's rate: carried over to the
  // new file's rate they keep showing the same moments of the footage.
  if (source->frame_rate != old_rate && source->frame_rate.positive() && old_rate.positive()) {
    std::vector<vm::ClipId> clips;
    for (const auto& [track_id, track] : ctx.project.timeline.tracks) {
      for (const auto& [clip_id, clip] : track.clips_iter()) {
        const auto* m = std::get_if<vm::ClipSource::Media>(&clip.content.value);
        if (m && m->media == media) clips.push_back(clip_id);
      }
    }
    // The parts that lie inside their whole (and so sound as a stretch of it).
    std::vector<vm::ClipId> inside;
    for (vm::ClipId id : clips) {
      if (ctx.project.clip(id)->sound_origin() != nullptr) inside.push_back(id);
    }
    for (vm::ClipId id : clips) {
      vm::Clip* clip = ctx.project.clip(id);
      auto* m = std::get_if<vm::ClipSource::Media>(&clip->content.value);
      m->source.start = m->source.start.rescale(source->frame_rate);
      m->source.duration = m->source.duration.rescale(source->frame_rate);
    }
    // The whole a part was cut from is counted at the media's rate too: left
    // at the old one it would no longer describe its parts, which would then
    // each sound and show as a clip of its own. Parts of one whole keep one
    // whole, wide enough for each part's carried range, so they still share
    // one rendering.
    struct Carried {
      vm::TimeRange was;
      int64_t length;
      vm::TimeRange now;
    };
    std::vector<Carried> carried;
    auto carried_of = [&](const vm::RetimeOrigin& o) -> Carried* {
      for (Carried& c : carried) {
        if (c.was == o.source && c.length == o.length) return &c;
      }
      return nullptr;
    };
    auto end_of = [](const vm::TimeRange& r) { return r.start.value + r.duration.value; };
    for (vm::ClipId id : clips) {
      const vm::Clip* clip = ctx.project.clip(id);
      if (!clip->origin || clip->origin->source.start.rate != old_rate) continue;
      const vm::TimeRange& src = clip->content.media()->source;
      Carried* c = carried_of(*clip->origin);
      if (c == nullptr) {
        carried.push_back({clip->origin->source, clip->origin->length,
                           {clip->origin->source.start.rescale(source->frame_rate),
                            clip->origin->source.duration.rescale(source->frame_rate)}});
        c = &carried.back();
      }
      if (std::find(inside.begin(), inside.end(), id) == inside.end()) continue;
      vm::TimeRange& w = c->now;
      const int64_t lo = std::min(w.start.value, src.start.value);
      const int64_t hi = std::max(end_of(w), end_of(src));
      w = vm::TimeRange{{lo, source->frame_rate}, {hi - lo, source->frame_rate}};
    }
    for (vm::ClipId id : clips) {
      vm::Clip* clip = ctx.project.clip(id);
      if (!clip->origin || clip->origin->source.start.rate != old_rate) continue;
      clip->origin->source = carried_of(*clip->origin)->now;
    }
  }
  entry.path = source->path;
  entry.duration = source->duration;
  entry.frame_rate = source->frame_rate;
  entry.width = source->width;
  entry.height = source->height;
  entry.has_audio = source->has_audio;
  entry.is_image = source->is_image;
  return {};
}

}  // namespace vantrel_engine::action::project
