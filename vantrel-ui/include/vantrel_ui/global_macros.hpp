#pragma once
// Declaration helpers for the UI globals. Each property gets a getter, a
// setter that notifies only on a real change, and a change signal; each
// callback gets a handler slot (`<name>_handler`) and an invokable that the
// markup calls.

#include "vantrel_ui/callback.hpp"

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

// A callback with no result, or with a result whose default is the type's own.
#define VANTREL_CALLBACK(R, name, PARAMS, ARGS)                            \
 public:                                                                   \
  ::vantrel_ui::Callback<R PARAMS> name##_handler{*this, #name};          \
  Q_INVOKABLE R name PARAMS { return name##_handler.invoke ARGS; }

// A callback whose result without a handler is the given default record.
#define VANTREL_CALLBACK_DEFAULT(R, name, PARAMS, ARGS, DEFAULT)           \
 public:                                                                   \
  ::vantrel_ui::Callback<R PARAMS> name##_handler{*this, #name, DEFAULT}; \
  Q_INVOKABLE R name PARAMS { return name##_handler.invoke ARGS; }
