#include "vantrel_ui/recent/recent.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "vantrel_models/persist.hpp"

namespace vantrel_ui::recent {

namespace fs = std::filesystem;

std::vector<fs::path> read_recent(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  std::vector<fs::path> out;
  if (!doc.is_array()) return out;
  for (const auto& item : doc) {
    if (item.is_string()) out.emplace_back(fs::path(item.get<std::string>()));
  }
  return out;
}

vantrel_common::Result<std::vector<fs::path>, std::string> push_recent(const fs::path& file, const fs::path& path) {
  using vantrel_common::Err;
  std::vector<fs::path> list = read_recent(file);
  std::erase(list, path);
  list.insert(list.begin(), path);
  if (list.size() > kMaxRecent) list.resize(kMaxRecent);

  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) return Err("recents update skipped: couldn't create dir: " + ec.message());

  std::string text;
  try {
    nlohmann::json doc = nlohmann::json::array();
    for (const auto& p : list) doc.push_back(p.string());
    text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return Err(std::string("recents update failed: path contains invalid UTF-8 characters"));
  }
  auto written = vantrel_models::persist::write_file_atomically(file, text);
  if (!written) return Err("recents update failed: " + written.error().message);
  return list;
}

}  // namespace vantrel_ui::recent
