#pragma once
// Numbers as the user types and reads them in value fields. Parsing is strict:
// an optional sign, decimal digits with at most one point, an optional decimal
// exponent; nothing else (no blanks inside, "inf", "nan", hex or trailing
// text), and the result must be finite. Spaces and tabs around the number are
// ignored: a space typed after a number is easily left there, and the number
// would otherwise be dropped. Formatting gives the shortest text that reads back
// to the same value, optionally rounded to a number of decimals with halves
// away from zero, as the user reads the digits (2.675 to two places is 2.68).
//
// Header-only so that both the worker side and the markup bridge use the one
// definition without linking each other.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel_ui::numbers {

namespace detail {

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when `text` is [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
inline bool well_formed(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && is_digit(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && is_digit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && is_digit(text[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == n;
}

// Rounds the plain decimal text `digits` (no sign, no exponent) to `decimals`
// places, halves up in magnitude.
inline std::string round_decimal_text(std::string digits, int decimals) {
  const std::size_t point = digits.find('.');
  if (point == std::string::npos) return digits;
  const std::size_t keep = point + 1 + static_cast<std::size_t>(decimals);
  if (digits.size() <= keep) return digits;
  const bool round_up = digits[keep] >= '5';
  digits.resize(keep);
  if (decimals == 0) digits.pop_back();  // drop the point
  if (!round_up) return digits;
  // Carry from the last kept digit leftwards, skipping the point.
  int i = static_cast<int>(digits.size()) - 1;
  for (; i >= 0; --i) {
    if (digits[i] == '.') continue;
    if (digits[i] == '9') {
      digits[i] = '0';
      continue;
    }
    ++digits[i];
    break;
  }
  if (i < 0) digits.insert(digits.begin(), '1');
  return digits;
}

inline std::string strip_fraction_zeros(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace detail

// The value of `text`, or nothing when it is not a plain finite decimal number.
inline std::optional<double> parse_number(std::string_view text) {
  constexpr std::string_view blanks = " \t";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
  if (!detail::well_formed(text)) return std::nullopt;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Out of range (1e400) is refused rather than read as infinity or zero.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value == 0.0 ? 0.0 : value;  // "-0" reads as 0
}

// `value` limited to [lo, hi]; a NaN value or bound, or lo > hi, gives nothing.
inline std::optional<double> clamp_number(double value, double lo, double hi) {
  if (std::isnan(value) || std::isnan(lo) || std::isnan(hi) || lo > hi) return std::nullopt;
  return std::clamp(value, lo, hi);
}

// Parses strictly, then limits the value to [lo, hi]. Nothing when the text is
// not a number or the range is not one.
inline std::optional<double> parse_clamped(std::string_view text, double lo, double hi) {
  const auto value = parse_number(text);
  if (!value) return std::nullopt;
  return clamp_number(*value, lo, hi);
}

// The shortest decimal text of `value`; with `decimals` >= 0, rounded to at
// most that many places (halves away from zero) and without trailing zeros.
// Never an exponent and never "-0". A value that is not finite has no text a
// field could show or read back, so it gives the empty string.
inline std::string format_number(double value, int decimals = -1) {
  if (!std::isfinite(value)) return {};
  char buffer[400];  // the longest fixed text of a double is under 330 chars
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
  if (ec != std::errc()) return {};
  std::string digits(buffer, end);
  if (decimals >= 0) digits = detail::round_decimal_text(std::move(digits), decimals);
  digits = detail::strip_fraction_zeros(std::move(digits));
  const bool zero = digits.find_first_not_of("0.") == std::string::npos;
  if (zero) return "0";
  return (value < 0 ? "-" : "") + digits;
}

// The text a value box shows for `value`, which the project stores in a
// 32-bit float or works out from one (a fraction of the canvas times its
// width, a gain times 100), rounded to `decimals` places (`format_number`).
// The value is first read to six significant digits, about the precision
// such a number keeps (a float holds a little over seven), so that the
// float's error does not decide a half: 1.005 stored reads back as
// 1.00499999523..., which times 100 would show as 100 where its digits round
// to 101, and the step that stored it would not show. A value whose six
// digits are not finer than half a unit of the box (a very large one), or
// any value when `decimals` < 0, is read as it is.
inline std::string format_stored(double value, int decimals) {
  if (decimals < 0 || !std::isfinite(value) || value == 0.0) return format_number(value, decimals);
  const double magnitude = std::floor(std::log10(std::fabs(value)));
  if (!(2.0 * std::pow(10.0, magnitude - 5.0) <= std::pow(10.0, -std::min(decimals, 300))))
    return format_number(value, decimals);
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  double read = value;
  if (ec == std::errc()) std::from_chars(buffer, end, read);
  return format_number(read, decimals);
}

// The places a value box shows when asked for `decimals`: 0, 1, or 2 for any
// other count.
inline int shown_places(int decimals) { return decimals == 0 ? 0 : decimals == 1 ? 1 : 2; }

// `step` as a whole number of the units a box showing `decimals` places
// shows, at least one, so that every step changes what the box shows (a step
// of 0.005 in a box of two places would show only every other time). A step
// that is not a positive number is left as it is.
inline double shown_step(double step, int decimals) {
  if (!(step > 0) || !std::isfinite(step)) return step;
  const double per_unit = std::pow(10.0, shown_places(decimals));
  return std::max(1.0, std::round(step * per_unit)) / per_unit;
}

// `value` moved by `steps` steps (`shown_step`) of a box showing `decimals`
// places, from the value as the box shows it (`format_stored`): every step
// lands on a unit the box shows, and moves what it shows by the step. A value
// that holds a fraction the box hides (12.4 shown as "12", a half as "1")
// would otherwise move the text by a step and a half, or by two units where a
// half crosses zero (0.5 shows as "1", and one step down, -0.5, as "-1"). The
// sum is read back to twelve digits, so that it shows as its decimals add up:
// 0.15 and one step of 0.01 is 0.16, not a binary 0.15999999999999998.
inline double stepped(double value, double steps, double step, int decimals) {
  double from = value;
  if (std::isfinite(value)) {
    const auto shown = parse_number(format_stored(value, shown_places(decimals)));
    if (shown) from = *shown;
  }
  const double sum = from + steps * shown_step(step, decimals);
  if (!std::isfinite(sum)) return sum;
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, sum, std::chars_format::general, 12);
  double out = sum;
  if (ec == std::errc()) std::from_chars(buffer, end, out);
  return out == 0.0 ? 0.0 : out;
}

}  // namespace vantrel_ui::numbers
