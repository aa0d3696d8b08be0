#pragma once
// Parsing JSON text for the tests; the documents stay alive as long as the test.

#include "vantrel_ai/wire.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace wire_test {

inline const vantrel_ai::wire::JsonValue& json(const std::string& text) {
  static std::deque<vantrel_models::persist::Document> documents;
  auto& doc = documents.emplace_back();
  auto parsed = vantrel_models::persist::parse(text, doc);
  EXPECT_TRUE(parsed.ok) << text << ": " << parsed.error;
  return doc.root;
}

}  // namespace wire_test
