#pragma once
// Number texts of the messages written for the model.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>

#include "vantrel_models/time.hpp"

namespace vantrel_ai::detail {

// Ticks at `rate` as the seconds the model reads.
inline double seconds(std::int64_t ticks, vantrel_models::Rational rate) {
  if (rate.num == 0) return 0.0;
  return static_cast<double>(ticks) * (static_cast<double>(rate.den) / static_cast<double>(rate.num));
}

// Shortest decimal that reads back as the same double, never an exponent:
// 2.0 as "2", 0.5 as "0.5", NaN as "NaN", infinities as "inf" and "-inf".
inline std::string plain_number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

inline std::string plain_number_f32(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[80];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

inline std::string fixed(double v, int decimals, bool sign = false) {
  char buf[400];
  std::snprintf(buf, sizeof buf, sign ? "%+.*f" : "%.*f", decimals, v);
  return buf;
}

}  // namespace vantrel_ai::detail
