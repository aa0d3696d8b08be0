/*
 * Names autosave slots in a folder and keeps a small JSON sidecar beside each, recording the
 * project file it came from. A saved project's slot name depends only on its path, so a later run
 * finds it again; an unsaved one is named by process id. Writing, reading and removing all reach
 * the sidecar through meta_path.
 */
#include "vantrel_ui/autosave/slots.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "vantrel_models/persist.hpp"

namespace vantrel_ui::autosave {

namespace fs = std::filesystem;

fs::path slot_path(const fs::path& folder, const std::optional<fs::path>& project_path) {
  if (!project_path) return folder / ("unsaved-" + std::to_string(::getpid()) + ".vantrel");
  // 64-bit FNV-1a over the path exactly as spelled, so two spellings of one file get two slots.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char ch : project_path->native()) {
    hash ^= ch;
    hash *= 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return folder / (std::string(hex) + ".vantrel");
}

fs::path meta_path(const fs::path& slot) {
  fs::path meta = slot;
  // Appends without a separator: unsaved-4321.vantrel becomes unsaved-4321.vantrel.meta.json.
  meta += ".meta.json";
  return meta;
}

vantrel_common::Result<void, std::string> write_slot_meta(const fs::path& slot, const std::optional<fs::path>& source) {
  using vantrel_common::Err;
  std::string text;
  try {
    nlohmann::json doc = nlohmann::json::object();
    doc["source"] = source ? nlohmann::json(source->string()) : nlohmann::json(nullptr);
    // The strict handler throws on invalid UTF-8, which becomes the error below before anything is
    // written.
    text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return Err(std::string("path contains invalid UTF-8 characters"));
  }
  auto written = vantrel_models::persist::write_file_atomically(meta_path(slot), text);
  if (!written) return Err(written.error().message);
  return {};
}

// An empty outer optional means no usable sidecar; an empty inner one means a valid sidecar whose
// source is null.
std::optional<std::optional<fs::path>> read_slot_meta(const fs::path& slot) {
  std::ifstream in(meta_path(slot), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (!doc.is_object() || !doc.contains("source")) return std::nullopt;
  const auto& source = doc["source"];
  if (source.is_null()) return std::optional<fs::path>{};
  if (source.is_string()) return std::optional<fs::path>{fs::path(source.get<std::string>())};
  return std::nullopt;
}

void remove_slot(const fs::path& slot) {
  std::error_code ec;
  // A missing file is no error here, and a failure does not stop the sidecar's removal.
  fs::remove(slot, ec);
  fs::remove(meta_path(slot), ec);
}

}  // namespace vantrel_ui::autosave
