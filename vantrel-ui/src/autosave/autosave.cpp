#include "vantrel_ui/autosave/autosave.hpp"

#include "vantrel_ui/platform/folders.hpp"

#include <vantrel_common/files.hpp>
#include <vantrel_common/log.hpp>
#include <vantrel_models/persist.hpp>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include <fcntl.h>

namespace vantrel_ui::autosave {

namespace {

constexpr std::string_view kTarget = "vantrel_ui::autosave";
constexpr std::string_view kMarkerWhat = "session marker";

std::optional<std::string> read_file(const fs::path& file) { return platform::read_own_file(file); }

// A slot is a regular file of its own: a link put at a slot's name (to a
// user's project, say) holds no run's work.
bool is_slot_file(const fs::directory_entry& entry, std::error_code& ec) {
  return entry.symlink_status(ec).type() == fs::file_type::regular;
}

}  // namespace

fs::path autosave_dir() { return platform::app_data_dir() / "autosave"; }

std::uint64_t fnv1a64(std::string_view bytes) { return vantrel_models::persist::fnv1a64(bytes); }

fs::path slot_path(const fs::path& folder, const std::optional<fs::path>& project) {
  if (!project) return folder / ("unsaved-" + platform::session_tag() + ".vantrel");
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.vantrel",
                static_cast<unsigned long long>(fnv1a64(platform::display_text(*project))));
  return folder / name;
}

fs::path own_slot_beside(const fs::path& slot) {
  return slot.parent_path() / (slot.stem().native() + "-" + platform::session_tag() + ".vantrel");
}

fs::path sidecar_path(const fs::path& slot) {
  fs::path p = slot;
  p += ".meta.json";
  return p;
}

std::string slot_meta_text(const std::optional<fs::path>& project, std::string_view session,
                           std::optional<std::uint64_t> base) {
  nlohmann::json doc = nlohmann::json::object();
  doc["session"] = std::string(session);
  if (base) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(*base));
    doc["base"] = hex;
  }
  if (project && platform::valid_utf8(project->native())) {
    doc["source"] = project->native();
  } else {
    doc["source"] = nullptr;
  }
  return doc.dump();  // nlohmann's object keeps its keys sorted
}

std::optional<SlotMeta> parse_slot_meta(std::string_view text) {
  int sources = 0;
  nlohmann::json::parser_callback_t count = [&](int depth, nlohmann::json::parse_event_t event,
                                                nlohmann::json& parsed) {
    if (event == nlohmann::json::parse_event_t::key && depth == 1 && parsed == "source") ++sources;
    return true;
  };
  nlohmann::json doc = nlohmann::json::parse(text, count, /*allow_exceptions=*/false);
  if (doc.is_discarded() || sources > 1) return std::nullopt;
  SlotMeta meta;
  const nlohmann::json* source = nullptr;
  if (doc.is_object()) {
    if (auto it = doc.find("source"); it != doc.end()) source = &*it;
    if (auto it = doc.find("session"); it != doc.end() && it->is_string()) meta.session = it->get<std::string>();
  } else if (doc.is_array()) {
    if (doc.size() != 1) return std::nullopt;
    source = &doc[0];
  } else {
    return std::nullopt;
  }
  if (source && source->is_string()) {
    meta.source = source->get<std::string>();
  } else if (source && !source->is_null()) {
    return std::nullopt;
  }
  return meta;
}

vantrel_common::Result<void, std::string> write_slot_meta(const fs::path& slot,
                                                          const std::optional<fs::path>& project,
                                                          std::optional<std::uint64_t> base) {
  const fs::path sidecar = sidecar_path(slot);
  if (auto err = platform::atomic_write(sidecar, slot_meta_text(project, platform::session_tag(), base))) {
    namespace files = vantrel_common::files;
    return vantrel_common::Err{files::in_the_way(sidecar, files::Wanted::File).value_or(std::move(*err))};
  }
  return {};
}

