// The shared reading rules: scalar ranges, record forms, enumerations and keyed
// maps, with the messages a user sees when a project file does not fit.

#include <cfloat>
#include <cmath>
#include <limits>

#include "vantrel_models/persist_read.hpp"

namespace vantrel_models::persist {

// The found part comes from describe, which names the kind and shows scalar contents, so text
// where a byte is due reads: invalid type: string "x", expected u8. Like the other fail functions
// here it ends by throwing ReadError and does not return to the caller.
void fail_invalid_type(const Value& found, std::string_view expected) {
  std::string s = "invalid type: ";
  s += describe(found);
  s += ", expected ";
  s += expected;
  throw ReadError(std::move(s));
}

// Takes the words for the found part ready-made, for a caller that has no Value to describe.
void fail_invalid_type_text(std::string_view found, std::string_view expected) {
  std::string s = "invalid type: ";
  s += found;
  s += ", expected ";
  s += expected;
  throw ReadError(std::move(s));
}

void fail_invalid_value(const std::string& found, std::string_view expected) {
  std::string s = "invalid value: ";
  s += found;
  s += ", expected ";
  s += expected;
  throw ReadError(std::move(s));
}

void fail_invalid_length(size_t len, std::string_view expected) {
  std::string s = "invalid length ";
  s += std::to_string(len);
  s += ", expected ";
  s += expected;
  throw ReadError(std::move(s));
}

void fail_missing_field(std::string_view key) {
  std::string s = "missing field `";
  s += key;
  s += '`';
  throw ReadError(std::move(s));
}

void fail_duplicate_field(std::string_view key) {
  std::string s = "duplicate field `";
  s += key;
  s += '`';
  throw ReadError(std::move(s));
}

void fail_unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string s = "unknown variant `";
  s += name;
  s += "`, expected ";
  auto quoted = [&s](std::string_view name) {
    s += '`';
    s += name;
    s += '`';
  };
  // Two names are joined with "or", a single one stands alone, and longer sets become a
  // comma-separated list after "one of".
  if (names.size() == 2) {
    quoted(names[0]);
    s += " or ";
    quoted(names[1]);
  } else if (names.size() == 1) {
    quoted(names[0]);
  } else {
    s += "one of ";
    for (size_t i = 0; i < names.size(); ++i) {
      if (i) s += ", ";
      quoted(names[i]);
    }
  }
  throw ReadError(std::move(s));
}

void fail_untagged(std::string_view type_name) {
  throw ReadError("data did not match any variant of untagged enum " + std::string(type_name));
}

namespace {

[[noreturn]] void out_of_range(const Value& v, std::string_view expected) {
  fail_invalid_value(describe(v), expected);
}

// Unsigned fields: only integers, within [0, max].
uint64_t read_unsigned(const Value& v, uint64_t max, std::string_view name) {
  if (v.kind() == Value::Kind::UInt) {
    if (v.as_uint() > max) out_of_range(v, name);
    return v.as_uint();
  }
  // A negative integer is still an integer, so it is reported as a bad value; a float such as 1.0
  // falls through to the type error, even though it is a whole number.
  if (v.kind() == Value::Kind::NegInt) out_of_range(v, name);
  fail_invalid_type(v, name);
}

// max must not be negative, as it is cast to unsigned for the comparison. A NegInt can only break
// the lower bound, so only min is tested for it. The parser holds "-0" as a float, which therefore
// ends in the type error.
int64_t read_signed(const Value& v, int64_t min, int64_t max, std::string_view name) {
  if (v.kind() == Value::Kind::UInt) {
    if (v.as_uint() > static_cast<uint64_t>(max)) out_of_range(v, name);
    return static_cast<int64_t>(v.as_uint());
  }
  if (v.kind() == Value::Kind::NegInt) {
    if (v.as_negint() < min) out_of_range(v, name);
    return v.as_negint();
  }
  fail_invalid_type(v, name);
}

}  // namespace

// The bound passed in matches the target type, so the narrowing cast loses nothing: 255 passes,
// while 256 gives: invalid value: integer `256`, expected u8.
uint8_t read_u8(const Value& v) { return static_cast<uint8_t>(read_unsigned(v, 255, "u8")); }
uint32_t read_u32(const Value& v) { return static_cast<uint32_t>(read_unsigned(v, UINT32_MAX, "u32")); }
uint64_t read_u64(const Value& v) { return read_unsigned(v, UINT64_MAX, "u64"); }
int32_t read_i32(const Value& v) { return static_cast<int32_t>(read_signed(v, INT32_MIN, INT32_MAX, "i32")); }
int64_t read_i64(const Value& v) {
  return read_signed(v, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), "i64");
}

