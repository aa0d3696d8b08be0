// The six enumerations: spellings in order, readers and schemas.
#include "reading.hpp"

#include <span>

namespace vantrel_ai::wire {

namespace detail {
namespace {

// Spellings in declaration order, the texts of single values (empty: none) and
// the enumeration's own text.
template <class E>
struct EnumTable;

// Position carries the meaning here: from_index() casts it to the enumeration's Variant, so
// "audio" at position 1 must be the variant with value 1. A spelling inserted in the middle
// without the same change to the declaration would shift the later ones. texts runs parallel to
// spellings, with entry i describing value i.
template <>
struct EnumTable<WireTrackKind> {
  static constexpr std::array<std::string_view, 4> spellings{"video", "audio", "text", "sticker"};
  static constexpr std::array<std::string_view, 4> texts{
      "Footage and other imported picture media.", "Imported sound media.", "Titles and captions.",
      "Graphic overlays: solid colors and shapes."};
  static constexpr std::string_view description =
      "Track lane categories the agent may create or target.\n\nThe engine has more kinds (effect / "
      "filter / adjustment lanes); they are\nplaceholders that render nothing today, so the agent "
      "cannot create them.";
};

template <>
struct EnumTable<WireClipParam> {
  // These are the strings matched on input and also the ones listed in the schema, so renaming one
  // changes both at once.
  static constexpr std::array<std::string_view, 5> spellings{"position", "scale", "rotation", "opacity",
                                                             "volume"};
  static constexpr std::array<std::string_view, 5> texts{
      "Canvas placement of the content center (vec2: use the `position`\nargument, not `value`).",
      "Uniform scale (1.0 = fit inside the canvas).",
      "Clockwise rotation in degrees.",
      "Layer opacity 0.0–1.0.",
      "Audio gain envelope (0.0 = mute, 1.0 = unchanged, up to 10.0 boost).\nKeyframing it draws volume "
      "automation; this is how you fade audio in\nor out over time or duck music under a voice. "
      "Media-backed clips only."};
  static constexpr std::string_view description =
      "An animatable clip property the keyframe commands can address.";
};

template <>
struct EnumTable<WireEasing> {
  static constexpr std::array<std::string_view, 4> spellings{"linear", "ease_in", "ease_out", "ease_in_out"};
  // The empty braces leave four empty views, which enum_schema() takes as "no text"; the result is
  // a single enum list of the spellings.
  static constexpr std::array<std::string_view, 4> texts{};
  static constexpr std::string_view description =
      "Interpolation toward the next keyframe. (Custom bezier curves exist in\nthe engine but are "
      "inspector-only; the agent surface stays simple.)";
};

template <>
struct EnumTable<WireMarkerColor> {
  // The order also shows in the schema, where the eight names are listed as they stand here.
  static constexpr std::array<std::string_view, 8> spellings{"teal", "blue",   "purple", "pink",
                                                             "red",  "orange", "yellow", "green"};
  static constexpr std::array<std::string_view, 8> texts{};
  static constexpr std::string_view description = "Marker flag colors (the editor's fixed palette).";
};

template <>
struct EnumTable<WireCanvasAspect> {
  static constexpr std::array<std::string_view, 6> spellings{"auto", "16:9", "9:16", "1:1", "4:5", "21:9"};
  // The one mixed table: only "auto" has a text. Its schema is a oneOf of two entries, first an
  // enum of the five ratios, then a const for "auto", so "auto" comes last there although it is
  // first in spellings.
  static constexpr std::array<std::string_view, 6> texts{
      "Follow the footage: canvas shape and size come from the first video\nclip of the first shown video track "
      "(the default).",
      "", "", "", "", ""};
  static constexpr std::string_view description = "Canvas aspect-ratio presets the agent may pick.";
};

// Read through read_shape() instead of read_enum(), as a shape accepts one more form of input.
template <>
struct EnumTable<WireShape> {
  static constexpr std::array<std::string_view, 2> spellings{"rectangle", "ellipse"};
  static constexpr std::array<std::string_view, 2> texts{};
  static constexpr std::string_view description = "Geometry of a generated shape clip.";
};

// Gives tables of different lengths one common type. The span stays valid because it refers to a
// static array.
template <class E>
std::span<const std::string_view> spellings_of() {
  return EnumTable<E>::spellings;
}

// The index must be a position within E's spellings. Callers get it from a search of that same
// table.
template <class E>
E from_index(std::size_t i) {
  return E(static_cast<typename E::Variant>(i));
}

// Finds the value by exact spelling. A miss ends in the persist failure call, which is handed the
// list of valid names and does not come back with a value; callers run this inside
// detail::catching, which produces the ReadResult.
template <class E>
E lookup(std::string_view name) {
  const auto names = spellings_of<E>();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return from_index<E>(i);
  }
  persist::fail_unknown_variant(name, names);
}

// Values without a text of their own are listed together; each value with a
// text gets a schema of its own carrying it.
template <class E>
nlohmann::json enum_schema() {
  using T = EnumTable<E>;
  nlohmann::json plain = nlohmann::json::array();
  nlohmann::json with_text = nlohmann::json::array();
  for (std::size_t i = 0; i < T::spellings.size(); ++i) {
    const std::string spelling(T::spellings[i]);
    // An empty text is the sole sign that a value is undescribed, so adding a text to one entry
    // moves that value from the shared enum to a const entry.
    if (T::texts[i].empty()) {
      plain.push_back(spelling);
    } else {
      with_text.push_back(
          {{"const", spelling}, {"description", std::string(T::texts[i])}, {"type", "string"}});
    }
  }
  nlohmann::json schema;
  // With no texts at all the schema stays a plain string enum, as for WireEasing; a single text is
  // enough to switch to oneOf.
  if (with_text.empty()) {
    schema = {{"enum", std::move(plain)}, {"type", "string"}};
  } else {
    nlohmann::json one_of = nlohmann::json::array();
    // Skipped when each value has its own text, as with WireTrackKind, since an enum with no
    // members would add a branch that nothing can match.
    if (!plain.empty()) one_of.push_back({{"enum", std::move(plain)}, {"type", "string"}});
    for (auto& s : with_text) one_of.push_back(std::move(s));
    schema = {{"oneOf", std::move(one_of)}};
  }
  // Has to come after the branches above, because both assign a whole new object to schema and
  // would drop a description set earlier.
  schema_with_description(schema, "description", T::description);
  return schema;
}

}  // namespace

// read_unit_enum() decides which JSON forms count and returns a position in the spellings it was
// given, which is then turned into the enumeration.
template <class E>
E read_enum(const JsonValue& v) {
  return from_index<E>(persist::read_unit_enum(v, spellings_of<E>()));
}

// The template body is in this source file, so these instantiations let other sources link against
// it. WireShape has none, as it goes through read_shape().
template WireTrackKind read_enum<WireTrackKind>(const JsonValue&);
template WireClipParam read_enum<WireClipParam>(const JsonValue&);
template WireEasing read_enum<WireEasing>(const JsonValue&);
template WireMarkerColor read_enum<WireMarkerColor>(const JsonValue&);
template WireCanvasAspect read_enum<WireCanvasAspect>(const JsonValue&);

// Inside a generator the single-key form may also hold an empty object.
WireShape read_shape(const JsonValue& v) {
  // The short form, such as "ellipse".
  if (v.is_string()) return lookup<WireShape>(v.as_string());
  if (v.is_object()) {
    // The object form is {"ellipse": null} or {"ellipse": {}}. An object with no key or with two
    // is refused here, before the first member is touched, so the dereference below has an entry
    // to read.
    if (v.size() != 1) persist::fail_invalid_value("map", "map with a single key");
    const persist::Member& entry = *v.members_begin();
    // The key is looked up before its value is checked, so {"circle": 3} is reported as an unknown
    // variant and {"ellipse": 3} as a wrong type.
    const WireShape shape = lookup<WireShape>(entry.key);
    const bool empty_object = entry.value.is_object() && entry.value.size() == 0;
    if (!entry.value.is_null() && !empty_object) persist::fail_invalid_type(entry.value, "unit");
    return shape;
  }
  persist::fail_invalid_type(v, "string or map");
}

}  // namespace detail

