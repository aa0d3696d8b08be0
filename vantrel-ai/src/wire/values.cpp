// Value readers and field schemas shared by every record.
#include "reading.hpp"

namespace vantrel_ai::wire {

namespace detail {

double read_f64(const JsonValue& v) {
  if (!v.is_number()) persist::fail_invalid_type(v, "f64");
  return v.as_double();
}

nlohmann::json schema_u8() {
  return {{"format", "uint8"}, {"maximum", 255}, {"minimum", 0}, {"type", "integer"}};
}
nlohmann::json schema_u32() { return {{"format", "uint32"}, {"minimum", 0}, {"type", "integer"}}; }
nlohmann::json schema_u64() { return {{"format", "uint64"}, {"minimum", 0}, {"type", "integer"}}; }
nlohmann::json schema_f32() { return {{"format", "float"}, {"type", "number"}}; }
nlohmann::json schema_f64() { return {{"format", "double"}, {"type", "number"}}; }

// Both bounds are n, so only arrays of exactly n items match: n = 3 gives minItems 3 and maxItems
// 3.
nlohmann::json schema_fixed_array(nlohmann::json items, int n) {
  return {{"items", std::move(items)}, {"maxItems", n}, {"minItems", n}, {"type", "array"}};
}

// Widens a schema so that null also matches: {"type": "integer"} becomes {"type": ["integer",
// "null"]}.
nlohmann::json nullable(nlohmann::json schema) {
  // Under these keywords a null added to "type" would still be rejected by the subschema, so the
  // whole schema becomes one branch of an anyOf beside a null type.
  for (const char* key : {"if", "allOf", "anyOf", "oneOf", "$ref"}) {
    if (schema.contains(key)) {
      return {{"anyOf", nlohmann::json::array({std::move(schema), {{"type", "null"}}})}};
    }
  }
  if (auto type = schema.find("type"); type != schema.end()) {
    // A type that already admits null is left alone, so null is not listed twice.
    if (type->is_string() && *type != "null") {
      *type = nlohmann::json::array({*type, "null"});
    } else if (type->is_array() && std::find(type->begin(), type->end(), "null") == type->end()) {
      type->push_back("null");
    }
  }
  // An enum limits values independently of "type", so null has to be listed here as well or it
  // would still fail.
  if (auto e = schema.find("enum"); e != schema.end() && e->is_array()) {
    if (std::find(e->begin(), e->end(), nullptr) == e->end()) e->push_back(nullptr);
  }
  return schema;
}

}  // namespace detail

// Empty text leaves the schema untouched; otherwise a value already under the key is overwritten.
void schema_with_description(nlohmann::json& schema, std::string_view key, std::string_view text) {
  if (text.empty()) return;
  schema[std::string(key)] = std::string(text);
}

ReadResult<std::uint64_t> u64_from_json_value(const JsonValue& value) {
  return detail::catching([&] { return detail::persist::read_u64(value); });
}

ReadResult<std::uint32_t> u32_from_json_value(const JsonValue& value) {
  return detail::catching([&] { return detail::persist::read_u32(value); });
}

ReadResult<std::string> string_from_json_value(const JsonValue& value) {
  return detail::catching([&] { return detail::persist::read_string(value); });
}

}  // namespace vantrel_ai::wire
