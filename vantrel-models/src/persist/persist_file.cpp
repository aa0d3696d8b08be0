// Project file text on disk: reading with a size limit, atomic replacement on
// save, and the schema steps that run before the project record is read.

#include <cerrno>
#include <cstring>

#include "vantrel_models/persist.hpp"
#include "vantrel_models/persist_read.hpp"
#include "vantrel_models/schema_json.hpp"

#include <vantrel_common/files.hpp>
#include <vantrel_common/temp_file.hpp>

namespace vantrel_models::persist {

namespace temp_file = vantrel_common::temp_file;

namespace {

vantrel_common::Err<ProjectError> invalid_file(std::string message) {
  return vantrel_common::Err<ProjectError>{ProjectError::InvalidProjectFile{std::move(message)}};
}

IoError os_error(int err) {
  std::error_code code(err, std::generic_category());
  return IoError{code, code.message() + " (os error " + std::to_string(err) + ")"};
}

// A save writes its text and a line feed; a file another program wrote may
// lack the line feed: either way the same text hashes the same.
std::uint64_t text_hash(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return fnv1a64(text);
}

// Where a file is, however its path was written: links followed, absolute.
std::filesystem::path located(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path target = temp_file::resolve_links(path, ec);
  const std::filesystem::path absolute = std::filesystem::absolute(target, ec);
  return (ec ? target : absolute).lexically_normal();
}

class SaveCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "vantrel-project-save"; }
  std::string message(int) const override { return "changed on disk since it was read"; }
};

}  // namespace

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

FileStamp stamp_of(const std::filesystem::path& path, std::uint64_t hash) { return FileStamp{located(path), hash}; }

const std::error_category& save_category() {
  static const SaveCategory category;
  return category;
}

std::error_code changed_on_disk_error() { return std::error_code(1, save_category()); }

std::optional<FileStamp> stamp_file(const std::filesystem::path& path) {
  FileStamp stamp;
  if (!read_project_text(path, &stamp)) return std::nullopt;
  return stamp;
}

bool changed_on_disk(const FileStamp& stamp) {
  std::error_code ec;
  // Gone, the file holds nothing a save could lose.
  if (!vantrel_common::files::status(stamp.path, ec) && ec == std::errc::no_such_file_or_directory) return false;
  FileStamp now;
  if (!read_project_text(stamp.path, &now)) return true;
  return now.hash != stamp.hash;
}

vantrel_common::Result<void, IoError> write_file_atomically(const std::filesystem::path& path,
                                                            std::string_view text, temp_file::Writer writer,
                                                            ReplaceGuard* guard, SaveTarget whose) {
  using vantrel_common::Err;
  namespace files = vantrel_common::files;
  const bool own = whose == SaveTarget::OwnFile;
  // A user's link stays a link: the file it names is replaced, beside itself.
  // At one of the program's own names the name itself is replaced.
  std::error_code ec;
  const std::filesystem::path target = own ? path : temp_file::resolve_links(path, ec);
  if (ec) return Err{os_error(ec.value())};
  // A file that exists keeps its permissions; a new one gets the usual ones.
  mode_t mode = 0;
  auto info = own ? files::link_status(target, ec) : files::status(target, ec);
  // What stands at one of the program's own names and is no file of its own
  // is not kept: the new file takes its place.
  if (own && info && info->kind != files::Kind::Directory && (info->kind != files::Kind::Regular || !info->own)) {
    info.reset();
  }
  if (info) {
    if (info->kind == vantrel_common::files::Kind::Directory) return Err{os_error(EISDIR)};
    if (info->kind != vantrel_common::files::Kind::Regular) {
      return Err{IoError{std::make_error_code(std::errc::invalid_argument), "not a regular file: " + target.string()}};
    }
    // Renaming over it needs only the folder's permission: a project file
    // its user made read-only (or may not write) is not replaced.
    if (const std::error_code denied = vantrel_common::files::writable(target)) return Err{os_error(denied.value())};
    mode = static_cast<mode_t>(info->permissions);
  } else {
    mode = temp_file::new_file_mode();
  }
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  // Temporary files of earlier saves whose writer died are ours to clear.
  temp_file::remove_stale(dir, target.filename().string());

  temp_file::TempFile tmp = temp_file::TempFile::create_beside(target, ec);
  if (ec) return Err{os_error(ec.value())};
  if ((ec = temp_file::write_all(tmp.fd(), text, writer)) || (ec = temp_file::write_all(tmp.fd(), "\n", writer))) {
    return Err{os_error(ec.value())};
  }
  if ((ec = tmp.sync(mode))) return Err{os_error(ec.value())};
  // Checked as late as can be: what another program wrote there meanwhile is
  // not replaced unasked.
  const std::filesystem::path where = guard ? located(target) : std::filesystem::path{};
  if (guard && guard->expected && (guard->same_path || guard->expected->path == where) &&
      changed_on_disk(FileStamp{where, guard->expected->hash})) {
    return Err{IoError{changed_on_disk_error(), target.string() + " " + changed_on_disk_error().message()}};
  }
  if ((ec = tmp.rename_to(target))) return Err{os_error(ec.value())};
  if (guard) guard->written = FileStamp{where, text_hash(text)};
  return {};
}

