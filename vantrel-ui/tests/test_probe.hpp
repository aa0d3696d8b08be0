#pragma once
// Test stand-in for the program side of the UI globals: installs handlers that
// record every invocation and answer with values the test sets.

#include "vantrel_ui/ui_globals.hpp"

#include <QTemporaryDir>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "call_log.hpp"

namespace vantrel_ui::testing {

class Probe : public CallLog {
  Q_OBJECT
  Q_PROPERTY(qint64 end_tick MEMBER end_tick_)
  Q_PROPERTY(qint64 clock_tick MEMBER clock_tick_)
  Q_PROPERTY(QVariantMap selection MEMBER selection_)
  // Answers of the timeline's helpers (timeline_probe.cpp).
  Q_PROPERTY(QVariantMap move_preview MEMBER move_preview_)
  Q_PROPERTY(QVariantMap trim_preview MEMBER trim_preview_)
  Q_PROPERTY(QVariantMap group_preview MEMBER group_preview_)
  Q_PROPERTY(QVariantMap drop_target MEMBER drop_target_)
 public:
  explicit Probe(UiGlobals* globals);

  // Fresh globals for the next test case: every global back to its defaults
  // (the probe's handlers stay installed), the probe's answers back to theirs
  // and its record of calls emptied. Call it first in a test's init().
  Q_INVOKABLE void fresh_globals();
  // Sets a global's property from the program side (the way the shell will).
  Q_INVOKABLE void apply_project(const QVariantMap& record);
  Q_INVOKABLE void advance_revision();
  Q_INVOKABLE void advance_session_epoch();
  // Publishes the conversation the way the assistant's posting does.
  Q_INVOKABLE void set_messages(const QVariantList& rows);
  // Publishes a recent-projects list the way the shell does.
  Q_INVOKABLE void set_recent_projects(const QVariantList& rows);
  // Publishes the effect and transition catalogues (rows of id and label).
  Q_INVOKABLE void set_catalogue(const QVariantList& effects, const QVariantList& transitions);
  Q_INVOKABLE void store_maximized(bool maximized);
  // Publishes a preview frame of one colour, the way the preview worker does.
  Q_INVOKABLE void publish_frame(int width, int height, const QColor& colour);
  Q_INVOKABLE void publish_no_frame();
  // Creates a small file named `name` in a folder that lives as long as the
  // probe and returns its absolute path.
  Q_INVOKABLE QString temp_file(const QString& name);

 private:
  void record_text_inspector();
  void install_timeline_handlers(UiGlobals* globals);
  void reset_timeline_answers();
  void install_preview_recorders();
  QPointer<UiGlobals> globals_;
  QTemporaryDir temp_dir_;
  qint64 end_tick_ = 0;
  qint64 clock_tick_ = 0;
  QVariantMap selection_;
  QVariantMap move_preview_;
  QVariantMap trim_preview_;
  QVariantMap group_preview_;
  QVariantMap drop_target_;
};

}  // namespace vantrel_ui::testing
