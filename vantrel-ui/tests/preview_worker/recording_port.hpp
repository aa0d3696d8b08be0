#pragma once
// A UiPort that records every call, for tests; safe to call from any thread.
// wait_for blocks until a condition over the record holds (or times out).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "vantrel_ui/preview_worker/port.hpp"

namespace vantrel_ui::preview_worker::testing {

struct Record {
  std::vector<std::shared_ptr<const ProjectProjection>> projections;
  std::vector<PreviewFrame> frames;
  std::vector<std::vector<std::filesystem::path>> recent;
  std::vector<bool> saves;
  int replace_questions = 0;
  // The file each question said the project's path leads to now (empty: its own).
  std::vector<std::filesystem::path> replace_elsewhere;
  int unsaved_questions = 0;  // replacements held back over unsaved changes
  std::vector<ExportStatus> exports;
  std::vector<std::string> errors;
  std::vector<std::string> passing_notices;  // refusals of the user's commands, as told
  std::vector<std::string> notices;            // the "Please note" box
  std::vector<std::string> withdrawn_notices;
  int epochs = 0;
  int keyframe_epochs = 0;
  std::vector<std::optional<std::string>> openings;  // each project said to open; none: the opening ended
  std::vector<std::optional<vm::MediaId>> evictions;
  std::vector<std::uint64_t> eviction_epochs;  // the media epoch each eviction carried
  std::vector<std::size_t> mixes;  // clips per handed mix
  std::vector<bool> magnets;  // each magnet state the window was told to show
  std::vector<std::string> order;  // call names in order
  std::vector<std::int64_t> worth_asked;  // the ticks the worker asked were worth drawing
};

class RecordingPort final : public UiPort {
 public:
  // When set, every post fails with this text.
  std::optional<std::string> fail_with;
  // When set, called with each export state once it is recorded, on the
  // thread that published it (a test acting as the user on a progress report).
  // The export's thread reads it while the test sets or clears it.
  void set_on_export(std::function<void(const ExportStatus&)> hook) {
    auto shared = hook ? std::make_shared<const std::function<void(const ExportStatus&)>>(std::move(hook)) : nullptr;
    std::lock_guard l(hook_m_);
    on_export_ = std::move(shared);
  }

  void set_mix(std::vector<audio::AudioMixClip> clips, vm::Rational) override {
    std::lock_guard l(m_);
    last_mix_ = clips;
    r_.mixes.push_back(clips.size());
    r_.order.push_back("mix");
    cv_.notify_all();
  }
  PostError publish_projection(std::shared_ptr<const ProjectProjection> p) override {
    return add("projection", [&] { r_.projections.push_back(std::move(p)); });
  }
  // Pictures of ticks before this are late for their sound (none by default).
  std::atomic<std::int64_t> late_before{INT64_MIN};
  // The box the preview is shown in (0 by 0: none).
  std::atomic<std::uint32_t> box_width{0}, box_height{0};
  bool frame_worth_drawing(std::int64_t tick, std::int64_t) override {
    std::lock_guard l(m_);
    r_.worth_asked.push_back(tick);
    cv_.notify_all();
    return tick >= late_before.load();
  }
  std::pair<std::uint32_t, std::uint32_t> preview_box() override { return {box_width.load(), box_height.load()}; }
  PostError show_preview_frame(PreviewFrame f) override {
    return add("frame", [&] { r_.frames.push_back(std::move(f)); });
  }
  PostError publish_recent_projects(std::vector<std::filesystem::path> list) override {
    return add("recent", [&] { r_.recent.push_back(std::move(list)); });
  }
  PostError notify_save_completed(bool ok) override {
    return add("save", [&] { r_.saves.push_back(ok); });
  }
  PostError ask_replace_changed_file(std::optional<std::filesystem::path> elsewhere) override {
    return add("replace_changed", [&] {
      ++r_.replace_questions;
      r_.replace_elsewhere.push_back(elsewhere.value_or(std::filesystem::path()));
    });
  }
  PostError ask_about_unsaved_changes() override {
    return add("unsaved", [&] { ++r_.unsaved_questions; });
  }
  PostError publish_export_state(ExportStatus s) override {
    const ExportStatus status = s;
    auto e = add("export", [&] { r_.exports.push_back(std::move(s)); });
    std::shared_ptr<const std::function<void(const ExportStatus&)>> hook;
    {
      std::lock_guard l(hook_m_);
      hook = on_export_;
    }
    if (!e && hook) (*hook)(status);
    return e;
  }
  PostError publish_session_error(std::string m) override {
    return add("error", [&] { r_.errors.push_back(std::move(m)); });
  }
  PostError publish_passing_notice(std::string text) override {
    return add("notice", [&] { r_.passing_notices.push_back(std::move(text)); });
  }
  PostError publish_magnet(bool on) override {
    return add("magnet", [&] { r_.magnets.push_back(on); });
  }
  PostError publish_notice(std::string text) override {
    return add("note", [&] { r_.notices.push_back(std::move(text)); });
  }
  PostError withdraw_notice(std::string text) override {
    return add("withdraw_note", [&] { r_.withdrawn_notices.push_back(std::move(text)); });
  }
  PostError bump_session_epoch() override {
    return add("epoch", [&] { ++r_.epochs; });
  }
  PostError publish_opening(std::optional<std::string> title) override {
    return add("opening", [&] { r_.openings.push_back(std::move(title)); });
  }
  PostError bump_keyframe_commit_epoch() override {
    return add("keyframe_epoch", [&] { ++r_.keyframe_epochs; });
  }
  PostError evict_media_caches(std::optional<vm::MediaId> media, std::uint64_t epoch) override {
    return add("evict", [&] {
      r_.evictions.push_back(media);
      r_.eviction_epochs.push_back(epoch);
    });
  }

  Record snapshot() const {
    std::lock_guard l(m_);
    return r_;
  }
  std::vector<audio::AudioMixClip> last_mix() const {
    std::lock_guard l(m_);
    return last_mix_;
  }
  std::shared_ptr<const ProjectProjection> last_projection() const {
    std::lock_guard l(m_);
    return r_.projections.empty() ? nullptr : r_.projections.back();
  }
  bool wait_for(const std::function<bool(const Record&)>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, timeout, [&] { return done(r_); });
  }

 private:
  template <class F>
  PostError add(const char* name, F f) {
    std::lock_guard l(m_);
    if (fail_with) return fail_with;
    f();
    r_.order.push_back(name);
    cv_.notify_all();
    return std::nullopt;
  }
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::mutex hook_m_;
  std::shared_ptr<const std::function<void(const ExportStatus&)>> on_export_;
  Record r_;
  std::vector<audio::AudioMixClip> last_mix_;
};

}  // namespace vantrel_ui::preview_worker::testing
