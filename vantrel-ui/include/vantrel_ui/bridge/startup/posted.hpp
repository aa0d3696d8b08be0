#pragma once
// Results that worker threads hand to the UI: each `post_*` function posts a
// closure onto the UI event loop through a thread-checked weak handle; when
// the closure runs, the handle is upgraded (on the UI thread, while its global
// exists) and the `apply_*` function writes the properties. A closure whose
// handle cannot be upgraded only releases its payload. Posting is
// fire-and-forget; the poster logs a refused post.
//
// The thumbnail cache lives on the UI thread alone.

#include "vantrel_ui/globals/all.hpp"
#include "vantrel_ui/bridge/base/main_window.hpp"
#include "vantrel_ui/bridge/base/ui_thread.hpp"

#include <vantrel_ai/worker.hpp>
#include <vantrel_common/result.hpp>

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace vantrel_ui::posted {

using PostResult = vantrel_common::Result<void, std::string>;

// RGBA bytes, rows top first, straight alpha, taken as they are. A payload
// shorter than width x height x 4 gives a null image.
QImage to_image(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height);

// ---- Session -------------------------------------------------------------

// (The project snapshot itself is applied by the preview worker's port; see
// ports.hpp and bridge/handlers/session_records.hpp.)
PostResult post_session_error(const WeakHandle<Session>& session, std::string message);
// Session.show_passing_notice with the text.
PostResult post_passing_notice(const WeakHandle<Session>& session, std::string text);
// Session.add_notice and Session.withdraw_notice with the text.
PostResult post_notice(const WeakHandle<Session>& session, std::string text);
PostResult post_withdraw_notice(const WeakHandle<Session>& session, std::string text);
// Invokes `Session.save_completed` with ok, then `after` (the project
// actions waiting for a save).
PostResult post_save_finished(const WeakHandle<Session>& session, bool ok, std::function<void(bool)> after = {});
PostResult post_session_epoch(const WeakHandle<Session>& session);
// Session.opening and its title; nothing ends the opening.
PostResult post_opening(const WeakHandle<Session>& session, std::optional<std::string> title);
PostResult post_keyframe_epoch(const WeakHandle<Session>& session);
// The recent list as last shown (UI thread only): `Session.open_recent` hands
// back a row's display text, and this list gives the stored path behind it.
std::vector<std::filesystem::path>& shown_recent_list();
// Session.recent_projects = the rows of the list, in order.
void apply_recent_projects(Session& session, const std::vector<std::filesystem::path>& list);
PostResult post_recent_projects(const WeakHandle<Session>& session, std::vector<std::filesystem::path> list);

// ---- Preview and export --------------------------------------------------

// Shown at `show_at_us` (process time), or at once when that has passed; a
// frame held for its time is not shown once a frame posted after it is.
PostResult post_preview_frame(const WeakHandle<PreviewState>& preview, std::vector<std::uint8_t> rgba,
                              std::uint32_t width, std::uint32_t height, std::int64_t show_at_us = 0);
// PreviewState.playback_behind.
PostResult post_playback_behind(const WeakHandle<PreviewState>& preview, bool behind);

struct ExportStatus {
  std::string message;
  std::uint64_t frames_done = 0, frames_total = 0;
  bool running = false, succeeded = false, failed = false;
};
void apply_export_status(ExportState& state, const ExportStatus& status);
PostResult post_export_status(const WeakHandle<ExportState>& state, ExportStatus status);

// ---- Thumbnails (UI thread only) ------------------------------------------

class ThumbnailCache {
 public:
  static ThumbnailCache& instance();  // the UI thread's
  const QImage* find(std::uint64_t media_id) const;
  void put(std::uint64_t media_id, QImage image) { images_[media_id] = std::move(image); }
  void evict(std::uint64_t media_id) { images_.erase(media_id); }
  void clear() { images_.clear(); }
  // The open project's media epoch, set where the preview worker empties the
  // cache for a new project; pictures asked for under another are dropped.
  std::uint64_t epoch() const { return epoch_; }
  void set_epoch(std::uint64_t epoch) { epoch_ = epoch; }

 private:
  std::unordered_map<std::uint64_t, QImage> images_;
  std::uint64_t epoch_ = 0;
};
// Stores the image and replaces the thumbnail of every media-pool row of
// that id (`thumbnail` field; rows keyed by `id`). A picture asked for under
// another media epoch than the cache's (a project since replaced, whose media
// ids the open one may reuse) is dropped; false then.
bool apply_thumbnail(Session* session, ThumbnailCache& cache, std::uint64_t media_id, std::uint64_t epoch,
                     QImage image);
PostResult post_thumbnail(const WeakHandle<Session>& session, std::uint64_t media_id, std::uint64_t epoch,
                          std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
PostResult post_evict_thumbnail(const std::shared_ptr<UiLoop>& loop, std::uint64_t media_id);

// ---- Main window ---------------------------------------------------------

PostResult post_ai_test_result(const WeakHandle<MainWindow>& window, bool ok, std::string text);
PostResult post_cache_size(const WeakHandle<MainWindow>& window, std::string text);
PostResult post_font_families(const WeakHandle<MainWindow>& window, std::vector<std::string> families);
PostResult post_window_chrome(const WeakHandle<MainWindow>& window);

// ---- Assistant panel -----------------------------------------------------

// One update of the assistant worker, applied to `AssistantState`.
void apply_panel_update(AssistantState& state, const vantrel_ai::worker::PanelUpdate& update);

// The assistant worker's panel: posts every update onto the UI event loop.
class AssistantPanel final : public vantrel_ai::worker::PanelPort {
 public:
  explicit AssistantPanel(WeakHandle<AssistantState> state) : state_(std::move(state)) {}
  void post(vantrel_ai::worker::PanelUpdate update) override;

 private:
  WeakHandle<AssistantState> state_;
};

}  // namespace vantrel_ui::posted
