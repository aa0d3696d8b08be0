#pragma once
// The readers behind the argument records. They build on the project file's
// reading rules (same messages) and throw its ReadError; the public entry points
// catch it and hand the message back as a result.

#include "vantrel_ai/wire.hpp"
#include "vantrel_models/persist_read.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel_ai::wire::detail {

namespace persist = vantrel_models::persist;

// Runs a throwing reader and turns its failure into a result.
template <class F>
auto catching(F&& read) -> ReadResult<decltype(read())> {
  try {
    return read();
  } catch (const persist::ReadError& e) {
    return vantrel_common::Err{ReadError{e.what()}};
  }
}

double read_f64(const JsonValue& v);

// An array of exactly N elements read by `element`: the elements present are
// read first (the first bad one fails), then the length is judged: too few fail
// with "an array of length N", too many with `too_long`.
template <class T, std::size_t N, class F>
std::array<T, N> read_exact(const JsonValue& v, F&& element, std::string_view too_long) {
  const std::string expected = "an array of length " + std::to_string(N);
  if (!v.is_array()) persist::fail_invalid_type(v, expected);
  std::array<T, N> out{};
  const std::size_t present = v.size() < N ? v.size() : N;
  for (std::size_t i = 0; i < present; ++i) out[i] = element(v[i]);
  if (v.size() < N) persist::fail_invalid_length(v.size(), expected);
  if (v.size() > N) persist::fail_invalid_length(v.size(), too_long);
  return out;
}

// Throwing readers of the enumerations and the generator.
template <class E>
E read_enum(const JsonValue& v);
WireShape read_shape(const JsonValue& v);
WireGenerator read_generator(const JsonValue& v);

// ------------------------------------------------------------ field values

inline void read_into(std::uint64_t& out, const JsonValue& v) { out = persist::read_u64(v); }
inline void read_into(std::uint32_t& out, const JsonValue& v) { out = persist::read_u32(v); }
inline void read_into(double& out, const JsonValue& v) { out = read_f64(v); }
inline void read_into(bool& out, const JsonValue& v) { out = persist::read_bool(v); }
inline void read_into(std::string& out, const JsonValue& v) { out = persist::read_string(v); }

inline void read_into(std::vector<std::uint64_t>& out, const JsonValue& v) {
  auto items = persist::read_seq(v);
  out.clear();
  out.reserve(items.size());
  for (const JsonValue& item : items) out.push_back(persist::read_u64(item));
}

inline void read_into(std::array<std::uint8_t, 3>& out, const JsonValue& v) {
  out = read_exact<std::uint8_t, 3>(v, persist::read_u8, "fewer elements in array");
}

inline void read_into(std::array<double, 2>& out, const JsonValue& v) {
  out = read_exact<double, 2>(v, read_f64, "fewer elements in array");
}

inline void read_into(WireGenerator& out, const JsonValue& v) { out = read_generator(v); }

template <class E>
  requires requires { typename E::Variant; }
void read_into(E& out, const JsonValue& v) {
  out = read_enum<E>(v);
}

// An optional field: null means not given.
template <class T>
void read_into(std::optional<T>& out, const JsonValue& v) {
  if (v.is_null()) {
    out.reset();
    return;
  }
  T value{};
  read_into(value, v);
  out = std::move(value);
}

// ------------------------------------------------------------ schemas

nlohmann::json schema_u8();
nlohmann::json schema_u32();
nlohmann::json schema_u64();
nlohmann::json schema_f32();
nlohmann::json schema_f64();
nlohmann::json schema_fixed_array(nlohmann::json items, int n);
// An optional value's schema: the inner one made to admit null.
nlohmann::json nullable(nlohmann::json schema);

template <class T>
struct SchemaOf;

template <>
struct SchemaOf<std::uint64_t> {
  static nlohmann::json get(SchemaGenerator&) { return schema_u64(); }
};
template <>
struct SchemaOf<std::uint32_t> {
  static nlohmann::json get(SchemaGenerator&) { return schema_u32(); }
};
template <>
struct SchemaOf<double> {
  static nlohmann::json get(SchemaGenerator&) { return schema_f64(); }
};
template <>
struct SchemaOf<float> {
  static nlohmann::json get(SchemaGenerator&) { return schema_f32(); }
};
template <>
struct SchemaOf<bool> {
  static nlohmann::json get(SchemaGenerator&) { return {{"type", "boolean"}}; }
};
template <>
struct SchemaOf<std::string> {
  static nlohmann::json get(SchemaGenerator&) { return {{"type", "string"}}; }
};
template <>
struct SchemaOf<std::vector<std::uint64_t>> {
  static nlohmann::json get(SchemaGenerator&) { return {{"items", schema_u64()}, {"type", "array"}}; }
};
template <std::size_t N>
struct SchemaOf<std::array<std::uint8_t, N>> {
  static nlohmann::json get(SchemaGenerator&) { return schema_fixed_array(schema_u8(), N); }
};
template <>
struct SchemaOf<std::array<double, 2>> {
  static nlohmann::json get(SchemaGenerator&) { return schema_fixed_array(schema_f64(), 2); }
};
template <class T>
struct SchemaOf<std::optional<T>> {
  static nlohmann::json get(SchemaGenerator& g) { return nullable(SchemaOf<T>::get(g)); }
};
template <class T>
  requires requires(SchemaGenerator& g) { T::json_schema(g); }
struct SchemaOf<T> {
  static nlohmann::json get(SchemaGenerator& g) { return T::json_schema(g); }
};

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

// One field of a record or generator variant: its key, where it lives and the
// text that describes it to the model (empty: none of its own).
template <class R, class T>
struct Field {
  std::string_view name;
  T R::*member;
  std::string_view description;
  using type = T;
  static constexpr bool required = !is_optional_v<T>;
};

template <class R, class T>
constexpr Field<R, T> field(std::string_view name, T R::*member, std::string_view description) {
  return {name, member, description};
}

// Adds one field to an object schema being assembled: its schema with its
// description under "properties", and its name in "required" when required.
template <class F>
void add_property(nlohmann::json& schema, const F& f, SchemaGenerator& g) {
  nlohmann::json property = SchemaOf<typename F::type>::get(g);
  schema_with_description(property, "description", f.description);
  schema["properties"][std::string(f.name)] = std::move(property);
  if (F::required) schema["required"].push_back(std::string(f.name));
}

}  // namespace vantrel_ai::wire::detail