float read_f32(const Value& v) {
  if (!v.is_number()) fail_invalid_type(v, "f32");
  // Integers need no range check, since even the largest 64-bit value (about 1.8e19) is far below
  // the largest float. They may still be rounded.
  if (v.kind() == Value::Kind::UInt) return static_cast<float>(v.as_uint());
  if (v.kind() == Value::Kind::NegInt) return static_cast<float>(v.as_negint());
  double d = v.as_double();
  // Beyond the largest float by half a step or more rounds to infinity; the
  // conversion itself is only defined within the float range.
  constexpr double kLimit = 0x1.ffffffp127;
  if (std::fabs(d) >= kLimit) return d < 0 ? -INFINITY : INFINITY;
  // Between FLT_MAX and kLimit the nearest float is FLT_MAX itself, so it is returned directly
  // instead of through a cast that would be undefined there.
  if (std::fabs(d) > FLT_MAX) return d < 0 ? -FLT_MAX : FLT_MAX;
  return static_cast<float>(d);
}

bool read_bool(const Value& v) {
  if (!v.is_bool()) fail_invalid_type(v, "a boolean");
  return v.as_bool();
}

std::string read_string(const Value& v) {
  if (!v.is_string()) fail_invalid_type(v, "a string");
  return std::string(v.as_string());
}

// The span views the elements in place, so it must not outlive the Document whose arena holds
// them.
std::span<const Value> read_seq(const Value& v) {
  if (!v.is_array()) fail_invalid_type(v, "a sequence");
  return {v.begin(), v.size()};
}

// Too few and too many elements get different wording. With n = 4, three elements give "invalid
// length 3, expected an array of length 4", and five give "invalid length 5, expected fewer
// elements in array".
std::span<const Value> read_fixed(const Value& v, size_t n) {
  std::string expected = "an array of length " + std::to_string(n);
  if (!v.is_array()) fail_invalid_type(v, expected);
  if (v.size() < n) fail_invalid_length(v.size(), expected);
  if (v.size() > n) fail_invalid_length(v.size(), "fewer elements in array");
  return {v.begin(), v.size()};
}

std::array<uint8_t, 4> read_rgba(const Value& v) {
  auto a = read_fixed(v, 4);
  // Braced initialisers run left to right, so the first bad channel is the one reported.
  return {read_u8(a[0]), read_u8(a[1]), read_u8(a[2]), read_u8(a[3])};
}

std::array<uint8_t, 3> read_rgb(const Value& v) {
  auto a = read_fixed(v, 3);
  return {read_u8(a[0]), read_u8(a[1]), read_u8(a[2])};
}

// Main keys are tried before the alias, and an unknown key gives -1 for the caller to deal with. A
// key and its alias yield the same index, so both can reach one field even though the parser
// merges equal keys.
int record_key_index(const RecordDesc& d, std::string_view key) {
  for (size_t i = 0; i < d.keys.size(); ++i) {
    if (d.keys[i] == key) return static_cast<int>(i);
  }
  if (d.alias_of >= 0 && key == d.alias) return d.alias_of;
  return -1;
}

// Objects pass for every record, arrays only where the description allows the positional form. A
// non-empty kind_expected replaces the default "struct" wording.
void check_record_kind(const Value& v, const RecordDesc& d) {
  if (v.is_object() || (v.is_array() && d.array_form)) return;
  if (!d.kind_expected.empty()) fail_invalid_type(v, d.kind_expected);
  fail_invalid_type(v, "struct " + std::string(d.name));
}

void check_record_length(size_t len, const RecordDesc& d) {
  size_t n = d.array_keys();
  if (len > n) fail_invalid_length(len, "fewer elements in array");
  // Bit i of required marks position i as one that must be present; the shift binds tighter than
  // the mask. Absent optional positions are passed over, and the length reported is the index of
  // the first required one. With n = 4, len = 1 and only bits 0 and 2 set, the message says length
  // 2.
  for (size_t i = len; i < n; ++i) {
    if (d.required >> i & 1) {
      std::string e = "struct " + std::string(d.name) + " with " + std::to_string(n) +
                      (n == 1 ? " element" : " elements");
      fail_invalid_length(i, e);
    }
  }
}

// Only a lower bound is enforced here: an array longer than two elements passes.
void check_pair_length(const Value& pair) {
  if (!pair.is_array()) fail_invalid_type(pair, "a tuple of size 2");
  if (pair.size() < 2) fail_invalid_length(pair.size(), "a tuple of size 2");
}

// Accepts a bare name or an object with that name as its single key and null as its value, and
// returns the position in names, so the order of names must match what the caller does with the
// index.
size_t read_unit_enum(const Value& v, std::span<const std::string_view> names) {
  auto lookup = [&](std::string_view name) -> size_t {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    fail_unknown_variant(name, names);
  };
  if (v.is_string()) return lookup(v.as_string());
  if (v.is_object()) {
    if (v.size() != 1) fail_invalid_value("map", "map with a single key");
    const Member& m = *v.members_begin();
    // The name is looked up before the value is examined, so an unknown name is reported even when
    // the value is wrong too.
    size_t i = lookup(m.key);
    if (!m.value.is_null()) fail_invalid_type(m.value, "unit");
    return i;
  }
  fail_invalid_type(v, "string or map");
}

}  // namespace vantrel_models::persist
