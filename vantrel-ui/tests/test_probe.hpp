#pragma once
// Test stand-in for the program side of the UI globals. The program's own
// handlers answer the pure questions (the gizmo and the view limits, clip,
// link and keyframe lookups, transforms, the ruler's marks, the seek's
// snapping, the rubber band's selection and the selection kept after a
// snapshot, where a moved, trimmed or dropped clip lands, the timeline's end
// and its timecodes); the probe's handlers record the commands the markup
// sends. The only answer the test sets is the playback clock
// (`clock_tick`), which stands in for the audio worker's clock.

#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <QJSValue>
#include <QTemporaryDir>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "call_log.hpp"

namespace vantrel_ui::testing {

class Probe : public CallLog {
  Q_OBJECT
  Q_PROPERTY(qint64 clock_tick MEMBER clock_tick_)
 public:
  explicit Probe(UiGlobals* globals);

  // Fresh globals for the next test case: every global back to its defaults
  // (the probe's handlers stay installed), the probe's answers back to theirs
  // and its record of calls emptied. Call it first in a test's init().
  Q_INVOKABLE void fresh_globals();
  // Runs `action` as the program's application runs what the user's own key
  // or click does (inside `UserInput::Delivery`): what it opens, the user
  // opened. The test's own keys and clicks do not pass the program's
  // application object.
  Q_INVOKABLE void as_user(const QJSValue& action);
  // Sets a global's property from the program side (the way the shell will).
  Q_INVOKABLE void apply_project(const QVariantMap& record);
  // What the window does as the version of another project comes in.
  Q_INVOKABLE void replace_project();
  Q_INVOKABLE void advance_revision();
  Q_INVOKABLE void advance_session_epoch();
  // The editor's command `seq` has gone to the worker; a version that holds
  // the commands up to `done` comes in (a new revision), as the shell reports
  // them.
  Q_INVOKABLE void command_sent(int seq);
  Q_INVOKABLE void version_in(int done);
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
  // What an assistive-technology client reads of the first node with a value
  // it meets at `item` or below it in the window's tree (ignored items are
  // passed over): {value, minimum, maximum, step}, or an empty record when
  // there is none.
  Q_INVOKABLE QVariantMap accessible_value(QObject* item) const;
  // Sets that node's value as a client does (its value interface), with a
  // text or a number.
  Q_INVOKABLE void accessible_set_value(QObject* item, const QVariant& value) const;
  // Runs an action ("increase" or "decrease") on that node as a client does
  // (its action interface); false when the node does not offer it.
  Q_INVOKABLE bool accessible_action(QObject* item, const QString& action) const;

 private:
  void record_text_inspector();
  void install_timeline_handlers(UiGlobals* globals);
  void install_preview_recorders();
  QPointer<UiGlobals> globals_;
  QTemporaryDir temp_dir_;
  qint64 clock_tick_ = 0;
};

}  // namespace vantrel_ui::testing