// Defines the member functions of one enumeration. READ is the function that deserialize() applies
// to a JSON value, while variant_from_name() takes a bare spelling and goes straight to the
// lookup. Both run inside catching(), so a failed read is returned as a ReadResult. spelling()
// uses the stored value as an index into the table, the reverse of from_index().
#define VANTREL_WIRE_ENUM_IMPL(T, READ)                                                  \
  std::string_view T::spelling() const { return detail::EnumTable<T>::spellings[value]; } \
  ReadResult<T> T::variant_from_name(std::string_view name) {                            \
    return detail::catching([&] { return detail::lookup<T>(name); });                   \
  }                                                                                      \
  ReadResult<T> T::deserialize(const JsonValue& v) {                                     \
    return detail::catching([&] { return READ(v); });                                   \
  }                                                                                      \
  nlohmann::json T::json_schema(SchemaGenerator&) { return detail::enum_schema<T>(); }

// The reader argument may hold template brackets but no comma outside parentheses, which the
// preprocessor would take as the start of a third argument.
VANTREL_WIRE_ENUM_IMPL(WireTrackKind, detail::read_enum<WireTrackKind>)
VANTREL_WIRE_ENUM_IMPL(WireClipParam, detail::read_enum<WireClipParam>)
VANTREL_WIRE_ENUM_IMPL(WireEasing, detail::read_enum<WireEasing>)
VANTREL_WIRE_ENUM_IMPL(WireMarkerColor, detail::read_enum<WireMarkerColor>)
VANTREL_WIRE_ENUM_IMPL(WireCanvasAspect, detail::read_enum<WireCanvasAspect>)
VANTREL_WIRE_ENUM_IMPL(WireShape, detail::read_shape)

#undef VANTREL_WIRE_ENUM_IMPL

}  // namespace vantrel_ai::wire