std::optional<std::uint64_t> read_slot_base(const fs::path& slot) {
  const auto text = read_file(sidecar_path(slot));
  if (!text) return std::nullopt;
  const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return std::nullopt;
  const auto it = doc.find("base");
  if (it == doc.end() || !it->is_string()) return std::nullopt;
  const std::string hex = it->get<std::string>();
  if (hex.size() != 16 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
  return std::stoull(hex, nullptr, 16);
}

std::optional<std::optional<fs::path>> read_slot_meta(const fs::path& slot) {
  const auto text = read_file(sidecar_path(slot));
  if (!text) return std::nullopt;
  const auto meta = parse_slot_meta(*text);
  if (!meta) return std::nullopt;
  if (!meta->source) return std::optional<fs::path>();
  return std::optional<fs::path>(fs::path(*meta->source));
}

vantrel_common::Result<void, std::string> write_slot(const vantrel_models::Project& project, const fs::path& slot,
                                                     const std::optional<fs::path>& project_path,
                                                     std::optional<std::uint64_t> base) {
  namespace files = vantrel_common::files;
  std::error_code ec;
  const fs::path folder = slot.parent_path();
  fs::create_directories(folder, ec);
  if (ec) return vantrel_common::Err{files::in_the_way(folder, files::Wanted::Folder).value_or(ec.message())};
  // The slot is the program's own file: whatever was put at its name (a link
  // to a user's project or to nothing, a pipe, a device) is replaced, never
  // written through. The project goes to a temporary file that is synced and
  // renamed over the slot, so a crash mid-write never leaves a torn slot.
  if (const auto found = files::link_status(slot, ec);
      found && found->kind != files::Kind::Directory && (found->kind != files::Kind::Regular || !found->own)) {
    VLOG_WARN(kTarget, "autosave slot was no file of the program's own; a new one takes its name",
              {"slot", slot.string()}, {"found", found->kind == files::Kind::Link ? "a link" : "no regular file"});
  }
  if (auto saved = vantrel_models::persist::save_project(project, slot, nullptr,
                                                         vantrel_models::persist::SaveTarget::OwnFile);
      !saved) {
    // The system's words for a failed write ("No space left on device"),
    // else the writer's own, unless what stands at the name says more.
    const auto& e = saved.error();
    return vantrel_common::Err{
        files::in_the_way(slot, files::Wanted::File).value_or(e.code ? e.code.message() : e.message)};
  }
  return write_slot_meta(slot, project_path, base);
}

namespace {

std::optional<vantrel_common::files::Info> regular_file_at(const fs::path& path) {
  namespace files = vantrel_common::files;
  std::error_code ec;
  auto found = files::link_status(path, ec);
  if (!found || found->kind != files::Kind::Regular) return std::nullopt;
  return found;
}

bool unchanged(const vantrel_common::files::Info& now, const vantrel_common::files::Info& then) {
  return now.same_file(then) && now.size == then.size && now.mtime_sec == then.mtime_sec &&
         now.mtime_nsec == then.mtime_nsec;
}

}  // namespace

std::optional<SlotStamp> slot_stamp(const fs::path& slot) {
  auto file = regular_file_at(slot);
  auto sidecar = file ? regular_file_at(sidecar_path(slot)) : std::nullopt;
  if (!sidecar) return std::nullopt;
  return SlotStamp{*file, *sidecar};
}

bool still_as_stamped(const fs::path& slot, const SlotStamp& stamp) {
  const auto now = slot_stamp(slot);
  return now && unchanged(now->slot, stamp.slot) && unchanged(now->sidecar, stamp.sidecar);
}

void remove_slot(const fs::path& slot) {
  // Only the names go (a link, never what it leads to), and never a folder
  // someone put at one of them.
  (void)vantrel_common::files::remove_file(slot);
  (void)vantrel_common::files::remove_file(sidecar_path(slot));
}

vantrel_common::Result<fs::path, std::string> set_aside_slot(const fs::path& slot) {
  for (int n = 1; n <= 999; ++n) {
    const fs::path aside = slot.parent_path() / (slot.stem().native() + "-left" + std::to_string(n) + ".vantrel");
    std::error_code ec;
    if (fs::symlink_status(aside, ec).type() != fs::file_type::not_found) continue;
    if (fs::symlink_status(sidecar_path(aside), ec).type() != fs::file_type::not_found) continue;
    // The name is taken only if nothing is there (another run may set a
    // slot aside beside this one at the same moment).
    if (::renameat2(AT_FDCWD, slot.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0) {
      const int err = errno;
      if (err == EEXIST) continue;
      return vantrel_common::Err{std::generic_category().message(err)};
    }
    // Without its sidecar the slot is still offered, as one of an unknown run.
    if (::renameat2(AT_FDCWD, sidecar_path(slot).c_str(), AT_FDCWD, sidecar_path(aside).c_str(), RENAME_NOREPLACE) !=
            0 &&
        errno != ENOENT) {
      VLOG_WARN(kTarget, "autosave meta not moved with its slot: " + std::generic_category().message(errno),
                {"slot", aside.string()});
    }
    return aside;
  }
  return vantrel_common::Err{std::string("no free name beside it")};
}

fs::path session_marker(const fs::path& folder, std::string_view session) {
  return folder / ("session-" + std::string(session) + ".running");
}

void mark_session_running(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path marker = session_marker(folder, platform::session_tag());
  if (auto e = platform::atomic_write(marker, "")) platform::own_file_not_written(kMarkerWhat, marker, *e);
}

void mark_session_ended(const fs::path& folder) {
  platform::remove_own_file(kMarkerWhat, session_marker(folder, platform::session_tag()));
}

namespace {

constexpr std::string_view kMarkerPrefix = "session-";
constexpr std::string_view kMarkerSuffix = ".running";

// The writers named by the sidecars of the folder's slots, `skip` left out.
std::set<std::string> sessions_with_slots(const fs::path& folder, const fs::path& skip) {
  std::set<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path slot = it->path();
    if (slot.extension() != ".vantrel" || slot == skip) continue;
    std::error_code e2;
    if (!is_slot_file(*it, e2)) continue;
    const auto text = read_file(sidecar_path(slot));
    if (!text) continue;
    const auto meta = parse_slot_meta(*text);
    if (meta && meta->session) out.insert(*meta->session);
  }
  return out;
}

bool session_gone(std::string_view session) {
  return session != platform::session_tag() && !platform::session_alive(session);
}

}  // namespace

void release_session_marker(const fs::path& folder, std::string_view session, const fs::path& answered) {
  if (!session_gone(session) || sessions_with_slots(folder, answered).contains(std::string(session))) return;
  platform::remove_own_file(kMarkerWhat, session_marker(folder, session));
}

void remove_stale_session_markers(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<std::pair<fs::path, std::string>> markers;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.size() <= kMarkerPrefix.size() + kMarkerSuffix.size() || !name.starts_with(kMarkerPrefix) ||
        !name.ends_with(kMarkerSuffix)) {
      continue;
    }
    // A marker is a file of the program's own; a folder of that name is not.
    std::error_code e1;
    if (it->symlink_status(e1).type() == fs::file_type::directory) continue;
    markers.emplace_back(it->path(), name.substr(kMarkerPrefix.size(),
                                                 name.size() - kMarkerPrefix.size() - kMarkerSuffix.size()));
  }
  if (markers.empty()) return;
  const std::set<std::string> kept = sessions_with_slots(folder, {});
  for (const auto& [marker, session] : markers) {
    if (!session_gone(session) || kept.contains(session)) continue;
    platform::remove_own_file(kMarkerWhat, marker);
  }
}

