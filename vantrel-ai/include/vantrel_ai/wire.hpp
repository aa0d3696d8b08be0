#pragma once
// The argument records of the assistant's editing tools, as the chat model
// writes them: read from JSON by field name (an object) or by position (an
// array), and described to the model by their JSON Schemas.
//
// Reading checks only the JSON kind of each value and that integers fit their
// type; what the values mean (ids that exist, times in range) is checked later
// against the project. Times are seconds, ids are the integer values of the
// project's typed ids, indexes count from 0.
//
// Reading failures carry one message in the JSON reader's style ("missing field
// `clip`", "invalid type: floating point `3.0`, expected u64"), which goes back
// to the model as the text of the rejected call.

#include "vantrel_common/result.hpp"
#include "vantrel_models/persist_json.hpp"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vantrel_ai::wire {

// A parsed JSON value: objects hold one value per key (the last one written)
// and hand out their entries in ascending byte order of the keys.
using JsonValue = vantrel_models::persist::Value;

struct ReadError {
  std::string message;
  bool operator==(const ReadError&) const = default;
};

template <class T>
using ReadResult = vantrel_common::Result<T, ReadError>;

// Integer readers for ids and indexes, and the text reader.
ReadResult<std::uint64_t> u64_from_json_value(const JsonValue& value);
ReadResult<std::uint32_t> u32_from_json_value(const JsonValue& value);
ReadResult<std::string> string_from_json_value(const JsonValue& value);

// ---------------------------------------------------------------- schemas

inline constexpr std::string_view kJsonSchemaDraft202012 =
    "https://json-schema.org/draft/2020-12/schema";

// How schemas are generated: the meta-schema written as "$schema"; every
// subschema is inlined where it is used (nothing is collected as a definition).
struct SchemaSettings {
  std::string meta_schema{kJsonSchemaDraft202012};
};

// The state of one root schema's generation.
class SchemaGenerator {
 public:
  explicit SchemaGenerator(SchemaSettings settings) : settings_(std::move(settings)) {}
  const SchemaSettings& settings() const { return settings_; }
  // Ids of the types whose schema is being generated, so a type met inside its
  // own generation could be referred to instead of expanded.
  std::set<std::string>& in_progress() { return in_progress_; }

 private:
  SchemaSettings settings_;
  std::set<std::string> in_progress_;
};

// Puts `text` under `key` of the schema object, replacing what is there; an
// empty text leaves the schema unchanged.
void schema_with_description(nlohmann::json& schema, std::string_view key, std::string_view text);

// ---------------------------------------------------------------- enumerations

// Each enumeration is read from its spelling, as a JSON string or as an object
// whose single key is the spelling and whose value is null.
#define VANTREL_WIRE_ENUM(T)                                                     \
  constexpr T() = default;                                                       \
  constexpr T(Variant v) : value(v) {}                                           \
  constexpr operator Variant() const { return value; }                           \
  std::string_view spelling() const;                                             \
  static ReadResult<T> variant_from_name(std::string_view name);                 \
  static ReadResult<T> deserialize(const JsonValue& value);                      \
  static nlohmann::json json_schema(SchemaGenerator& generator);                 \
  Variant value{}

struct WireTrackKind {
  enum Variant : std::uint8_t { video, audio, text, sticker };
  VANTREL_WIRE_ENUM(WireTrackKind);
};

struct WireClipParam {
  enum Variant : std::uint8_t { position, scale, rotation, opacity, volume };
  VANTREL_WIRE_ENUM(WireClipParam);
};

struct WireEasing {
  enum Variant : std::uint8_t { linear, ease_in, ease_out, ease_in_out };
  VANTREL_WIRE_ENUM(WireEasing);
};

struct WireMarkerColor {
  enum Variant : std::uint8_t { teal, blue, purple, pink, red, orange, yellow, green };
  VANTREL_WIRE_ENUM(WireMarkerColor);
};

struct WireCanvasAspect {
  enum Variant : std::uint8_t { auto_, wide_16_9, tall_9_16, square_1_1, portrait_4_5, cinema_21_9 };
  VANTREL_WIRE_ENUM(WireCanvasAspect);
};

// The geometry of a generated shape; read inside a generator, where the single
// key object may also hold an empty object.
struct WireShape {
  enum Variant : std::uint8_t { rectangle, ellipse };
  VANTREL_WIRE_ENUM(WireShape);
};

#undef VANTREL_WIRE_ENUM

// ---------------------------------------------------------------- generator

