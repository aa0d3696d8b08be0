#include "vantrel_ui/bridge/startup/posted.hpp"

#include "vantrel_ui/recent/recent.hpp"
#include "vantrel_ui/audio/clock.hpp"
#include "vantrel_ui/bridge/base/row_model.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QRegularExpression>
#include <QTimer>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

#include "vantrel_common/log.hpp"

namespace vantrel_ui::posted {

namespace pw = vantrel_ai::worker;

namespace {
constexpr std::string_view kTarget = "vantrel_ui";
}  // namespace

QImage to_image(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t need = static_cast<std::uint64_t>(width) * height * 4;
  if (width == 0 || height == 0 || rgba.size() < need) return QImage();
  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGBA8888);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::memcpy(image.scanLine(static_cast<int>(y)), rgba.data() + static_cast<std::size_t>(y) * width * 4,
                static_cast<std::size_t>(width) * 4);
  }
  return image;
}

// ---- Session ---------------------------------------------------------------

namespace {
// The failures one box names; those after them are counted on a last line,
// so that a box of many failures keeps its button inside the window.
constexpr qsizetype kFailuresNamed = 6;

QString more_failures(qsizetype n) {
  return n == 1 ? QStringLiteral("And 1 more failure.") : QStringLiteral("And %1 more failures.").arg(n);
}

// The box's text once `text` joins what it shows.
QString joined_failures(const QString& shown, const QString& text) {
  if (shown.isEmpty()) return text;
  QStringList lines = shown.split(QLatin1Char('\n'));
  if (lines.contains(text)) return shown;
  if (lines.size() < kFailuresNamed) {
    lines.push_back(text);
  } else if (lines.size() == kFailuresNamed) {
    lines.push_back(more_failures(1));
  } else {
    static const QRegularExpression counted(QStringLiteral("^And (\\d+) more failures?\\.$"));
    const QRegularExpressionMatch m = counted.match(lines.back());
    lines.back() = more_failures(m.hasMatch() ? m.captured(1).toLongLong() + 1 : 1);
  }
  return lines.join(QLatin1Char('\n'));
}
}  // namespace

PostResult post_session_error(const WeakHandle<Session>& session, std::string message) {
  return session.post([message = std::move(message)](Session& s) {
    // A failure that comes while another is still shown (one file of several
    // imported at once, then the next) is said under it: replacing it would
    // hide a failure the user has not read.
    s.set_error_message(joined_failures(s.error_message(), QString::fromStdString(message)));
  });
}

PostResult post_passing_notice(const WeakHandle<Session>& session, std::string text) {
  return session.post([text = std::move(text)](Session& s) { s.show_passing_notice(QString::fromStdString(text)); });
}

PostResult post_notice(const WeakHandle<Session>& session, std::string text) {
  return session.post([text = std::move(text)](Session& s) { s.add_notice(QString::fromStdString(text)); });
}

PostResult post_withdraw_notice(const WeakHandle<Session>& session, std::string text) {
  return session.post([text = std::move(text)](Session& s) { s.withdraw_notice(QString::fromStdString(text)); });
}

PostResult post_save_finished(const WeakHandle<Session>& session, bool ok, std::function<void(bool)> after) {
  return session.post([ok, after = std::move(after)](Session& s) {
    s.save_completed(ok);
    if (after) after(ok);
  });
}

PostResult post_session_epoch(const WeakHandle<Session>& session) {
  // The resets of a new project run once it shows whole.
  return session.post([](Session& s) { s.after_shown([](Session& shown) { shown.advance_session_epoch(); }); });
}

PostResult post_opening(const WeakHandle<Session>& session, std::optional<std::string> title) {
  return session.post([title = std::move(title)](Session& s) {
    s.set_opening(title.has_value());
    if (!title) return;
    s.set_opening_title(QString::fromStdString(*title));
    // A close during an earlier opening says nothing of this one.
    if (UiGlobals* g = s.globals()) g->app_state()->set_home_while_opening(false);
  });
}

PostResult post_keyframe_epoch(const WeakHandle<Session>& session) {
  return session.post([](Session& s) { s.advance_keyframe_commit_epoch(); });
}

std::vector<std::filesystem::path>& shown_recent_list() {
  thread_local std::vector<std::filesystem::path> list;
  return list;
}

void apply_recent_projects(Session& session, const std::vector<std::filesystem::path>& list) {
  shown_recent_list() = list;
  QVariantList rows;
  for (const auto& row : recent::rows(list)) {
    rows.append(QVariantMap{{"name", QString::fromStdString(row.name)}, {"path", QString::fromStdString(row.path)}});
  }
  session.recent_projects()->sync(rows);
}

PostResult post_recent_projects(const WeakHandle<Session>& session, std::vector<std::filesystem::path> list) {
  return session.post([list = std::move(list)](Session& s) { apply_recent_projects(s, list); });
}