bool held_by_another_run(const fs::path& slot) {
  std::error_code ec;
  // A link put at the slot's name holds no run's work, whatever it leads to.
  if (fs::symlink_status(slot, ec).type() != fs::file_type::regular) return false;
  const auto text = read_file(sidecar_path(slot));
  const auto meta = text ? parse_slot_meta(*text) : std::nullopt;
  return !meta || meta->session != platform::session_tag();
}

namespace {

// Whether the project file `saved` is at least as new as the slot written at
// `written` and holds the very project the slot holds: the slot has nothing
// the file lacks. A file or slot that cannot be read holds nothing for sure.
bool saved_file_holds(const fs::path& slot, fs::file_time_type written, const fs::path& saved) {
  std::error_code ec;
  const auto saved_at = fs::last_write_time(saved, ec);
  if (ec || saved_at < written) return false;
  auto from_slot = vantrel_models::persist::load_project(slot);
  auto from_file = vantrel_models::persist::load_project(saved);
  return from_slot && from_file && *from_slot == *from_file;
}

}  // namespace

std::size_t remove_superseded_slots(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;
  std::vector<fs::path> superseded;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path slot = it->path();
    std::error_code e2;
    if (slot.extension() != ".vantrel" || !is_slot_file(*it, e2)) continue;
    const fs::file_time_type written = it->last_write_time(e2);
    if (e2) continue;
    const auto text = read_file(sidecar_path(slot));
    const auto meta = text ? parse_slot_meta(*text) : std::nullopt;
    if (!meta || !meta->session || !meta->source || !session_gone(*meta->session)) continue;
    if (saved_file_holds(slot, written, fs::path(*meta->source))) superseded.push_back(slot);
  }
  for (const fs::path& slot : superseded) remove_slot(slot);
  return superseded.size();
}

