/*
 * Carries what the background workers produce (projections, preview frames, export status,
 * thumbnails, strip tiles) over to the UI thread. A port method packs its values into a closure,
 * posts it through a weak handle and lets outcome() turn the result into null or the error. The
 * mix, the preview box and the pacing test skip the post and use the shared audio output or an
 * atomic directly. Deliveries carry the epoch they were made under: evict_media_caches sets the
 * open one on the UI thread, and thumbnails or tiles of another are dropped when their closure
 * runs.
 */
#include "vantrel_ui/bridge/startup/ports.hpp"

#include "vantrel_ui/bridge/startup/posted.hpp"
#include "vantrel_ui/projection/session_rows.hpp"
#include "vantrel_ui/bridge/handlers/session_records.hpp"

#include <charconv>

namespace vantrel_ui::startup {

namespace {

namespace pw = preview_worker;
using pw::PostError;

// Null means the closure was accepted by the loop, not that it has run or that the user has seen
// its effect.
PostError outcome(const posted::PostResult& r) {
  if (r) return std::nullopt;
  return r.error();
}

// Must run on the UI thread, since ThumbnailCache::instance() is thread-local and another thread
// would search its own cache. The id has to be a number to its last character: "12a" stops the
// parse at the "a" and gives a null image, as does an id without a cached picture.
QImage thumbnail_of(const std::string& media_id) {
  std::uint64_t id = 0;
  const char* end = media_id.data() + media_id.size();
  if (std::from_chars(media_id.data(), end, id).ptr != end) return QImage();
  const QImage* image = posted::ThumbnailCache::instance().find(id);
  return image ? *image : QImage();
}

// Holds the UI objects weakly, so the worker may outlive the window; posting then fails instead of
// reaching a dead object. Both the audio output and the tile cache may be null, and a method that
// uses one has to test it first.
class QtUiPort final : public pw::UiPort {
 public:
  QtUiPort(UiGlobals& g, std::shared_ptr<audio::AudioOutput> audio, std::shared_ptr<strips::TileCache> tiles)
      : session_(g.session()->as_weak()),
        preview_(g.preview_state()->as_weak()),
        exports_(g.export_state()->as_weak()),
        renderer_(g.strip_renderer()->as_weak()),
        audio_(std::move(audio)),
        tiles_(std::move(tiles)),
        shown_box_(g.preview_state()->shown_box()) {}

  void set_mix(std::vector<audio::AudioMixClip> clips, vantrel_models::Rational frame_rate) override {
    if (audio_) audio_->set_mix(std::move(clips), frame_rate);
  }

  PostError publish_projection(std::shared_ptr<const pw::ProjectProjection> p) override {
    // Nothing to show counts as success, so the caller gets no error to report.
    if (!p) return std::nullopt;
    // The rows are made here, on the worker, so the UI thread only swaps them in.
    projection::MissingMedia missing(p->missing_media.begin(), p->missing_media.end());
    auto rows = std::make_shared<projection::ProjectRows>(
        projection::to_session_record(p->project, p->generator_sizes, missing, p->missing_why));
    handlers::SessionFacts facts;
    facts.can_undo = p->can_undo;
    facts.can_redo = p->can_redo;
    facts.dirty = p->dirty;
    facts.has_path = p->has_path;
    facts.file_stem = p->title;
    facts.path = p->path;
    facts.missing_media = p->missing_media.size();
    facts.new_session = p->new_session;
    facts.session = p->session;
    facts.plan_undoable = p->plan_undoable;
    facts.commands_done = p->commands_done;
    // Made const before it is shared: the closure copies only the pointer, and the UI thread reads
    // rows that can no longer change under it.
    std::shared_ptr<const projection::ProjectRows> shown = std::move(rows);
    return outcome(
        session_.post([shown, facts](Session& s) { handlers::apply_projection(s, shown, facts, thumbnail_of); }));
  }

  PostError show_preview_frame(pw::PreviewFrame frame) override {
    if (!audio_) return outcome(posted::post_preview_frame(preview_, std::move(frame.rgba), frame.width, frame.height));
    audio::PicturePacer& pacer = audio_->pacer();
    const std::int64_t now = audio::process_time_us();
    const auto arrival = pacer.arrive(frame.tick, now);
    // Posted only when the state flips, not per frame. It comes before the drop below because a
    // run of late, dropped frames is just when the state must still be updated.
    if (const bool behind = pacer.far_behind(now); behind != behind_) {
      behind_ = behind;
      (void)posted::post_playback_behind(preview_, behind);
    }
    // Late for its sound: dropped, the picture before stays.
    if (!arrival.show) return std::nullopt;
    // Zero asks for the picture at once. With now at 5,000,000 us, a show time of 5,040,000 is
    // passed on and the closure waits out what is left of the 40 ms; one of 4,990,000 becomes 0.
    return outcome(posted::post_preview_frame(preview_, std::move(frame.rgba), frame.width, frame.height,
                                              arrival.show_at_us > now ? arrival.show_at_us : 0));
  }

