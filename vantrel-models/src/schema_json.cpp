/*
 * Writes and reads the project schema and track kinds as JSON. A schema is written as a record but
 * read either as one or as a bare version number, while a kind travels as its name.
 */
#include "vantrel_models/schema_json.hpp"

namespace vantrel_models {

using persist::ReadError;
using persist::RecordDesc;
using persist::Value;
using persist::Writer;

void write_json(Writer& w, const ProjectSchema& s) {
  w.begin_object();
  w.key("version");
  w.uint(s.version);
  w.key("kind");
  w.string(s.kind);
  if (!s.extensions.empty()) {
    w.key("extensions");
    w.begin_array();
    for (const auto& e : s.extensions) w.string(e);
    w.end_array();
  }
  w.end_object();
}

namespace {
constexpr std::string_view kSchemaKeys[] = {"version", "kind", "extensions"};
// Counted from the lowest bit, the mask covers version and kind; extensions, which the writer
// leaves out when empty, is clear.
const RecordDesc kSchema{"ProjectSchema", kSchemaKeys, 0b011};
}  // namespace

void read_json(const Value& v, ProjectSchema& out) {
  // The record form first, then the bare version; the reasons of the single
  // attempts are not reported.
  try {
    // Filled apart from out, so a record that fails halfway leaves nothing behind for the second
    // attempt.
    ProjectSchema s;
    persist::read_record(v, kSchema, [&](int i, const Value& f) {
      if (i == 0) {
        s.version = persist::read_u32(f);
      } else if (i == 1) {
        s.kind = persist::read_string(f);
      } else {
        for (const Value& e : persist::read_seq(f)) s.extensions.push_back(persist::read_string(e));
      }
    });
    out = std::move(s);
    return;
  } catch (const ReadError&) {
  }
  // A bare 2 becomes version 2 with no extensions; 4294967296 no longer fits 32 bits and goes on
  // to the failure below.
  if (v.kind() == Value::Kind::UInt && v.as_uint() <= UINT32_MAX) {
    out = ProjectSchema{static_cast<uint32_t>(v.as_uint()), "vantrel.project", {}};
    return;
  }
  persist::fail_untagged("Repr");
}

namespace {
// The position is the enumerator's value in both directions, so the order must follow TrackKind.
constexpr std::string_view kKindNames[] = {"Video", "Audio", "Text", "Sticker", "Effect", "Filter", "Adjustment"};
}  // namespace

void write_json(Writer& w, TrackKind k) { w.string(kKindNames[static_cast<size_t>(k)]); }

void read_json(const Value& v, TrackKind& out) {
  out = static_cast<TrackKind>(persist::read_unit_enum(v, kKindNames));
}

}  // namespace vantrel_models
