#include <vantrel_models/generator.hpp>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace vantrel_models {

std::string text_case_apply(TextCase text_case, std::string_view text) {
  if (text_case == TextCase::Normal) return std::string(text);
  const icu::UnicodeString input =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // The root locale: language-neutral full case mapping.
  const icu::Locale& root = icu::Locale::getRoot();
  icu::UnicodeString output;
  switch (text_case) {
    case TextCase::Upper:
      output = input;
      output.toUpper(root);
      break;
    case TextCase::Lower:
      output = input;
      output.toLower(root);  // applies the final-sigma rule
      break;
    case TextCase::Title: {
      // Per character: upper case at a word start (after white space or at the
      // beginning), lower case elsewhere; white space is kept as it is.
      bool word_start = true;
      for (int32_t i = 0; i < input.length();) {
        const UChar32 c = input.char32At(i);
        const int32_t next = input.moveIndex32(i, 1);
        icu::UnicodeString one(input, i, next - i);
        if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
          output += one;
          word_start = true;
        } else {
          if (word_start) {
            one.toUpper(root);
          } else {
            one.toLower(root);
          }
          output += one;
          word_start = false;
        }
        i = next;
      }
      break;
    }
    case TextCase::Normal:
      break;
  }
  std::string out;
  output.toUTF8String(out);
  return out;
}

}  // namespace vantrel_models
