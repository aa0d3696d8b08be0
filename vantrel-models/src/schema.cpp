/*
 * Names track kinds and their lanes, and prints a project's schema as readable text. A lane's
 * short name is a kind prefix and a number, such as ADJ2; one function writes it, one tests for it
 * and one turns longer spellings into it, all from the same prefix table. The schema printer
 * passes its strings through an ICU-based quoting function that makes unseen characters visible.
 */
#include <vantrel_models/schema.hpp>
#include <vantrel_models/track_kind.hpp>

#include <cstdio>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vantrel_models {

ProjectSchema ProjectSchema::current() { return ProjectSchema{2, "vantrel.project", {}}; }

std::string_view track_kind_name(TrackKind kind) noexcept {
  switch (kind) {
    case TrackKind::Video: return "Video";
    case TrackKind::Audio: return "Audio";
    case TrackKind::Text: return "Text";
    case TrackKind::Sticker: return "Sticker";
    case TrackKind::Effect: return "Effect";
    case TrackKind::Filter: return "Filter";
    case TrackKind::Adjustment: return "Adjustment";
  }
  // Reached only by a value outside the enumerators, such as one cast from a number; lane_prefix
  // falls back to Video in the same way.
  return "Video";
}

namespace {
const char* lane_prefix(TrackKind kind) noexcept {
  switch (kind) {
    case TrackKind::Video: return "V";
    case TrackKind::Audio: return "A";
    case TrackKind::Text: return "T";
    case TrackKind::Sticker: return "ST";
    case TrackKind::Effect: return "FX";
    case TrackKind::Filter: return "F";
    case TrackKind::Adjustment: return "ADJ";
  }
  return "V";
}
}  // namespace

std::string lane_name(TrackKind kind, std::size_t number) { return lane_prefix(kind) + std::to_string(number); }

namespace {
// A lane's number as lane_name writes it: digits, no leading zero.
bool lane_number(std::string_view number) noexcept {
  // Eighteen digits always fit a signed 64-bit integer. A lone 0 is refused too, so lane numbers
  // start at 1.
  if (number.empty() || number.size() > 18 || number.front() == '0') return false;
  return number.find_first_not_of("0123456789") == std::string_view::npos;
}
}  // namespace

bool is_lane_name(TrackKind kind, std::string_view name) noexcept {
  const std::string_view prefix = lane_prefix(kind);
  return name.starts_with(prefix) && lane_number(name.substr(prefix.size()));
}

// Maps a long or short spelling to the short one and returns any other name unchanged. "Sticker 4"
// loses the word, then one space, and gives "ST4"; "Video 04" stays as it is because of the
// leading zero.
std::string lane_reading(std::string_view name) {
  static constexpr TrackKind kinds[] = {TrackKind::Video,  TrackKind::Audio,  TrackKind::Text,      TrackKind::Sticker,
                                        TrackKind::Effect, TrackKind::Filter, TrackKind::Adjustment};
  for (TrackKind kind : kinds) {
    for (const std::string_view word : {track_kind_name(kind), std::string_view(lane_prefix(kind))}) {
      if (!name.starts_with(word)) continue;
      std::string_view number = name.substr(word.size());
      if (number.starts_with(' ')) number.remove_prefix(1);
      // A matching start is not enough: ADJ1 also begins with the Audio prefix A, but DJ1 is no
      // number, so the search goes on to Adjustment.
      if (lane_number(number)) return lane_prefix(kind) + std::string(number);
    }
  }
  return std::string(name);
}

namespace {

// A plain space is the one separator left as it is. A no-break space or a combining mark could be
// mistaken for something else or merge with its neighbour, so it is escaped.
bool needs_unicode_escape(UChar32 c) {
  if (c == ' ') return false;
  const int8_t cat = u_charType(c);
  switch (cat) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string quoted_string(std::string_view text) {
  std::string out = "\"";
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    const int32_t begin = i;
    U8_NEXT(s, i, length, c);
    if (c < 0) c = 0xFFFD;  // an invalid byte sequence shows as the replacement character
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case 0: out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      default: break;
    }
    if (needs_unicode_escape(c)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out += buf;
    } else if (c == 0xFFFD && text.substr(begin, 3) != "\xEF\xBF\xBD") {
      // Only ill-formed input comes here; a U+FFFD that is really in the text is copied by the
      // branch below.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(begin, i - begin));
    }
  }
  out += '"';
  return out;
}

std::string debug_string(const ProjectSchema& schema) {
  std::string out = "ProjectSchema { version: " + std::to_string(schema.version) +
                    ", kind: " + quoted_string(schema.kind) + ", extensions: [";
  for (size_t i = 0; i < schema.extensions.size(); ++i) {
    if (i) out += ", ";
    out += quoted_string(schema.extensions[i]);
  }
  out += "] }";
  return out;
}

}  // namespace vantrel_models