// Limits on generated content, so no proposed edit makes a project that cannot
// be saved or a shape too large to draw.
inline constexpr float kMaxShapeSize = 65536.0f;            // reference pixels
inline constexpr std::size_t kMaxTextContentBytes = 65536;  // UTF-8 bytes

// The content of a generated clip: an object tagged by its "type" entry
// ("text", "solid", "shape"), or an array whose first element is the tag.
struct WireGenerator {
  struct Text {
    std::string content;
    bool operator==(const Text&) const = default;
  };
  struct Solid {
    std::array<std::uint8_t, 4> rgba{};
    bool operator==(const Solid&) const = default;
  };
  struct Shape {
    WireShape shape{};
    std::array<std::uint8_t, 4> rgba{};
    std::optional<float> width;   // reference pixels (a 1080th of the canvas height)
    std::optional<float> height{};
    bool operator==(const Shape&) const = default;
  };

  std::variant<Text, Solid, Shape> content;

  static ReadResult<WireGenerator> deserialize(const JsonValue& value);
  static nlohmann::json json_schema(SchemaGenerator& generator);
  bool operator==(const WireGenerator&) const = default;
};

// ---------------------------------------------------------------- records

// What every argument record offers: reading from the tool call's arguments (an
// object by field name, an array by position, anything else refused), and its
// schema (the body, and the root schema the tool catalogue sends).
#define VANTREL_WIRE_RECORD(R)                                                   \
  static constexpr std::string_view record_name = #R;                            \
  static ReadResult<R> read_tool_arguments(const JsonValue& arguments);          \
  static ReadResult<R> read_from_object(const JsonValue& object);                \
  static ReadResult<R> read_from_array(const JsonValue& array);                  \
  static nlohmann::json json_schema(SchemaGenerator& generator);                 \
  static nlohmann::json root_schema(SchemaSettings settings);                    \
  bool operator==(const R&) const = default;

struct AddTrack {
  WireTrackKind kind{};
  std::string name;
  std::optional<std::uint32_t> index;
  VANTREL_WIRE_RECORD(AddTrack)
};

struct AddClip {
  std::uint64_t track{};
  std::uint64_t media{};
  double source_start{};
  double source_duration{};
  double start{};
  VANTREL_WIRE_RECORD(AddClip)
};

struct AddGenerated {
  std::uint64_t track{};
  WireGenerator generator{};
  double start{};
  double duration{};
  VANTREL_WIRE_RECORD(AddGenerated)
};

struct SetGenerator {
  std::uint64_t clip{};
  WireGenerator generator{};
  VANTREL_WIRE_RECORD(SetGenerator)
};

struct SetClipTransform {
  std::uint64_t clip{};
  std::optional<double> position_x{};
  std::optional<double> position_y{};
  std::optional<double> anchor_x{};
  std::optional<double> anchor_y{};
  std::optional<double> scale{};
  std::optional<double> rotation{};
  std::optional<double> opacity{};
  VANTREL_WIRE_RECORD(SetClipTransform)
};

struct SetClipCrop {
  std::uint64_t clip{};
  std::optional<double> left{};
  std::optional<double> top{};
  std::optional<double> right{};
  std::optional<double> bottom{};
  std::optional<bool> flip_h{};
  std::optional<bool> flip_v{};
  VANTREL_WIRE_RECORD(SetClipCrop)
};

struct AddEffect {
  std::uint64_t clip{};
  std::string effect;
  VANTREL_WIRE_RECORD(AddEffect)
};

struct RemoveEffect {
  std::uint64_t clip{};
  std::uint32_t index{};
  VANTREL_WIRE_RECORD(RemoveEffect)
};

struct SetEffectParam {
  std::uint64_t clip{};
  std::uint32_t index{};
  std::string param;
  double value{};
  VANTREL_WIRE_RECORD(SetEffectParam)
};

struct AddTransition {
  std::uint64_t clip{};
  std::string transition;
  VANTREL_WIRE_RECORD(AddTransition)
};

struct RemoveTransition {
  std::uint64_t clip{};
  VANTREL_WIRE_RECORD(RemoveTransition)
};

struct SetTransition {
  std::uint64_t clip{};
  double seconds{};
  VANTREL_WIRE_RECORD(SetTransition)
};

struct SetParamKeyframe {
  std::uint64_t clip{};
  WireClipParam param{};
  double at{};
  std::optional<double> value{};
  std::optional<std::array<double, 2>> position;
  std::optional<WireEasing> easing{};
  VANTREL_WIRE_RECORD(SetParamKeyframe)
};