// ---- Preview and export ----------------------------------------------------

namespace {
// UI thread only: the order frames were posted in, and the latest shown.
std::uint64_t frames_posted = 0;
std::uint64_t latest_frame_shown = 0;

void show_in_order(PreviewState& p, const QImage& image, std::uint64_t serial) {
  if (serial < latest_frame_shown) return;
  latest_frame_shown = serial;
  p.set_frame(image);
}
}  // namespace

PostResult post_preview_frame(const WeakHandle<PreviewState>& preview, std::vector<std::uint8_t> rgba,
                              std::uint32_t width, std::uint32_t height, std::int64_t show_at_us) {
  return preview.post([rgba = std::move(rgba), width, height, show_at_us](PreviewState& p) {
    const std::uint64_t serial = ++frames_posted;
    QImage image = to_image(rgba, width, height);
    const std::int64_t wait_us = show_at_us - audio::process_time_us();
    if (show_at_us <= 0 || wait_us < 1000) {
      show_in_order(p, image, serial);
      return;
    }
    // Held until its sound is heard.
    QTimer::singleShot(std::chrono::milliseconds(wait_us / 1000), Qt::PreciseTimer, &p,
                       [&p, image = std::move(image), serial] { show_in_order(p, image, serial); });
  });
}

PostResult post_playback_behind(const WeakHandle<PreviewState>& preview, bool behind) {
  return preview.post([behind](PreviewState& p) { p.set_playback_behind(behind); });
}

void apply_export_status(ExportState& state, const ExportStatus& status) {
  state.set_running(status.running);
  // The counts are shown clamped to the int range; the progress comes from
  // the real counts.
  const auto wide = [](std::uint64_t v) { return static_cast<qint64>(std::min<std::uint64_t>(v, INT64_MAX)); };
  state.set_frame_counts(wide(status.frames_done), wide(status.frames_total));
  state.set_finished(status.succeeded);
  state.set_failed(status.failed);
  state.set_status_message(QString::fromStdString(status.message));
}

PostResult post_export_status(const WeakHandle<ExportState>& state, ExportStatus status) {
  return state.post([status = std::move(status)](ExportState& s) { apply_export_status(s, status); });
}

// ---- Thumbnails and strip tiles --------------------------------------------

ThumbnailCache& ThumbnailCache::instance() {
  thread_local ThumbnailCache cache;
  return cache;
}

const QImage* ThumbnailCache::find(std::uint64_t media_id) const {
  auto it = images_.find(media_id);
  return it == images_.end() ? nullptr : &it->second;
}

bool apply_thumbnail(Session* session, ThumbnailCache& cache, std::uint64_t media_id, std::uint64_t epoch,
                     QImage image) {
  if (epoch != cache.epoch()) {
    VLOG_DEBUG(kTarget, "dropped a thumbnail of a project no longer open", {"media_id", media_id},
               {"epoch", epoch}, {"open_epoch", cache.epoch()});
    return false;
  }
  cache.put(media_id, image);
  if (!session) return true;
  auto* media = qobject_cast<RowModel*>(session->project().value("media").value<QObject*>());
  if (!media) return true;
  const QString id = QString::number(media_id);
  QVariantList rows = media->to_list();
  bool touched = false;
  for (QVariant& v : rows) {
    QVariantMap row = v.toMap();
    if (row.value("id").toString() != id) continue;
    row.insert("thumbnail", image);
    v = row;
    touched = true;
  }
  if (touched) media->sync(rows);
  return true;
}

PostResult post_thumbnail(const WeakHandle<Session>& session, std::uint64_t media_id, std::uint64_t epoch,
                          std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  // The cache is filled even when the Session is gone, so the row built by the
  // next projection shows the picture: the closure goes through the loop, not
  // through the handle.
  return session.post_raw([session, media_id, epoch, rgba = std::move(rgba), width, height]() {
    (void)apply_thumbnail(session.upgrade(), ThumbnailCache::instance(), media_id, epoch,
                          to_image(rgba, width, height));
  });
}

PostResult post_evict_thumbnail(const std::shared_ptr<UiLoop>& loop, std::uint64_t media_id) {
  if (!loop) return vantrel_common::Err{std::string("failed to post: no event loop")};
  return loop->post([media_id] { ThumbnailCache::instance().evict(media_id); });
}

// ---- Main window -------------------------------------------------------------

PostResult post_ai_test_result(const WeakHandle<MainWindow>& window, bool ok, std::string text) {
  return window.post([ok, text = std::move(text)](MainWindow& w) {
    SettingsState* s = w.globals().settings_state();
    s->set_testing_connection(false);
    s->set_connection_ok(ok);
    s->set_connection_message(QString::fromStdString(text));
  });
}

