/*
 * Converts a project and its metadata to and from JSON. Writing streams the fields in a fixed
 * order with media sorted by id, and hands nested values to their own write_json overloads.
 * Reading goes through a record description whose key positions select the field to fill, building
 * a local value that replaces the output only at the end.
 */
#include "vantrel_models/project_json.hpp"

#include <algorithm>

#include "vantrel_models/schema_json.hpp"
#include "vantrel_models/time_json.hpp"
#include "vantrel_models/timeline_json.hpp"

namespace vantrel_models {

using persist::ReadError;
using persist::RecordDesc;
using persist::Value;
using persist::Writer;

namespace {
constexpr std::string_view kMetadataKeys[] = {"description", "author"};
const RecordDesc kMetadata{"ProjectMetadata", kMetadataKeys, 0};
// A key's position is the index the read callback switches on, so reordering this list means
// renumbering the cases in read_json.
constexpr std::string_view kProjectKeys[] = {"schema", "id", "name", "metadata", "media", "timeline"};
const RecordDesc kProject{"Project", kProjectKeys, 0b111111, "schema_version", 0};
}  // namespace

void write_json(Writer& w, const ProjectMetadata& m) {
  w.begin_object();
  // An empty description is left out; reading then keeps the default one.
  if (!m.description.empty()) {
    w.key("description");
    w.string(m.description);
  }
  if (m.author) {
    w.key("author");
    w.string(*m.author);
  }
  w.end_object();
}

void read_json(const Value& v, ProjectMetadata& out) {
  ProjectMetadata m;
  persist::read_record(v, kMetadata, [&](int i, const Value& f) {
    if (i == 0) {
      // An explicit null author reads the same as an absent one.
      m.description = persist::read_string(f);
    } else if (f.is_null()) {
      m.author.reset();
    } else {
      m.author = persist::read_string(f);
    }
  });
  out = std::move(m);
}

void write_json(Writer& w, const Project& p) {
  // The schema written is the current one, not the one the project was loaded with; only its
  // extensions are carried over.
  ProjectSchema schema = ProjectSchema::current();
  schema.extensions = p.schema.extensions;
  w.begin_object();
  w.key("schema");
  write_json(w, schema);
  w.key("id");
  w.uint(p.id);
  w.key("name");
  w.string(p.name);
  w.key("metadata");
  write_json(w, p.metadata);
  w.key("media");
  std::vector<std::pair<MediaId, const MediaSource*>> entries;
  entries.reserve(p.media.size());
  for (const auto& [id, m] : p.media) entries.emplace_back(id, &m);
  // Sorting makes the output independent of the media map's iteration order; the entries hold
  // pointers, so no source is copied.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  w.begin_array();
  for (const auto& [id, m] : entries) {
    w.begin_array();
    write_json(w, id);
    write_json(w, *m);
    w.end_array();
  }
  w.end_array();
  w.key("timeline");
  write_json(w, p.timeline);
  w.end_object();
}

void read_json(const Value& v, Project& out) {
  Project p;
  persist::read_record(v, kProject, [&](int i, const Value& f) {
    switch (i) {
      case 0: read_json(f, p.schema); break;
      case 1: p.id = persist::read_u64(f); break;
      case 2: p.name = persist::read_string(f); break;
      case 3: read_json(f, p.metadata); break;
      case 4:
        p.media.clear();
        // The map key comes from each source's own id.
        persist::read_keyed_records<MediaId, MediaSource>(
            f, "media", "media source", [](const Value& j, auto& out) { read_json(j, out); },
            [&](MediaSource m) { p.media.insert_or_assign(m.id, std::move(m)); });
        break;
      default: read_json(f, p.timeline); break;
    }
  });
  out = std::move(p);
}

}  // namespace vantrel_models
