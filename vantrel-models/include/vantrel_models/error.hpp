#pragma once
// ProjectError: the one error type of the project model and of project file
// reading. Its only outward form is its display text (to_string), which callers
// show unchanged.

#include <string>
#include <type_traits>
#include <variant>

#include <vantrel_models/ids.hpp>
#include <vantrel_models/schema.hpp>
#include <vantrel_models/time.hpp>
#include <vantrel_models/track_kind.hpp>

namespace vantrel_models {

struct Timeline;

struct ProjectError {
  struct UnsupportedSchema {
    ProjectSchema found;
    ProjectSchema expected;
    bool operator==(const UnsupportedSchema&) const = default;
  };
  struct InvalidProjectFile {
    std::string message;
    bool operator==(const InvalidProjectFile&) const = default;
  };
  struct UnknownTrack {
    TrackId id;
    bool operator==(const UnknownTrack&) const = default;
  };
  struct UnknownMedia {
    MediaId id;
    bool operator==(const UnknownMedia&) const = default;
  };
  struct UnknownClip {
    ClipId id;
    bool operator==(const UnknownClip&) const = default;
  };
  struct UnknownMarker {
    MarkerId id;
    bool operator==(const UnknownMarker&) const = default;
  };
  struct ClipOverlap {
    TrackId track;
    bool operator==(const ClipOverlap&) const = default;
  };
  struct TrackKindMismatch {
    TrackId track;
    TrackKind kind = TrackKind::Video;
    bool operator==(const TrackKindMismatch&) const = default;
  };
  struct MediaInUse {
    MediaId id;
    bool operator==(const MediaInUse&) const = default;
  };
  struct SourceOutOfBounds {
    bool operator==(const SourceOutOfBounds&) const = default;
  };
  struct InvalidTimeRange {
    bool operator==(const InvalidTimeRange&) const = default;
  };
  struct InvalidTransform {
    std::string message;
    bool operator==(const InvalidTransform&) const = default;
  };
  struct InvalidParameter {
    std::string message;
    bool operator==(const InvalidParameter&) const = default;
  };
  struct RateMismatch {
    Rational expected;
    Rational got;
    bool operator==(const RateMismatch&) const = default;
  };
  struct TimeOverflow {
    bool operator==(const TimeOverflow&) const = default;
  };

  using Variant = std::variant<UnsupportedSchema, InvalidProjectFile, UnknownTrack, UnknownMedia,
                               UnknownClip, UnknownMarker, ClipOverlap, TrackKindMismatch,
                               MediaInUse, SourceOutOfBounds, InvalidTimeRange, InvalidTransform,
                               InvalidParameter, RateMismatch, TimeOverflow>;
  Variant detail;

  ProjectError() = default;
  template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
             (!std::is_same_v<std::remove_cvref_t<V>, ProjectError>)
  ProjectError(V&& v) : detail(std::forward<V>(v)) {}

  template <class V>
  bool is() const noexcept { return std::holds_alternative<V>(detail); }
  template <class V>
  const V& as() const { return std::get<V>(detail); }

  // The display text, e.g. "unknown clip: ClipId#12".
  std::string to_string() const;
  // The same text as a user or the model reads it, against the timeline it
  // was found on: a track named as its header shows it, any other id as its
  // number ("clip overlaps an existing clip on track V1", "unknown clip: 12").
  std::string to_string(const Timeline& timeline) const;

  bool operator==(const ProjectError&) const = default;
};

// Shorthand for the common failures.
inline vantrel_common::Err<ProjectError> invalid_parameter(std::string message) {
  return vantrel_common::Err<ProjectError>{ProjectError::InvalidParameter{std::move(message)}};
}
inline vantrel_common::Err<ProjectError> invalid_transform(std::string message) {
  return vantrel_common::Err<ProjectError>{ProjectError::InvalidTransform{std::move(message)}};
}
inline vantrel_common::Err<ProjectError> project_error(ProjectError e) {
  return vantrel_common::Err<ProjectError>{std::move(e)};
}

// A 32-bit float as the shortest plain decimal that reads back as the same
// value, never with an exponent: 100, 0.05, 250.5, NaN, inf, -inf.
std::string format_f32(float value);

}  // namespace vantrel_models
