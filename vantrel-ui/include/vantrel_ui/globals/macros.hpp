#pragma once
// Declaration helpers for the UI globals. Each property gets a getter, a
// setter that notifies only on a real change, and a change signal; each
// callback gets a handler slot (`<name>_handler`) and an invokable that the
// markup calls. A callback is a command (values typed and not sent go out
// before it, see callback.hpp) unless it is declared as a query.

#include "vantrel_ui/globals/callback.hpp"

#define VANTREL_PROPERTY(T, name, ...)                                     \
  Q_PROPERTY(T name READ name WRITE set_##name NOTIFY name##_changed)      \
 public:                                                                   \
  const T& name() const { return m_##name; }                               \
  void set_##name(const T& value) {                                        \
    if (m_##name == value) return;                                         \
    m_##name = value;                                                      \
    emit name##_changed();                                                 \
  }                                                                        \
  Q_SIGNAL void name##_changed();                                          \
                                                                           \
 private:                                                                  \
  T m_##name{__VA_ARGS__};

#define VANTREL_CALLBACK_OF_KIND(KIND, R, name, PARAMS, ARGS, ...)                           \
 public:                                                                                     \
  ::vantrel_ui::Callback<R PARAMS> name##_handler{*this, #name, KIND __VA_OPT__(, ) __VA_ARGS__}; \
  Q_INVOKABLE R name PARAMS { return name##_handler.invoke ARGS; }

// A command with no result, or with a result whose default is the type's own.
#define VANTREL_CALLBACK(R, name, PARAMS, ARGS) \
  VANTREL_CALLBACK_OF_KIND(::vantrel_ui::CallbackKind::command, R, name, PARAMS, ARGS)

// A command whose result without a handler is the given default record.
#define VANTREL_CALLBACK_DEFAULT(R, name, PARAMS, ARGS, DEFAULT) \
  VANTREL_CALLBACK_OF_KIND(::vantrel_ui::CallbackKind::command, R, name, PARAMS, ARGS, DEFAULT)

// A query: changes nothing the user edits, passes no gate.
#define VANTREL_QUERY(R, name, PARAMS, ARGS) \
  VANTREL_CALLBACK_OF_KIND(::vantrel_ui::CallbackKind::query, R, name, PARAMS, ARGS)

// A query whose result without a handler is the given default record.
#define VANTREL_QUERY_DEFAULT(R, name, PARAMS, ARGS, DEFAULT) \
  VANTREL_CALLBACK_OF_KIND(::vantrel_ui::CallbackKind::query, R, name, PARAMS, ARGS, DEFAULT)
