#pragma once
// Helpers for the JSON form tests: write a value to text, read a value from
// text, and the message of a failed read.

#include <gtest/gtest.h>

#include <string>

#include "vantrel_models/persist_json.hpp"
#include "vantrel_models/persist_read.hpp"

namespace json_test {

template <class T>
std::string to_text(const T& value) {
  vantrel_models::persist::Writer w;
  write_json(w, value);
  return w.take();
}

template <class T>
T from_text(std::string text) {
  vantrel_models::persist::Document d;
  auto r = vantrel_models::persist::parse(std::move(text), d);
  if (!r.ok) throw vantrel_models::persist::ReadError("parse: " + r.error);
  T out{};
  read_json(d.root, out);
  return out;
}

// The message of a failed read, or "(read)" when the text was accepted.
template <class T>
std::string read_error(std::string text) {
  try {
    from_text<T>(std::move(text));
  } catch (const vantrel_models::persist::ReadError& e) {
    return e.what();
  }
  return "(read)";
}

template <class T>
void expect_round_trip(const T& value) {
  std::string text = to_text(value);
  EXPECT_EQ(from_text<T>(text), value) << text;
  EXPECT_EQ(to_text(from_text<T>(text)), text);
}

}  // namespace json_test
