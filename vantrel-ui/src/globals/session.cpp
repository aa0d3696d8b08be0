#include "vantrel_ui/globals/session.hpp"

#include "counters.hpp"

#include <QStringList>

namespace vantrel_ui {
using namespace detail;

Session::Session(UiGlobals* g)
    : GlobalBase(g),
      media_(new RowModel(this)),
      audio_media_(new RowModel(this)),
      tracks_(new RowModel(this)),
      markers_(new RowModel(this)),
      recent_projects_(new RowModel(this)) {
  apply_project(records::empty_project());
}

void Session::apply_project(const QVariantMap& record) {
  const QVariantList tracks = record.value("timeline").toMap().value("tracks").toList();
  apply_version(record, [&tracks](RowModel& model) { model.sync(tracks); }, nullptr, nullptr);
}

void Session::apply_version(const QVariantMap& record, const std::function<void(RowModel& tracks)>& update_tracks,
                            std::unique_ptr<timeline::TimelineRecord> timeline,
                            std::shared_ptr<const projection::ProjectRows> rows) {
  // Start from the empty record so that every field exists; lists of rows go
  // into the session's own models, which are updated in place.
  QVariantMap next = records::empty_project();
  for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
    if (it.key() != QLatin1String("timeline")) next.insert(it.key(), *it);
  }
  QVariantMap timeline_fields = records::empty_timeline();
  const QVariantMap incoming_timeline = record.value("timeline").toMap();
  for (auto it = incoming_timeline.constBegin(); it != incoming_timeline.constEnd(); ++it) {
    if (it.key() != QLatin1String("tracks")) timeline_fields.insert(it.key(), *it);
  }
  // The handlers asked while the models change already read the new
  // version. Without a record of it, one made from rows still changing is
  // dropped afterwards: the first question after the change makes it.
  const bool made = timeline != nullptr;
  timeline_ = std::move(timeline);
  shown_rows_ = std::move(rows);
  media_->sync(next.value("media").toList());
  audio_media_->sync(next.value("audio_media").toList());
  update_tracks(*tracks_);
  markers_->sync(timeline_fields.value("markers").toList());
  if (!made) timeline_.reset();
  next.insert("media", QVariant::fromValue<QObject*>(media_));
  next.insert("audio_media", QVariant::fromValue<QObject*>(audio_media_));
  timeline_fields.insert("tracks", QVariant::fromValue<QObject*>(tracks_));
  timeline_fields.insert("markers", QVariant::fromValue<QObject*>(markers_));
  next.insert("timeline", timeline_fields);
  // Every snapshot is a new record, even when only rows inside the models
  // changed: bindings that hand the record to the helpers must re-evaluate.
  project_ = std::move(next);
  emit project_changed();
}

void Session::set_timeline_record(std::unique_ptr<timeline::TimelineRecord> timeline) {
  timeline_ = std::move(timeline);
}

std::unique_ptr<timeline::TimelineRecord> Session::take_timeline_record() { return std::move(timeline_); }

void Session::show_passing_notice(const QString& text) {
  set_passing_notice(text);
  set_passing_notice_count(increment_wrapping(passing_notice_count()));
}
namespace {
const QString kNoticeBreak = QStringLiteral("\n\n");
}
void Session::add_notice(const QString& text) {
  if (text.isEmpty()) return;
  const QStringList said = notice_message().split(kNoticeBreak, Qt::SkipEmptyParts);
  if (said.contains(text)) return;
  set_notice_message(said.isEmpty() ? text : said.join(kNoticeBreak) + kNoticeBreak + text);
}
void Session::withdraw_notice(const QString& text) {
  QStringList said = notice_message().split(kNoticeBreak, Qt::SkipEmptyParts);
  if (said.removeAll(text) == 0) return;
  set_notice_message(said.join(kNoticeBreak));
}
void Session::advance_revision() { set_revision(increment_saturating(revision())); }
void Session::advance_session_epoch() { set_session_epoch(increment_wrapping(session_epoch())); }
void Session::advance_keyframe_commit_epoch() {
  set_keyframe_commit_epoch(increment_wrapping(keyframe_commit_epoch()));
}
void Session::end_showing() {
  showing_ = false;
  while (!showing_ && !waiting_.empty()) {
    auto step = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    step(*this);
  }
}

void Session::after_shown(std::function<void(Session&)> step) {
  if (!showing_) {
    step(*this);
    return;
  }
  waiting_.push_back(std::move(step));
}

WeakHandle<Session> Session::as_weak() { return weak_of(this); }

}  // namespace vantrel_ui