ProjectResult<std::string> read_project_text(const std::filesystem::path& path, FileStamp* stamp) {
  namespace files = vantrel_common::files;
  // A device or a pipe is no project file, and reading one may never end.
  std::error_code ec;
  files::File file = files::File::open_regular(path, ec);
  if (files::is_not_regular(ec)) return invalid_file("not a regular file");
  if (ec) return invalid_file(os_error(ec.value()).message);
  const auto info = file.info(ec);
  if (!info) return invalid_file(os_error(ec.value()).message);
  auto too_large = [] {
    return invalid_file("file is larger than " + std::to_string(kMaxProjectFileBytes >> 20) + " MiB");
  };
  if (info->size > kMaxProjectFileBytes) return too_large();

  std::string text;
  text.reserve(static_cast<size_t>(info->size));
  // The file may grow while it is read: the limit holds for what is read.
  ec = file.read_to_end(text, kMaxProjectFileBytes);
  if (text.size() > kMaxProjectFileBytes) return too_large();
  if (ec) return invalid_file(os_error(ec.value()).message);
  if (stamp) *stamp = FileStamp{located(path), text_hash(text)};
  return text;
}

ProjectResult<Document> parse_project_text(std::string text) {
  Document doc;
  ParseResult r = parse(std::move(text), doc);
  if (!r.ok) return invalid_file(std::move(r.error));
  return doc;
}

namespace {

// A copy of an object's entries with `key` set to `value`, kept in key order.
Value with_member(Document& doc, const Value& obj, std::string_view key, Value value) {
  size_t n = obj.size();
  bool exists = obj.find(key) != nullptr;
  size_t out_n = exists ? n : n + 1;
  Member* out = doc.alloc_members(out_n);
  size_t j = 0;
  bool placed = false;
  for (const Member* m = obj.members_begin(); m != obj.members_end(); ++m) {
    if (!placed && m->key >= key) {
      out[j++] = Member{key, value};
      placed = true;
      if (m->key == key) continue;
    }
    out[j++] = *m;
  }
  if (!placed) out[j++] = Member{key, value};
  return Value::object(out, static_cast<uint32_t>(out_n));
}

}  // namespace

void normalize_legacy_layout(Document& doc) {
  const Value& root = doc.root;
  if (!root.is_object()) return;
  const Value* project = root.find("project");
  const Value* version = root.find("version");
  if (!project || !version || root.find("schema") || root.find("schema_version")) return;
  Value member = *project;
  if (member.is_object() && version->kind() == Value::Kind::UInt) {
    const Value* schema = member.find("schema");
    bool unversioned = !schema && !member.find("schema_version");
    bool zero_schema = false;
    if (schema && schema->is_object()) {
      const Value* sv = schema->find("version");
      zero_schema = sv && sv->kind() == Value::Kind::UInt && sv->as_uint() == 0;
    }
    if (unversioned || zero_schema) member = with_member(doc, member, "schema", *version);
  }
  doc.root = member;
}

ProjectResult<ProjectSchema> read_schema(const Document& doc) {
  const Value* schema = doc.root.find("schema");
  if (!schema) schema = doc.root.find("schema_version");
  if (!schema) return invalid_file("missing schema");
  ProjectSchema s;
  try {
    read_json(*schema, s);
  } catch (const ReadError& e) {
    return invalid_file(std::string("invalid schema: ") + e.what());
  }
  return s;
}

ProjectResult<bool> check_schema(const ProjectSchema& schema) {
  if (schema.kind == "vantrel.project" && (schema.version == 1 || schema.version == 2)) return true;
  return vantrel_common::Err<ProjectError>{ProjectError::UnsupportedSchema{schema, ProjectSchema::current()}};
}

}  // namespace vantrel_models::persist