struct RemoveParamKeyframe {
  std::uint64_t clip{};
  WireClipParam param{};
  double at{};
  VANTREL_WIRE_RECORD(RemoveParamKeyframe)
};

struct SetParamConstant {
  std::uint64_t clip{};
  WireClipParam param{};
  std::optional<double> value{};
  std::optional<std::array<double, 2>> position;
  VANTREL_WIRE_RECORD(SetParamConstant)
};

struct SetClipSpeed {
  std::uint64_t clip{};
  std::optional<double> speed{};
  std::optional<bool> reversed{};
  VANTREL_WIRE_RECORD(SetClipSpeed)
};

struct SetSpeedCurve {
  std::uint64_t clip{};
  std::optional<std::string> preset{};
  VANTREL_WIRE_RECORD(SetSpeedCurve)
};

struct SetClipPitch {
  std::uint64_t clip{};
  bool preserve_pitch{};
  VANTREL_WIRE_RECORD(SetClipPitch)
};

struct SetClipAudio {
  std::uint64_t clip{};
  std::optional<double> volume{};
  std::optional<double> fade_in{};
  std::optional<double> fade_out{};
  VANTREL_WIRE_RECORD(SetClipAudio)
};

struct SetDenoise {
  std::uint64_t clip{};
  bool denoise{};
  VANTREL_WIRE_RECORD(SetDenoise)
};

struct Duck {
  std::vector<std::uint64_t> voice;
  std::vector<std::uint64_t> music;
  std::optional<double> amount{};
  std::optional<double> attack{};
  std::optional<double> release{};
  VANTREL_WIRE_RECORD(Duck)
};

struct DetectBeats {
  std::uint64_t clip{};
  VANTREL_WIRE_RECORD(DetectBeats)
};

struct SplitClip {
  std::uint64_t clip{};
  double at{};
  VANTREL_WIRE_RECORD(SplitClip)
};

struct TrimClip {
  std::uint64_t clip{};
  double start{};
  double duration{};
  VANTREL_WIRE_RECORD(TrimClip)
};

struct MoveClip {
  std::uint64_t clip{};
  std::uint64_t to_track{};
  double start{};
  VANTREL_WIRE_RECORD(MoveClip)
};

struct RemoveClip {
  std::uint64_t clip{};
  VANTREL_WIRE_RECORD(RemoveClip)
};

struct RemoveTrack {
  std::uint64_t track{};
  VANTREL_WIRE_RECORD(RemoveTrack)
};

struct SetTrackEnabled {
  std::uint64_t track{};
  bool enabled{};
  VANTREL_WIRE_RECORD(SetTrackEnabled)
};

struct SetTrackMuted {
  std::uint64_t track{};
  bool muted{};
  VANTREL_WIRE_RECORD(SetTrackMuted)
};

struct SetTrackLocked {
  std::uint64_t track{};
  bool locked{};
  VANTREL_WIRE_RECORD(SetTrackLocked)
};

struct RippleDelete {
  std::uint64_t clip{};
  VANTREL_WIRE_RECORD(RippleDelete)
};

struct ShiftClips {
  std::uint64_t track{};
  double from{};
  double delta{};
  VANTREL_WIRE_RECORD(ShiftClips)
};

struct RippleInsert {
  std::uint64_t track{};
  std::uint64_t media{};
  double source_start{};
  double source_duration{};
  double at{};
  VANTREL_WIRE_RECORD(RippleInsert)
};

struct LinkClips {
  std::vector<std::uint64_t> clips;
  VANTREL_WIRE_RECORD(LinkClips)
};

struct AddMarker {
  double at{};
  std::optional<std::string> name{};
  std::optional<WireMarkerColor> color{};
  VANTREL_WIRE_RECORD(AddMarker)
};

struct RemoveMarker {
  std::uint64_t marker{};
  VANTREL_WIRE_RECORD(RemoveMarker)
};

struct SetMarker {
  std::uint64_t marker{};
  std::optional<double> at{};
  std::optional<std::string> name{};
  std::optional<WireMarkerColor> color{};
  VANTREL_WIRE_RECORD(SetMarker)
};

struct SetCanvas {
  std::optional<WireCanvasAspect> aspect{};
  std::optional<std::array<std::uint8_t, 3>> background;
  VANTREL_WIRE_RECORD(SetCanvas)
};

#undef VANTREL_WIRE_RECORD

}  // namespace vantrel_ai::wire
