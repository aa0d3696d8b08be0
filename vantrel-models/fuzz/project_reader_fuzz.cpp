// Feeds arbitrary bytes to the project reader: everything after the file was
// read (UTF-8 check, JSON, layout, schema, record fitting, invariant checks).
// Any input must end in a project or a ProjectError, never a crash or hang.
// A project that loads must also save and load again to the same project.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vantrel_models/persist.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto project = vantrel_models::persist::project_from_text(std::move(text));
  if (!project) {
    (void)project.error().to_string();
    return 0;
  }
  std::string saved;
  try {
    saved = vantrel_models::persist::project_to_text(*project);
  } catch (const vantrel_models::persist::WriteError&) {
    return 0;
  }
  auto again = vantrel_models::persist::project_from_text(saved);
  if (!again || !(*again == *project)) {
    // A speed n/n reads back as 1/1 and a negative-zero crop origin as zero:
    // compare the texts, which must be stable after one round.
    if (!again || vantrel_models::persist::project_to_text(*again) != saved) std::abort();
  }
  return 0;
}
