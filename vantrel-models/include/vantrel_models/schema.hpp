#pragma once
// The schema header every project carries: document kind, layout version and
// free-form extension tags that are carried from load to save uninterpreted.

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel_models {

struct ProjectSchema {
  uint32_t version = 0;
  std::string kind;
  std::vector<std::string> extensions;

  // Version 2, kind "vantrel.project", no extensions.
  static ProjectSchema current();

  bool operator==(const ProjectSchema&) const = default;
};

// `ProjectSchema { version: 2, kind: "vantrel.project", extensions: [] }`,
// the form used inside error texts.
std::string debug_string(const ProjectSchema& schema);

// A string in double quotes with backslash escapes, as in the form above.
std::string quoted_string(std::string_view text);

}  // namespace vantrel_models
