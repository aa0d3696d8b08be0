#pragma once
// What a test probe records of the calls the markup makes through the UI
// globals' handlers: each call by name, with its arguments, in order. The
// probes derive from it, so a test reads every probe the same way.

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace vantrel_ui::testing {

class CallLog : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  Q_INVOKABLE int count(const QString& name) const;
  // Every call's arguments, oldest first.
  Q_INVOKABLE QVariantList calls(const QString& name) const;
  // The newest call's arguments, or none.
  Q_INVOKABLE QVariantList last(const QString& name) const;
  Q_INVOKABLE void clear();

 protected:
  void record(const QString& name, QVariantList args);

 private:
  QHash<QString, QVariantList> calls_;
};

}  // namespace vantrel_ui::testing
