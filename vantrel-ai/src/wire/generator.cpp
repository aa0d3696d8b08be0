// The generator union: a text, a solid colour or a shape, tagged by "type".
#include "reading.hpp"

#include <cmath>

#include <fmt/format.h>

namespace vantrel_ai::wire {

namespace detail {
namespace {

// Reads a generator from JSON and builds the schema that describes it. read_generator finds the
// tag, then hands the rest to from_entries for an object or from_sequence for an array; both use
// the same value readers, so the limits on text, fill and size hold for either form. Failures are
// thrown from deep inside and become a result in deserialize. kTags must stay in the order of Tag,
// because read_tag turns a place in the one into a value of the other.
constexpr std::array<std::string_view, 3> kTags{"text", "solid", "shape"};
constexpr std::string_view kTooLongRgba = "4 elements in sequence";

std::array<std::uint8_t, 4> read_fill(const JsonValue& v) {
  // Three numbers fail with "an array of length 4", five with kTooLongRgba. A bad number among the
  // first four is reported before either.
  return read_exact<std::uint8_t, 4>(v, persist::read_u8, kTooLongRgba);
}

std::string read_content(const JsonValue& v) {
  std::string text = persist::read_string(v);
  // size() counts bytes, not characters, so "é" in UTF-8 uses two. A text of exactly
  // kMaxTextContentBytes passes.
  if (text.size() > kMaxTextContentBytes) {
    persist::fail_invalid_length(text.size(), "`content` of at most " +
                                                  std::to_string(kMaxTextContentBytes) + " bytes");
  }
  return text;
}

// A size as a 32-bit float; null means not given. Sizes that could not be
// saved or drawn (not finite, not positive, huge) are refused.
std::optional<float> read_size(const JsonValue& v, std::string_view name) {
  if (v.is_null()) return std::nullopt;
  const float size = persist::read_f32(v);
  // A NaN makes both comparisons false, so the finite test is needed beside them. Zero is refused;
  // kMaxShapeSize itself is accepted.
  if (!std::isfinite(size) || size <= 0.0f || size > kMaxShapeSize) {
    std::string found = "floating point `";
    if (std::isfinite(size)) {
      persist::append_f64(found, size);
    } else {
      found += size < 0 ? "-inf" : "inf";
    }
    found += "`";
    persist::fail_invalid_value(
        found, fmt::format("`{}` greater than 0 and at most {}", name, static_cast<int>(kMaxShapeSize)));
  }
  return size;
}

// The variant chosen by the tag.
enum class Tag { Text, Solid, Shape };

// The index of the match in kTags becomes the enum value: "solid" is found at 1, which is
// Tag::Solid. Matching is exact, so "Solid" is an unknown variant. The fail functions throw, which
// is why no return follows the last one.
Tag read_tag(const JsonValue& v) {
  if (!v.is_string()) persist::fail_invalid_type(v, "variant identifier");
  for (std::size_t i = 0; i < kTags.size(); ++i) {
    if (kTags[i] == v.as_string()) return static_cast<Tag>(i);
  }
  persist::fail_unknown_variant(v.as_string(), kTags);
}

// Fields from the entries beside the tag, in key order; other keys are skipped
// unread.
WireGenerator from_entries(Tag tag, const std::vector<const persist::Member*>& entries) {
  switch (tag) {
    case Tag::Text: {
      // The optional records whether the key was seen. A repeated key is read again and the later
      // value wins, but a bad earlier one has already thrown.
      std::optional<std::string> content;
      for (const auto* e : entries) {
        if (e->key == "content") content = read_content(e->value);
      }
      if (!content) persist::fail_missing_field("content");
      return {WireGenerator::Text{std::move(*content)}};
    }
    case Tag::Solid: {
      std::optional<std::array<std::uint8_t, 4>> rgba;
      for (const auto* e : entries) {
        if (e->key == "rgba") rgba = read_fill(e->value);
      }
      if (!rgba) persist::fail_missing_field("rgba");
      return {WireGenerator::Solid{*rgba}};
    }
    case Tag::Shape: {
      std::optional<WireShape> shape;
      std::optional<std::array<std::uint8_t, 4>> rgba;
      WireGenerator::Shape out;
      for (const auto* e : entries) {
        if (e->key == "shape") {
          shape = read_shape(e->value);
        } else if (e->key == "rgba") {
          rgba = read_fill(e->value);
        } else if (e->key == "width") {
          out.width = read_size(e->value, "width");
        } else if (e->key == "height") {
          out.height = read_size(e->value, "height");
        }
      }
      // Missing fields are judged after the entries are read, so a bad width is reported before an
      // absent shape. Width and height have no such test, as they may be left out.
      if (!shape) persist::fail_missing_field("shape");
      if (!rgba) persist::fail_missing_field("rgba");
      out.shape = *shape;
      out.rgba = *rgba;
      return {out};
    }
  }
  return {};
}

// Fields by position from the elements after the tag.
WireGenerator from_sequence(Tag tag, std::span<const JsonValue> rest) {
  // n leaves out the tag, so ["solid"] gives 0 and the lengths in the messages count fields alone.
  const std::size_t n = rest.size();
  auto too_short = [&](std::string_view variant, int fields) {
    persist::fail_invalid_length(n, "struct variant WireGenerator::" + std::string(variant) + " with " +
                                        std::to_string(fields) + (fields == 1 ? " element" : " elements"));
  };
  // Called after the fields are read, so a bad element is reported before a surplus one. Unlike
  // too_short, it tests the length itself.
  auto too_long = [&](int fields) {
    if (n > static_cast<std::size_t>(fields)) {
      persist::fail_invalid_length(n, std::to_string(fields) +
                                          (fields == 1 ? " element in sequence" : " elements in sequence"));
    }
  };
  switch (tag) {
    case Tag::Text: {
      if (n < 1) too_short("Text", 1);
      WireGenerator::Text text{read_content(rest[0])};
      too_long(1);
      return {std::move(text)};
    }
    case Tag::Solid: {
      if (n < 1) too_short("Solid", 1);
      WireGenerator::Solid solid{read_fill(rest[0])};
      too_long(1);
      return {solid};
    }
    case Tag::Shape: {
      WireGenerator::Shape shape;
      if (n < 1) too_short("Shape", 4);
      shape.shape = read_shape(rest[0]);
      // The length is checked between the reads, so a lone bad shape fails as a shape and a lone
      // good one as length 1. With three elements the last is the width and the height stays
      // unset.
      if (n < 2) too_short("Shape", 4);
      shape.rgba = read_fill(rest[1]);
      if (n > 2) shape.width = read_size(rest[2], "width");
      if (n > 3) shape.height = read_size(rest[3], "height");
      too_long(4);
      return {shape};
    }
  }
  return {};
}

}  // namespace

WireGenerator read_generator(const JsonValue& v) {
  if (v.is_object()) {
    // The tag is found first; the other entries wait unread until it is known.
    std::optional<Tag> tag;
    std::vector<const persist::Member*> rest;
    for (const persist::Member* m = v.members_begin(); m != v.members_end(); ++m) {
      if (m->key == "type") {
        tag = read_tag(m->value);
      } else {
        rest.push_back(m);
      }
    }
    if (!tag) persist::fail_missing_field("type");
    return from_entries(*tag, rest);
  }
  if (v.is_array()) {
    // Guards v[0] and the span below: past this line the size is at least 1, so size() - 1 cannot
    // wrap around.
    if (v.size() == 0) persist::fail_missing_field("type");
    const Tag tag = read_tag(v[0]);
    return from_sequence(tag, std::span<const JsonValue>(v.begin() + 1, v.size() - 1));
  }
  persist::fail_invalid_type(v, "internally tagged enum WireGenerator");
}

}  // namespace detail

ReadResult<WireGenerator> WireGenerator::deserialize(const JsonValue& value) {
  // A ReadError becomes an Err; another exception, such as std::bad_alloc, goes on to the caller.
  return detail::catching([&] { return detail::read_generator(value); });
}

namespace {

constexpr std::string_view kRgbaText = "Fill color as `[red, green, blue, alpha]`, each 0-255.";

// A variant's schema: assembled like a record's, then tagged.
nlohmann::json variant_schema(nlohmann::json schema, std::string_view tag, std::string_view text) {
  schema["type"] = "object";
  schema["properties"]["type"] = {{"const", std::string(tag)}, {"type", "string"}};
  // operator[] creates a null if no field was required, hence the array test before the insert.
  // For the shape variant the list goes from ["shape", "rgba"] to ["type", "shape", "rgba"].
  auto& required = schema["required"];
  if (!required.is_array()) required = nlohmann::json::array();
  required.insert(required.begin(), "type");
  schema_with_description(schema, "description", text);
  return schema;
}

}  // namespace

nlohmann::json WireGenerator::json_schema(SchemaGenerator& g) {
  using detail::add_property;
  using detail::field;

  nlohmann::json text = nlohmann::json::object();
  add_property(text, field("content", &Text::content, "The text to display."), g);

  nlohmann::json solid = nlohmann::json::object();
  add_property(solid, field("rgba", &Solid::rgba, kRgbaText), g);

  nlohmann::json shape = nlohmann::json::object();
  add_property(shape, field("shape", &Shape::shape, ""), g);
  add_property(shape, field("rgba", &Shape::rgba, kRgbaText), g);
  add_property(shape,
               field("width", &Shape::width,
                     "Width in reference pixels (1080px-tall canvas). Omit to keep the\nclip's current size "
                     "when editing an existing shape."),
               g);
  add_property(shape,
               field("height", &Shape::height,
                     "Height in reference pixels. Omit to keep the clip's current size."),
               g);

  // The const on "type" differs between the variants, so a value can match at most one of them, as
  // oneOf demands.
  nlohmann::json schema = {
      {"oneOf", nlohmann::json::array({
                    variant_schema(std::move(text), "text",
                                   "A title / text layer (rendered with the default style; styling is\n"
                                   "preserved when replacing the text of an existing text clip)."),
                    variant_schema(std::move(solid), "solid", "A solid color fill covering the canvas."),
                    variant_schema(std::move(shape), "shape", "A filled vector shape centered on the canvas."),
                })}};
  schema_with_description(schema, "description", "Synthetic clip content the agent may create.");
  return schema;
}

}  // namespace vantrel_ai::wire