PostResult post_cache_size(const WeakHandle<MainWindow>& window, std::string text) {
  return window.post([text = std::move(text)](MainWindow& w) {
    w.globals().settings_state()->set_cache_size(QString::fromStdString(text));
  });
}

PostResult post_font_families(const WeakHandle<MainWindow>& window, std::vector<std::string> families) {
  return window.post([families = std::move(families)](MainWindow& w) {
    QVariantList list;
    for (const auto& f : families) list.append(QString::fromStdString(f));
    w.globals().clip_inspector()->set_font_families(list);
  });
}

PostResult post_window_chrome(const WeakHandle<MainWindow>& window) {
  return window.post([](MainWindow& w) { w.apply_window_chrome(); });
}

// ---- Assistant panel -----------------------------------------------------------

namespace {

void append_row(AssistantState& state, const QString& kind, const QString& text) {
  QVariantList rows = state.messages()->to_list();
  rows.append(QVariantMap{{"kind", kind}, {"text", text}});
  state.messages()->sync(rows);
}

// An update about a request of a project that another one has replaced in
// the window since: what it says belongs to that project, and the panel now
// shows another (the worker's own state goes on all the same).
bool of_another_project(const AssistantState& state, const pw::PanelUpdate& update) {
  if (!update.session) return false;
  UiGlobals* g = state.globals();
  if (!g) return false;
  const auto& shown = g->session()->shown_session();
  if (!shown || *shown == *update.session) return false;
  return std::holds_alternative<pw::PanelUpdate::Row>(update.value) ||
         std::holds_alternative<pw::PanelUpdate::AnswerFragment>(update.value) ||
         std::holds_alternative<pw::PanelUpdate::PlanState>(update.value) ||
         std::holds_alternative<pw::PanelUpdate::PlanApplied>(update.value);
}

}  // namespace

void apply_panel_update(AssistantState& state, const pw::PanelUpdate& update) {
  if (of_another_project(state, update)) return;
  std::visit(
      [&](const auto& u) {
        using U = std::decay_t<decltype(u)>;
        if constexpr (std::is_same_v<U, pw::PanelUpdate::StartState>) {
          state.set_provider_configured(u.configured);
          state.set_config_path(QString::fromStdString(u.config_path));
        } else if constexpr (std::is_same_v<U, pw::PanelUpdate::Configured>) {
          state.set_provider_configured(u.configured);
        } else if constexpr (std::is_same_v<U, pw::PanelUpdate::RequestStarted>) {
          state.set_busy(true);
          state.set_plan_pending(false);
          state.set_plan_applied(false);
        } else if constexpr (std::is_same_v<U, pw::PanelUpdate::RequestEnded>) {
          state.set_busy(false);
        } else if constexpr (std::is_same_v<U, pw::PanelUpdate::PlanState>) {
          if (u.pending) {
            QVariantList labels;
            for (const auto& l : u.labels) labels.append(QString::fromStdString(l));
            state.set_plan_actions(labels);
            state.set_plan_pending(true);
          } else {
            state.set_plan_pending(false);
          }
        } else if constexpr (std::is_same_v<U, pw::PanelUpdate::PlanClosed>) {
          state.set_plan_pending(false);
        } else if constexpr (std::is_same_v<U, pw::PanelUpdate::PlanApplied>) {
          state.set_plan_applied(true);
        } else if constexpr (std::is_same_v<U, pw::PanelUpdate::Row>) {
          const QString text = QString::fromStdString(u.text);
          append_row(state, QString::fromStdString(u.kind), text);
          // A request refused for want of a provider: the set-up card takes
          // the panel's room, so the conversation may have none left to show
          // the refusal in. It is said at the foot of the window as well.
          if (u.kind == "error" && !state.provider_configured()) {
            if (UiGlobals* g = state.globals()) g->session()->show_passing_notice(text);
          }
        } else if constexpr (std::is_same_v<U, pw::PanelUpdate::AnswerFragment>) {
          RowModel* messages = state.messages();
          const int n = messages->count();
          if (n > 0 && messages->get(n - 1).value("kind").toString() == QLatin1String("assistant")) {
            QVariantList rows = messages->to_list();
            QVariantMap last = rows.back().toMap();
            last.insert("text", last.value("text").toString() + QString::fromStdString(u.text));
            rows.back() = last;
            messages->sync(rows);
          } else {
            append_row(state, QStringLiteral("assistant"), QString::fromStdString(u.text));
          }
        }
      },
      update.value);
}

void AssistantPanel::post(pw::PanelUpdate update) {
  // A refused post means the window is gone: nothing is left to show it.
  (void)state_.post([update = std::move(update)](AssistantState& s) { apply_panel_update(s, update); });
}

}  // namespace vantrel_ui::posted
