// The root JSON Schemas of the argument records, compared as JSON with schemas
// written out here from their description.
#include "json_util.hpp"

#include <nlohmann/json.hpp>

#include <tuple>

namespace {
using namespace vantrel_ai::wire;
using nlohmann::json;

using AllRecords =
    std::tuple<AddTrack, AddClip, AddGenerated, SetGenerator, SetClipTransform, SetClipCrop, AddEffect,
               RemoveEffect, SetEffectParam, AddTransition, RemoveTransition, SetTransition, SetParamKeyframe,
               RemoveParamKeyframe, SetParamConstant, SetClipSpeed, SetSpeedCurve, SetClipPitch, SetClipAudio,
               SetDenoise, Duck, DetectBeats, SplitClip, TrimClip, MoveClip, RemoveClip, RemoveTrack,
               SetTrackEnabled, SetTrackMuted, SetTrackLocked, RippleDelete, ShiftClips, RippleInsert,
               LinkClips, AddMarker, RemoveMarker, SetMarker, SetCanvas>;

// Shared by every full expected document below. check_record also pins its length at 44
// characters, so a slip in this literal is caught apart from the schemas compared with it.
const char* kDraft = "https://json-schema.org/draft/2020-12/schema";

// Searches depth first and stops at the first hit; strings, numbers, booleans and null hold no
// keys and give false. Names under "properties" are object keys too, so a record field with the
// searched name would also count as a hit.
bool contains_key_anywhere(const json& j, const std::string& key) {
  if (j.is_object()) {
    if (j.contains(key)) return true;
    for (const auto& [k, v] : j.items()) {
      if (contains_key_anywhere(v, key)) return true;
    }
  } else if (j.is_array()) {
    // Alternatives under "oneOf" and "anyOf" are array elements, so without this branch a "$ref"
    // inside one of them would go unseen.
    for (const auto& v : j) {
      if (contains_key_anywhere(v, key)) return true;
    }
  }
  return false;
}

// Nullability takes two forms here: a null alternative under "anyOf", as in the `aspect` of
// SetCanvas, or "null" in a list of types, as in {"integer", "null"} for the `index` of AddTrack.
// A single type such as "integer" gives false.
bool admits_null(const json& property) {
  if (property.contains("anyOf")) {
    for (const auto& s : property["anyOf"]) {
      // The whole alternative is compared, so a null branch that carried anything more, such as a
      // description, would not count.
      if (s == json{{"type", "null"}}) return true;
    }
    // The alternatives decide alone. A property such as `aspect` has no "type" beside its "anyOf",
    // so falling through to the lookup below would throw.
    return false;
  }
  // Throws when the property has neither "anyOf" nor "type". The `kind` of AddTrack is like that,
  // with just a description and "oneOf", but it is required and so is never passed in.
  const auto& type = property.at("type");
  return type.is_array() && std::find(type.begin(), type.end(), "null") != type.end();
}

// Checks one record's root schema against its readers: the envelope, required
// fields in field order as the readers demand them, and nullable optionals.
template <class R>
void check_record() {
  // All records run inside one test, so the trace is what tells which record a failure belongs to.
  SCOPED_TRACE(std::string(R::record_name));
  const json schema = R::root_schema(SchemaSettings{});
  EXPECT_EQ(schema.at("$schema"), kDraft);
  EXPECT_EQ(std::string(kDraft).size(), 44u);
  EXPECT_EQ(schema.at("title"), std::string(R::record_name));
  EXPECT_EQ(schema.at("type"), "object");
  // Only the presence of a text is checked for all records; the wording is compared in the tests
  // of single records below.
  EXPECT_TRUE(schema.at("description").is_string());
  // These three searches cover the whole tree, so nested types must be written inline at every
  // depth. The loop over allowed keys after them looks at the top level alone.
  EXPECT_FALSE(contains_key_anywhere(schema, "$defs"));
  EXPECT_FALSE(contains_key_anywhere(schema, "$ref"));
  EXPECT_FALSE(contains_key_anywhere(schema, "additionalProperties"));
  for (const auto& [key, value] : schema.items()) {
    EXPECT_TRUE(key == "$schema" || key == "description" || key == "properties" || key == "required" ||
                key == "title" || key == "type")
        << key;
  }

  // The number of properties, optional ones included, serves as the field count in the reader's
  // message. AddTrack has three, so the expected text ends in "expected struct AddTrack with 3
  // elements".
  const json& properties = schema.at("properties");
  const std::size_t n = properties.size();
  // A missing list reads as an empty one, and the next check then demands that the key be absent.
  // A schema that wrote "required": [] would fail, because the key would exist while the list is
  // empty.
  const json required = schema.value("required", json::array());
  EXPECT_EQ(schema.contains("required"), !required.empty());

  // The positional form names the field count and needs every required field.
  auto from_empty_array = R::read_tool_arguments(wire_test::json("[]"));
  // With nothing required, an empty argument array is a complete call, so the reader has to accept
  // it.
  if (required.empty()) {
    EXPECT_TRUE(from_empty_array.ok());
  } else {
    // Fatal because error() is read next. It leaves this function only, so the remaining records
    // are still checked.
    ASSERT_FALSE(from_empty_array.ok());
    EXPECT_EQ(from_empty_array.error().message,
              "invalid length 0, expected struct " + std::string(R::record_name) + " with " +
                  std::to_string(n) + (n == 1 ? " element" : " elements"));
    // The named form reports the first required field, in field order.
    auto from_empty_object = R::read_tool_arguments(wire_test::json("{}"));
    ASSERT_FALSE(from_empty_object.ok());
    // This ties the order of the schema's list to the order in which the reader looks for fields.
    // For AddTrack the first entry is `kind`, so {} must give "missing field `kind`", although the
    // optional `index` sorts before it.
    EXPECT_EQ(from_empty_object.error().message,
              "missing field `" + required[0].get<std::string>() + "`");
  }
  for (const auto& [name, property] : properties.items()) {
    const bool is_required = std::find(required.begin(), required.end(), name) != required.end();
    // A field left out of "required" must also accept an explicit null. The reverse is not
    // checked: a required field that admits null passes here.
    if (!is_required) {
      EXPECT_TRUE(admits_null(property)) << name;
    }
  }
  // Generating again from fresh settings must give the same text byte for byte, so no state may
  // carry over from the first run.
  EXPECT_EQ(R::root_schema(SchemaSettings{}).dump(), schema.dump());
}

// The default-constructed tuple serves only to deduce types: the fold calls check_record once per
// element type and never reads the values. Each record therefore has to be default constructible,
// and one that is not listed in AllRecords gets no check here.
TEST(Schemas, EveryRecordHasAConsistentRootSchema) {
  std::apply([](auto... r) { (check_record<decltype(r)>(), ...); }, AllRecords{});
}

// Schema of one colour channel, used as the "items" of the three-part canvas background and the
// four-part fill colour.
json u8() { return {{"format", "uint8"}, {"maximum", 255}, {"minimum", 0}, {"type", "integer"}}; }
// Has no "maximum", unlike the 8-bit form, and no description, so it fits only a field without a
// text of its own, such as the `clip` of RemoveEffect.
json u64() { return {{"format", "uint64"}, {"minimum", 0}, {"type", "integer"}}; }

TEST(Schemas, AddTrack) {
  // In these initializers a list becomes an object when every element is a pair starting with a
  // string, and an array otherwise. So {"kind", "name"} is an array of two strings, while
  // {{"const", "audio"}, {"type", "string"}} is an object with two members.
  const json expected = {
      {"$schema", kDraft},
      {"description", "Add a track to the timeline stack."},
      {"properties",
       {{"index",
         {{"description", "Stack position (0 = bottom layer, composited first). Omit to add on\ntop of the stack."},
          {"format", "uint32"},
          {"minimum", 0},
          {"type", {"integer", "null"}}}},
        {"kind",
         {{"description",
           "Track lane categories the agent may create or target.\n\nThe engine has more kinds (effect / filter / "
           "adjustment lanes); they are\nplaceholders that render nothing today, so the agent cannot create them."},
          {"oneOf",
           {{{"const", "video"}, {"description", "Footage and other imported picture media."}, {"type", "string"}},
            {{"const", "audio"}, {"description", "Imported sound media."}, {"type", "string"}},
            {{"const", "text"}, {"description", "Titles and captions."}, {"type", "string"}},
            {{"const", "sticker"},
             {"description", "Graphic overlays: solid colors and shapes."},
             {"type", "string"}}}}}},
        {"name", {{"description", "Display name, e.g. \"V2\" or \"Music\"."}, {"type", "string"}}}}},
      {"required", {"kind", "name"}},
      {"title", "AddTrack"},
      {"type", "object"}};
  const json schema = AddTrack::root_schema(SchemaSettings{});
  // Equality ignores the order of object members but not of array elements, so a reordered
  // "required" or "oneOf" fails here. The order of members in the written text is checked
  // separately below.
  EXPECT_EQ(schema, expected) << schema.dump(2);
  // Written out, objects follow key bytes while arrays keep field order.
  const std::string text = schema.dump();
  // The dollar sign has a lower byte value than any letter, which puts "$schema" first.
  EXPECT_EQ(text.rfind("{\"$schema\":", 0), 0u);
  EXPECT_LT(text.find("\"index\":"), text.find("\"kind\":"));
  EXPECT_LT(text.find("\"kind\":"), text.find("\"name\":"));
  // The closing brace in the pattern shows that these three members end the document. Both orders
  // coincide for `kind` and `name`; the union in SetGenerator, which requires "type" before
  // "content", tells field order from key order.
  EXPECT_NE(text.find(R"("required":["kind","name"],"title":"AddTrack","type":"object"})"), std::string::npos);
}

// Both fields are required, so `index` has the plain type "integer" here, whereas the optional
// `index` of AddTrack lists "null" as well.
TEST(Schemas, RemoveEffect) {
  const json expected = {
      {"$schema", kDraft},
      {"description",
       "Remove an effect from a clip's chain by its position (0 = the first\neffect). See `describe_project` for "
       "the current chain order."},
      {"properties",
       {{"clip", u64()},
        {"index",
         {{"description", "Index of the effect in the clip's chain (0 = first)."},
          {"format", "uint32"},
          {"minimum", 0},
          {"type", "integer"}}}}},
      {"required", {"clip", "index"}},
      {"title", "RemoveEffect"},
      {"type", "object"}};
  EXPECT_EQ(RemoveEffect::root_schema(SchemaSettings{}), expected);
}

// Every field is optional, and the expected document has no "required" key, so an empty list would
// break the equality. The two fields show both nullable forms: `aspect` is a "oneOf" without a
// type to extend and gets wrapped in "anyOf", while `background` just adds "null" to its type.
TEST(Schemas, SetCanvasHasNoRequiredList) {
  const json expected = {
      {"$schema", kDraft},
      {"description",
       "Set the project canvas: the aspect-ratio preset the composite renders\nat, and/or the background color "
       "shown where no clip covers the canvas.\nOmitted fields keep their current value."},
      {"properties",
       {{"aspect",
         {{"anyOf",
           {{{"description", "Canvas aspect-ratio presets the agent may pick."},
             {"oneOf",
              {{{"enum", {"16:9", "9:16", "1:1", "4:5", "21:9"}}, {"type", "string"}},
               {{"const", "auto"},
                {"description",
                 "Follow the footage: canvas shape and size come from the first video\nclip of the first shown video track "
                 "(the default)."},
                {"type", "string"}}}}},
            {{"type", "null"}}}},
          {"description",
           "Canvas aspect preset: \"auto\" follows the footage; \"16:9\", \"9:16\",\n\"1:1\", \"4:5\", and "
           "\"21:9\" fix the shape (clips re-fit automatically).\nOmit to keep the current preset."}}},
        {"background",
         {{"description",
           "Canvas background color as `[red, green, blue]`, each 0-255. Omit\nto keep the current background."},
          {"items", u8()},
          {"maxItems", 3},
          {"minItems", 3},
          {"type", {"array", "null"}}}}}},
      {"title", "SetCanvas"},
      {"type", "object"}};
  EXPECT_EQ(SetCanvas::root_schema(SchemaSettings{}), expected);
}

// JSON Schema keywords apply together, so null has to appear in both lists: with it in "type"
// alone, "enum" would still reject a null color.
TEST(Schemas, OptionalEnumerationAdmitsNullTwice) {
  const json color = AddMarker::root_schema(SchemaSettings{}).at("properties").at("color");
  const json expected = {
      {"description", "Flag color. Omit to cycle the palette automatically."},
      {"enum", {"teal", "blue", "purple", "pink", "red", "orange", "yellow", "green", nullptr}},
      {"type", {"string", "null"}}};
  EXPECT_EQ(color, expected);

  // Equal lower and upper bounds make this a fixed pair of numbers, and null stands for the whole
  // pair, not for one of its parts.
  const json position = SetParamKeyframe::root_schema(SchemaSettings{}).at("properties").at("position");
  EXPECT_EQ(position.at("type"), json({"array", "null"}));
  EXPECT_EQ(position.at("minItems"), 2);
  EXPECT_EQ(position.at("maxItems"), 2);
  EXPECT_EQ(position.at("items"), json({{"format", "double"}, {"type", "number"}}));
}

// Each alternative fixes its tag with a "const" on `type` and requires that tag, so one object
// cannot match two of them.
TEST(Schemas, GeneratorIsATaggedUnion) {
  // Shared by the solid and shape alternatives, whose expected colour schemas are identical. Equal
  // bounds of 4 make alpha mandatory.
  const json rgba = {{"description", "Fill color as `[red, green, blue, alpha]`, each 0-255."},
                     {"items", u8()},
                     {"maxItems", 4},
                     {"minItems", 4},
                     {"type", "array"}};
  // In each alternative the tag comes first in "required", although "content" and "rgba" sort
  // before "type". Width and height are left out of that list and accept null.
  const json expected_generator = {
      {"description",
       "The replacement content, as a tagged object — e.g.\n`{\"type\": \"text\", \"content\": \"Hello\"}`,\n"
       "`{\"type\": \"solid\", \"rgba\": [0, 0, 0, 255]}`, or\n`{\"type\": \"shape\", \"shape\": \"ellipse\", "
       "\"rgba\": [255, 0, 0, 255]}`."},
      {"oneOf",
       {{{"description",
          "A title / text layer (rendered with the default style; styling is\npreserved when replacing the text of "
          "an existing text clip)."},
         {"properties",
          {{"content", {{"description", "The text to display."}, {"type", "string"}}},
           {"type", {{"const", "text"}, {"type", "string"}}}}},
         {"required", {"type", "content"}},
         {"type", "object"}},
        {{"description", "A solid color fill covering the canvas."},
         {"properties", {{"rgba", rgba}, {"type", {{"const", "solid"}, {"type", "string"}}}}},
         {"required", {"type", "rgba"}},
         {"type", "object"}},
        {{"description", "A filled vector shape centered on the canvas."},
         {"properties",
          {{"height",
            {{"description", "Height in reference pixels. Omit to keep the clip's current size."},
             {"format", "float"},
             {"type", {"number", "null"}}}},
           {"rgba", rgba},
           {"shape",
            {{"description", "Geometry of a generated shape clip."},
             {"enum", {"rectangle", "ellipse"}},
             {"type", "string"}}},
           {"type", {{"const", "shape"}, {"type", "string"}}},
           {"width",
            {{"description",
              "Width in reference pixels (1080px-tall canvas). Omit to keep the\nclip's current size when editing "
              "an existing shape."},
             {"format", "float"},
             {"type", {"number", "null"}}}}}},
         {"required", {"type", "shape", "rgba"}},
         {"type", "object"}}}}};
  const json schema = SetGenerator::root_schema(SchemaSettings{});
  EXPECT_EQ(schema.at("properties").at("generator"), expected_generator)
      << schema.at("properties").at("generator").dump(2);
  // This field has a text of its own, so the bare u64() fragment would not compare equal.
  EXPECT_EQ(schema.at("properties").at("clip"),
            json({{"description", "The generated clip to modify."}, {"format", "uint64"}, {"minimum", 0},
                  {"type", "integer"}}));

  // The union's own text shows where no field text replaces it.
  SchemaGenerator g{SchemaSettings{}};
  EXPECT_EQ(WireGenerator::json_schema(g).at("description"), "Synthetic clip content the agent may create.");
}

// The helper changes the schema in place. An empty text leaves the existing value alone instead of
// erasing it, and any other text overwrites it.
TEST(Schemas, DescriptionsAreSetOnlyWhenNotEmpty) {
  json s = {{"type", "string"}, {"description", "old"}};
  schema_with_description(s, "description", "");
  EXPECT_EQ(s.at("description"), "old");
  schema_with_description(s, "description", "new");
  EXPECT_EQ(s.at("description"), "new");
}

}  // namespace