  std::pair<std::uint32_t, std::uint32_t> preview_box() override {
    // While the sound plays every picture must be drawn in time, and one no
    // larger than it shows costs the least to draw, upload and show. A still
    // picture is drawn at up to twice that: the view then makes it smaller
    // by at most half, which its linear filtering does without skipping
    // pixels, so the fine detail an effect picks out (a glow's bright
    // points, a pixelation's cells) is the full-size picture's.
    const std::uint64_t box = shown_box_->load();
    // Width and height share one atomic so that a resize can't pair a new width with an old
    // height. 0x00000500000002D0 is 1280 by 720: returned as it is while the sound paces the
    // pictures, and as 2560 by 1440 for a still one.
    const auto w = static_cast<std::uint32_t>(box >> 32), h = static_cast<std::uint32_t>(box & 0xffffffffu);
    if (w == 0 || h == 0 || (audio_ && audio_->pacer().paces())) return {w, h};
    // Stops at the largest 32-bit value, where plain doubling would wrap round to a small size.
    const auto twice = [](std::uint32_t v) { return v > 0x7fffffffu ? 0xffffffffu : 2 * v; };
    return {twice(w), twice(h)};
  }

  bool frame_worth_drawing(std::int64_t tick, std::int64_t draw_us) override {
    return !audio_ || audio_->pacer().worth_drawing(tick, audio::process_time_us(), draw_us);
  }

  PostError publish_recent_projects(std::vector<std::filesystem::path> recent) override {
    return outcome(posted::post_recent_projects(session_, std::move(recent)));
  }

  PostError notify_save_completed(bool success) override {
    return outcome(posted::post_save_finished(session_, success));
  }

  // The result tells only whether the question was queued; the user's answer does not come back
  // through it. The same holds for ask_about_unsaved_changes.
  PostError ask_replace_changed_file(std::optional<std::filesystem::path> elsewhere) override {
    const QString leads_to = elsewhere ? QString::fromStdString(elsewhere->string()) : QString();
    return outcome(session_.post([leads_to](Session& s) { s.project_file_changed(leads_to); }));
  }

  PostError ask_about_unsaved_changes() override {
    return outcome(session_.post([](Session& s) { s.replacement_held(); }));
  }

  PostError publish_export_state(pw::ExportStatus status) override {
    posted::ExportStatus shown;
    shown.message = std::move(status.message);
    shown.frames_done = status.frames_done;
    shown.frames_total = status.frames_total;
    shown.running = status.running;
    // While the export runs both flags are false, and a finished one that failed sets only the
    // failed flag, so the two are never true together.
    shown.succeeded = status.finished && !status.failed;
    shown.failed = status.failed;
    const auto posted = posted::post_export_status(exports_, std::move(shown));
    // An export stopped by the quit ends after the window: nobody is left to
    // tell, and nothing failed.
    if (!posted && exports_.loop_closed()) return std::nullopt;
    return outcome(posted);
  }

  // Joins the failures still on show instead of replacing them: a text already among the lines is
  // not added again, and past the sixth line new ones are only counted.
  PostError publish_session_error(std::string message) override {
    return outcome(posted::post_session_error(session_, std::move(message)));
  }

  PostError publish_passing_notice(std::string text) override {
    return outcome(posted::post_passing_notice(session_, std::move(text)));
  }

  PostError publish_magnet(bool on) override {
    return outcome(session_.post([on](Session& s) {
      // The timeline state is reached through the session, as this port keeps no handle of its own
      // for it; without globals the closure does nothing.
      if (UiGlobals* g = s.globals()) g->timeline_state()->set_magnet_enabled(on);
    }));
  }

  PostError publish_notice(std::string text) override {
    return outcome(posted::post_notice(session_, std::move(text)));
  }

  PostError withdraw_notice(std::string text) override {
    return outcome(posted::post_withdraw_notice(session_, std::move(text)));
  }

  PostError bump_session_epoch() override { return outcome(posted::post_session_epoch(session_)); }

  // A title starts the opening display, and null ends it.
  PostError publish_opening(std::optional<std::string> title) override {
    return outcome(posted::post_opening(session_, std::move(title)));
  }

  PostError bump_keyframe_commit_epoch() override { return outcome(posted::post_keyframe_epoch(session_)); }

