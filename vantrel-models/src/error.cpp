/*
 * Produces the readable text of project errors, along with the number formatting that range
 * messages use. One visitor, Display, holds the wording for each kind of error, while the two
 * to_string methods give it different functions for spelling ids. The wording is thus shared
 * between the version with a timeline and the one without.
 */
#include <vantrel_models/error.hpp>
#include <vantrel_models/timeline.hpp>

#include <charconv>
#include <functional>
#include <cmath>

namespace vantrel_models {

std::string format_f32(float value) {
  // NaN and infinity are handled first because their text has no exponent for the code below to
  // split off.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest digits that read back as the same float, laid out as a
  // plain decimal: 3e10 prints as 30000000000, 1e-7 as 0.0000001.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc{}) return "NaN";
  std::string sci(buf, end);
  std::string sign;
  // The sign is set aside so that the zeros added later go between it and the digits.
  if (sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  const auto e = sci.find('e');
  // std::stoi accepts the leading plus sign, so "+10" gives 10.
  const int exponent = std::stoi(sci.substr(e + 1));
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits += c;
  // value = 0.digits × 10^(exponent + 1)
  const int point = exponent + 1;
  std::string out;
  if (point <= 0) {
    // For 1e-7 the digits are "1" and point is -6, so six zeros go in between: 0.0000001.
    out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    // For 3e10 point is 11 and there is one digit, so ten zeros follow it.
    out = digits + std::string(point - digits.size(), '0');
  } else {
    // For 12.5 the digits are "125" and point is 2, which puts the dot after "12".
    out = digits.substr(0, point) + "." + digits.substr(point);
  }
  return sign + out;
}

namespace {

// The display texts, with each id spelled by the function of its kind; a
// track on which something happened is "track X" when `on_track` says so.
struct Display {
  // Each kind of id is its own type, hence one function per kind.
  std::function<std::string(TrackId)> track;
  std::function<std::string(ClipId)> clip;
  std::function<std::string(MediaId)> media;
  std::function<std::string(MarkerId)> marker;
  std::string on_track;

  // std::visit needs a matching overload for each alternative of the error detail, so a new kind
  // of error does not compile until it gets its text here.
  std::string operator()(const ProjectError::UnsupportedSchema& e) const {
    return "unsupported project schema (found " + debug_string(e.found) + ", expected " +
           debug_string(e.expected) + ")";
  }
  std::string operator()(const ProjectError::InvalidProjectFile& e) const {
    return "invalid project file: " + e.message;
  }
  std::string operator()(const ProjectError::UnknownTrack& e) const { return "unknown track: " + track(e.id); }
  std::string operator()(const ProjectError::UnknownMedia& e) const { return "unknown media: " + media(e.id); }
  std::string operator()(const ProjectError::UnknownClip& e) const { return "unknown clip: " + clip(e.id); }
  std::string operator()(const ProjectError::UnknownMarker& e) const { return "unknown marker: " + marker(e.id); }
  std::string operator()(const ProjectError::ClipOverlap& e) const {
    // The only text that uses the prefix; the kind mismatch below spells out "track" itself.
    return "clip overlaps an existing clip on " + on_track + track(e.track);
  }
  std::string operator()(const ProjectError::TrackKindMismatch& e) const {
    return "track " + track(e.track) + " (" + std::string(track_kind_name(e.kind)) + ") cannot hold this clip";
  }
  std::string operator()(const ProjectError::MediaInUse& e) const {
    return "media " + media(e.id) + " is still referenced by one or more clips";
  }
  std::string operator()(const ProjectError::SourceOutOfBounds&) const {
    return "source range is outside the media bounds";
  }
  std::string operator()(const ProjectError::InvalidTimeRange&) const {
    return "invalid time range (negative or zero duration where positive required)";
  }
  std::string operator()(const ProjectError::InvalidTransform& e) const { return "invalid transform: " + e.message; }
  std::string operator()(const ProjectError::InvalidParameter& e) const { return "invalid parameter: " + e.message; }
  std::string operator()(const ProjectError::RateMismatch& e) const {
    return "rate mismatch: expected " + debug_string(e.expected) + ", got " + debug_string(e.got);
  }
  std::string operator()(const ProjectError::TimeOverflow&) const { return "time arithmetic overflow"; }
};

}  // namespace

std::string ProjectError::to_string() const {
  // A generic lambda, so the same one can fill all four slots.
  const auto shown = [](auto id) { return id.display(); };
  return std::visit(Display{shown, shown, shown, shown, ""}, detail);
}

std::string ProjectError::to_string(const Timeline& timeline) const {
  const auto number = [](auto id) { return std::to_string(id.value); };
  // Holds a reference to the timeline, which is fine because the visitor is gone when this call
  // returns. Tracks appear by title, the other ids as bare numbers.
  const auto track = [&](TrackId id) { return timeline.track_title(id); };
  return std::visit(Display{track, number, number, number, "track "}, detail);
}

}  // namespace vantrel_models
