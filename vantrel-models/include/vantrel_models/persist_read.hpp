#pragma once
// Fitting parsed JSON values onto model values: the shared rules for scalars,
// records (object and array form), enumerations, fixed-length arrays and keyed
// maps, with the failure messages a user sees inside "invalid project file: ...".
//
// The readers throw ReadError; the project loader catches it at its boundary and
// turns it into a ProjectError, so no reader below it has to thread results
// through every field.

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vantrel_models/persist_json.hpp"

namespace vantrel_models::persist {

class ReadError : public std::runtime_error {
 public:
  explicit ReadError(std::string msg) : std::runtime_error(std::move(msg)) {}
};

// A value that cannot be written (a path that is not UTF-8); ends the save
// before any file is touched.
class WriteError : public std::runtime_error {
 public:
  explicit WriteError(std::string msg) : std::runtime_error(std::move(msg)) {}
};

[[noreturn]] void fail_invalid_type(const Value& found, std::string_view expected);
// The same with the found kind given as text ("unit variant").
[[noreturn]] void fail_invalid_type_text(std::string_view found, std::string_view expected);
[[noreturn]] void fail_invalid_value(const std::string& found, std::string_view expected);
[[noreturn]] void fail_invalid_length(size_t len, std::string_view expected);
[[noreturn]] void fail_missing_field(std::string_view key);
[[noreturn]] void fail_duplicate_field(std::string_view key);
[[noreturn]] void fail_unknown_variant(std::string_view name, std::span<const std::string_view> names);
[[noreturn]] void fail_untagged(std::string_view type_name);

uint8_t read_u8(const Value& v);
uint32_t read_u32(const Value& v);
uint64_t read_u64(const Value& v);
int32_t read_i32(const Value& v);
int64_t read_i64(const Value& v);
float read_f32(const Value& v);
bool read_bool(const Value& v);
std::string read_string(const Value& v);
// The elements of a list; anything but an array fails expecting "a sequence".
std::span<const Value> read_seq(const Value& v);
// An array of exactly n elements ("an array of length n").
std::span<const Value> read_fixed(const Value& v, size_t n);
std::array<uint8_t, 4> read_rgba(const Value& v);
std::array<uint8_t, 3> read_rgb(const Value& v);

// A record's keys in declaration order and what reading it needs to know.
struct RecordDesc {
  std::string_view name;                   // "Clip": messages say "struct Clip"
  std::span<const std::string_view> keys;  // declaration order
  uint32_t required;                       // bit i: key i has no default
  // A second name accepted for one key (e.g. "schema_version" for "schema").
  std::string_view alias = {};
  int alias_of = -1;
  // Whether the array form is accepted.
  bool array_form = true;
  // What "struct X" is replaced by in the wrong-kind message, when not empty.
  std::string_view kind_expected = {};
  // How many of the keys the array form holds (the first ones), 0 for all:
  // a key added later is read from the keyed form only, so the array form
  // keeps the length older files and readers have.
  size_t array_length = 0;
  size_t array_keys() const { return array_length == 0 ? keys.size() : std::min(array_length, keys.size()); }
};

// Goes through the fields present in v (object in ascending key order, or array
// in position order) and calls field(i, value) for each. Checks kinds, lengths,
// duplicates and missing required fields with the shared messages. Returns the
// bit set of the fields present.
template <class F>
uint32_t read_record(const Value& v, const RecordDesc& d, F&& field);

// The index of a variant without data, from a string or a one-key object whose
// value is null.
size_t read_unit_enum(const Value& v, std::span<const std::string_view> names);

// Keyed maps: an array of [key, value] pairs. Calls pair(key_value, value).
template <class F>
void read_pairs(const Value& v, F&& pair);

// ------------------------------------------------------------------ templates

// The field index of an object key, or -1 when the record does not define it.
int record_key_index(const RecordDesc& d, std::string_view key);
// Fails unless v is an object, or an array when the record accepts that form.
void check_record_kind(const Value& v, const RecordDesc& d);
// After the array elements ran out at position len: the first remaining field
// without a default fails; too many elements fail.
void check_record_length(size_t len, const RecordDesc& d);
void check_pair_length(const Value& pair);

template <class F>
uint32_t read_record(const Value& v, const RecordDesc& d, F&& field) {
  check_record_kind(v, d);
  uint32_t present = 0;
  if (v.is_object()) {
    for (const Member* m = v.members_begin(); m != v.members_end(); ++m) {
      int i = record_key_index(d, m->key);
      if (i < 0) continue;
      if (present >> i & 1) fail_duplicate_field(d.keys[static_cast<size_t>(i)]);
      present |= 1u << i;
      field(i, m->value);
    }
    for (size_t i = 0; i < d.keys.size(); ++i) {
      if ((d.required >> i & 1) && !(present >> i & 1)) fail_missing_field(d.keys[i]);
    }
    return present;
  }
  size_t n = std::min(v.size(), d.array_keys());
  for (size_t i = 0; i < n; ++i) {
    present |= 1u << i;
    field(static_cast<int>(i), v[i]);
  }
  check_record_length(v.size(), d);
  return present;
}

template <class F>
void read_pairs(const Value& v, F&& pair) {
  if (!v.is_array()) fail_invalid_type(v, "a sequence");
  for (const Value& p : v) {
    check_pair_length(p);
    pair(p[0], p[1]);
    if (p.size() > 2) fail_invalid_length(p.size(), "fewer elements in array");
  }
}

// A map written as [id, record] pairs. The model keys each map by the record's
// own id, so a pair whose key names another record cannot be held as written.
// `read` reads a key or a record (the JSON forms' read_json); `store` keeps it.
template <class Id, class Record, class Read, class Store>
void read_keyed_records(const Value& v, const char* map_name, const char* record_name, Read&& read, Store&& store) {
  read_pairs(v, [&](const Value& key, const Value& value) {
    Id id;
    read(key, id);
    Record record;
    read(value, record);
    if (record.id != id) {
      throw ReadError(std::string(map_name) + " map key " + std::to_string(id.value) + " does not match the " +
                      record_name + "'s id " + std::to_string(record.id.value));
    }
    store(std::move(record));
  });
}

}  // namespace vantrel_models::persist