  // Posted raw, so the closure needs no live StripRenderer. Null media empties the whole thumbnail
  // cache. Evicting and setting the epoch happen in one closure, so no delivery runs between them:
  // after a move from epoch 4 to 5, a tile made under 4 that is still queued fails the epoch test
  // and can't refill the cache.
  PostError evict_media_caches(std::optional<vantrel_models::MediaId> media, std::uint64_t epoch) override {
    return outcome(renderer_.post_raw([media, epoch, tiles = tiles_] {
      posted::ThumbnailCache& cache = posted::ThumbnailCache::instance();
      if (media) {
        cache.evict(media->value);
      } else {
        cache.clear();
      }
      cache.set_epoch(epoch);
      if (tiles) {
        tiles->evict(media);
        tiles->set_epoch(epoch);
      }
    }));
  }

 private:
  WeakHandle<Session> session_;
  WeakHandle<PreviewState> preview_;
  WeakHandle<ExportState> exports_;
  WeakHandle<StripRenderer> renderer_;
  std::shared_ptr<audio::AudioOutput> audio_;
  // Worker thread only: the far-behind state last posted.
  bool behind_ = false;
  std::shared_ptr<strips::TileCache> tiles_;
  // Shared, so preview_box can read it from the worker without a post, even after the PreviewState
  // is gone.
  std::shared_ptr<const std::atomic<std::uint64_t>> shown_box_;
};

class QtThumbnailPort final : public thumbnails::ThumbnailPort {
 public:
  explicit QtThumbnailPort(UiGlobals& g) : session_(g.session()->as_weak()) {}
  PostError deliver(vantrel_models::MediaId media, std::uint64_t epoch, thumbnails::Thumbnail picture) override {
    // The epoch is tested in apply_thumbnail, on the UI thread. The bytes must cover width x
    // height x 4, so 160 by 90 needs 57,600; fewer give a null image.
    return outcome(posted::post_thumbnail(session_, media.value, epoch, std::move(picture.rgba), picture.width,
                                          picture.height));
  }

 private:
  WeakHandle<Session> session_;
};

// Needs a non-null tile cache, which its closures use untested. It must be the one given to
// ui_port, whose evict_media_caches sets the epoch compared here.
class QtStripPort final : public strips::StripPort {
 public:
  QtStripPort(UiGlobals& g, std::shared_ptr<strips::TileCache> tiles)
      : renderer_(g.strip_renderer()->as_weak()), tiles_(std::move(tiles)) {}

  // Tiles made from a file of a project no longer open never reach the open
  // one, even under a media id it uses too.
  PostError deliver_waveform_tiles(vantrel_models::MediaId media, std::int32_t level,
                                   std::vector<strips::WaveformTile> tiles, std::uint64_t epoch) override {
    // Captures the cache itself rather than this port, which may be gone by the time the closure
    // runs; mutable lets the tiles be moved on into the cache.
    return outcome(renderer_.post([cache = tiles_, media, level, tiles = std::move(tiles), epoch](StripRenderer& r) mutable {
      // Tested when the closure runs, not when it is queued, because the project can be replaced
      // in between.
      if (epoch != cache->epoch()) return;
      cache->apply_waveform(media, level, std::move(tiles));
      // Advanced after the tiles are stored, so whatever reacts to the new revision finds them.
      r.advance_strip_revision();
    }));
  }

  PostError deliver_filmstrip_frames(vantrel_models::MediaId media, std::vector<strips::FilmstripFrame> frames,
                                     std::uint64_t epoch) override {
    return outcome(renderer_.post([cache = tiles_, media, frames = std::move(frames), epoch](StripRenderer& r) mutable {
      if (epoch != cache->epoch()) return;
      cache->apply_filmstrip(media, std::move(frames));
      r.advance_strip_revision();
    }));
  }

 private:
  WeakHandle<StripRenderer> renderer_;
  std::shared_ptr<strips::TileCache> tiles_;
};

}  // namespace

std::shared_ptr<preview_worker::UiPort> ui_port(UiGlobals& globals, std::shared_ptr<audio::AudioOutput> audio,
                                                std::shared_ptr<strips::TileCache> tiles) {
  return std::make_shared<QtUiPort>(globals, std::move(audio), std::move(tiles));
}

// Takes no cache: the posted closure finds the UI thread's own ThumbnailCache.
std::shared_ptr<thumbnails::ThumbnailPort> thumbnail_port(UiGlobals& globals) {
  return std::make_shared<QtThumbnailPort>(globals);
}

std::shared_ptr<strips::StripPort> strip_port(UiGlobals& globals, std::shared_ptr<strips::TileCache> tiles) {
  return std::make_shared<QtStripPort>(globals, std::move(tiles));
}

}  // namespace vantrel_ui::startup
