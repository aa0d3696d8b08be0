#pragma once
// UTF-8 helpers for settings text.

#include <string>
#include <string_view>

namespace vantrel_settings::text {

// Whether the bytes are well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// True when every character has the Unicode White_Space property (an empty text
// included). Ill-formed bytes count as something other than white space.
bool is_blank(std::string_view utf8);

}  // namespace vantrel_settings::text
