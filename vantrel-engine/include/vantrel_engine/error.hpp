#pragma once
// EngineError: every failure the engine hands to its callers. Each variant has
// one display text (to_string); a wrapped error shows its own text unchanged.

#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include <vantrel_cache/diskcache/cache.hpp>
#include <vantrel_common/result.hpp>
#include <vantrel_decoder/error.hpp>
#include <vantrel_decoder/probe.hpp>
#include <vantrel_encoder/export.hpp>
#include <vantrel_models/error.hpp>
#include <vantrel_models/ids.hpp>

namespace vantrel_engine {

// GCC 12 warns, wrongly, that moving an EngineError may read an uninitialised
// string: once the variant's move is inlined for every alternative, it no
// longer ties each to the index that selects it. Silenced for this type's
// implicit copies and moves only, which is where GCC places them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
struct EngineError {
  // A failure of the project model or of reading a project file.
  using Project = vantrel_models::ProjectError;
  // A file-system failure, shown with the system's own text.
  struct Io {
    std::string message;
    static Io from(const std::error_code& code) { return Io{code.message()}; }
    bool operator==(const Io&) const = default;
  };
  // "media file not found: {}" with the path as display text.
  struct MediaNotFound {
    std::string path;
    bool operator==(const MediaNotFound&) const = default;
  };
  // A file whose name a project file cannot store (not valid UTF-8), refused
  // where it would enter the project; the text tells the user to rename it.
  struct NameNotText {
    std::string path;
    bool operator==(const NameNotText&) const = default;
  };
  // A save that found the file it would replace changed on disk since the
  // engine read or wrote it: "{} changed on disk since it was read".
  struct ChangedOnDisk {
    std::string path;
    bool operator==(const ChangedOnDisk&) const = default;
  };
  // A relink to a file without what the media's clips take from it:
  // "the file has no {what} for this media's {clips}".
  struct MediaLacks {
    std::string what;
    std::string clips;
    bool operator==(const MediaLacks&) const = default;
  };
  // A clip's picture that could not be read from its file, while an export
  // made its frame: "couldn't read {path} for {clip}: {cause}".
  struct UnreadableMedia {
    std::string clip;
    std::string path;
    std::string cause;
    bool operator==(const UnreadableMedia&) const = default;
  };
  // "preview: {}"
  struct Preview {
    std::string message;
    bool operator==(const Preview&) const = default;
  };
  // "export: {}"
  struct Export {
    std::string message;
    bool operator==(const Export&) const = default;
  };
  // "export cancelled"
  struct ExportCancelled {
    bool operator==(const ExportCancelled&) const = default;
  };
  // An edit that would change a locked track: "clip 4 is on a locked track"
  // when it names a clip there, else "track 2 is locked" (named against the
  // timeline: "clip 4 is on the locked track A1", "track A1 is locked").
  struct Locked {
    std::optional<vantrel_models::ClipId> clip;
    vantrel_models::TrackId track;
    bool operator==(const Locked&) const = default;
  };
  // An edit that would move a clip it pushes along (a ripple, the magnet, a
  // linked partner) to before the timeline's start: "clip 4 on track 2
  // would start before the timeline does" (named against the timeline:
  // "clip 4 on track A1 would start before the timeline does").
  struct BeforeStart {
    vantrel_models::ClipId clip;
    vantrel_models::TrackId track;
    bool operator==(const BeforeStart&) const = default;
  };
  // A move of a clip that, under the magnet, goes as its linked partner on
  // the main lane goes, where the cut of the lane nearest to the partner's
  // new place is the partner's own: the group would stay where it is. "the
  // magnet keeps clip 4 in its place on track 1, the nearest cut to where it
  // would go" (named against the timeline: "... on track V1, ...").
  struct HeldAtCut {
    vantrel_models::ClipId clip;
    vantrel_models::TrackId track;
    bool operator==(const HeldAtCut&) const = default;
  };
  // A failure of the export encoder, shown with the encoder's own text.
  using Encoder = vantrel_encoder::ExportError;
  // A decoding failure, shown with the decoder's text.
  using Decode = vantrel_decoder::DecodeError;
  // A media probe failure, shown with the probe's text.
  using Probe = vantrel_decoder::ProbeError;
  // A frame-cache failure: "io error: {}".
  using Cache = vantrel_cache::diskcache::CacheError;

  // Components that wrap their own error types add them here, each with a
  // display overload in error.cpp.
  using Variant =
      std::variant<Project, Io, MediaNotFound, NameNotText, Preview, Export, ExportCancelled, Locked, Decode, Probe,
                   Cache, Encoder, ChangedOnDisk, MediaLacks, UnreadableMedia, BeforeStart, HeldAtCut>;
  Variant detail;

  EngineError() = default;
  template <class V>
    requires std::is_constructible_v<Variant, V&&> &&
             (!std::is_same_v<std::remove_cvref_t<V>, EngineError>)
  EngineError(V&& v) : detail(std::forward<V>(v)) {}

  template <class V>
  bool is() const noexcept { return std::holds_alternative<V>(detail); }
  template <class V>
  const V& as() const { return std::get<V>(detail); }

  std::string to_string() const;
  // The same text as a user or the model reads it, against the timeline the
  // error was found on: a track named as its header shows it (V1, A1), any
  // other id as its number ("clip 4 is on the locked track A1").
  std::string to_string(const vantrel_models::Timeline& timeline) const;

  bool operator==(const EngineError&) const = default;
};
#pragma GCC diagnostic pop

template <class T>
using EngineResult = vantrel_common::Result<T, EngineError>;

inline vantrel_common::Err<EngineError> engine_error(EngineError e) {
  return vantrel_common::Err<EngineError>{std::move(e)};
}
// A model failure, passed on with its text unchanged.
inline vantrel_common::Err<EngineError> model_error(vantrel_models::ProjectError e) {
  return vantrel_common::Err<EngineError>{EngineError(std::move(e))};
}

}  // namespace vantrel_engine