namespace {

std::optional<Candidate> find_candidate(const fs::path& folder, const std::optional<fs::path>& project) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;
  std::optional<Candidate> best;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    const fs::path slot = entry.path();
    if (slot.extension() != ".vantrel") continue;
    std::error_code e2;
    if (!is_slot_file(entry, e2)) continue;
    const fs::file_time_type modified = entry.last_write_time(e2);
    if (e2) continue;

    Candidate c{slot, std::nullopt, modified, Leftover::Unknown, std::nullopt};
    if (const auto text = read_file(sidecar_path(slot))) {
      const auto meta = parse_slot_meta(*text);
      if (!meta) continue;  // a sidecar that is not ours: leave the slot alone
      c.source = meta->source;
      c.session = meta->session;
      if (meta->session) {
        // Live work of a running instance (or of this run) is not leftover.
        if (*meta->session == platform::session_tag() || platform::session_alive(*meta->session)) continue;
        c.why = fs::exists(session_marker(folder, *meta->session), e2) ? Leftover::Crash : Leftover::UnsavedAtQuit;
      }
    }
    if (project && (!c.source || fs::path(*c.source) != *project)) continue;
    // A newer file says nothing of the slot's work: a save after the offer
    // was left unanswered, or by another copy of the program, does not hold
    // it. Only a file that holds the very project the slot does makes it moot.
    if (c.source && saved_file_holds(slot, modified, fs::path(*c.source))) continue;
    if (!best || c.modified > best->modified) best = std::move(c);
  }
  return best;
}

}  // namespace

std::optional<Candidate> find_recovery_candidate(const fs::path& folder) { return find_candidate(folder, {}); }

std::optional<Candidate> find_recovery_candidate(const fs::path& folder, const fs::path& project) {
  return find_candidate(folder, project);
}

std::optional<std::string> slot_load_error(const fs::path& slot) {
  auto loaded = vantrel_models::persist::load_project(slot);
  if (!loaded) return loaded.error().to_string();
  return std::nullopt;
}

std::string display_name(const std::optional<std::string>& source) {
  if (!source) return "an unsaved project";
  const fs::path p(*source);
  if (!p.has_filename()) return "an unsaved project";
  return platform::lossy_utf8(p.stem().native());
}

}  // namespace vantrel_ui::autosave
