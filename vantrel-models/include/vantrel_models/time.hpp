#pragma once
// Exact time: rates as unreduced ratios of 32-bit integers, tick counts at a
// rate, half-open ranges, and the checked arithmetic every edit relies on.
// Nothing here uses floating-point seconds.

#include <cstdint>
#include <optional>
#include <string>

#include <vantrel_common/result.hpp>

namespace vantrel_models {

struct ProjectError;
template <class T>
using ProjectResult = vantrel_common::Result<T, ProjectError>;

// A rate (num/den ticks per second) or a plain ratio such as a clip speed.
// Stored exactly as given: 60/2 and 30/1 are different rates.
struct Rational {
  int32_t num = 0;
  int32_t den = 1;

  // Usable as a divisor or conversion rate: both parts above zero.
  bool positive() const noexcept { return num > 0 && den > 0; }
  bool operator==(const Rational&) const = default;
};

// "Rational { num: 30, den: 1 }", the form used inside error texts.
std::string debug_string(Rational r);

// A point or length of `value` ticks at `rate`.
struct RationalTime {
  int64_t value = 0;
  Rational rate;

  // The sum at the rate of *this; RateMismatch (expected = other's rate) when
  // the rates differ, TimeOverflow when the sum leaves signed 64 bits.
  ProjectResult<RationalTime> checked_add(const RationalTime& other) const;

  // The same instant at `target`, rounded half away from zero. A rate with a
  // part that is zero or negative gives 0. Never fails: a value that does not
  // fit in 64 bits saturates (use checked_rescale where that must be an error).
  RationalTime rescale(Rational target) const;
  // As rescale, but a result beyond signed 64 bits is TimeOverflow.
  ProjectResult<RationalTime> checked_rescale(Rational target) const;

  bool operator==(const RationalTime&) const = default;
};

// A half-open interval [start, start + duration), at the rate of `start`.
struct TimeRange {
  RationalTime start;
  RationalTime duration;

  // start.value + duration.value, saturating at the 64-bit limits.
  int64_t end_value() const noexcept;
  bool operator==(const TimeRange&) const = default;
};

// Checked 64-bit tick arithmetic; nullopt on overflow.
std::optional<int64_t> checked_add_ticks(int64_t a, int64_t b) noexcept;
std::optional<int64_t> checked_sub_ticks(int64_t a, int64_t b) noexcept;

// `value` converted from rate `from` to rate `to` exactly in 128 bits, rounded
// half away from zero; 0 when a part of either rate is not positive, `value`
// itself when the rates are equal; nullopt when the result leaves 64 bits.
std::optional<int64_t> rescale_ticks(int64_t value, Rational from, Rational to) noexcept;

// ticks × num / den computed in 128 bits, truncated toward zero: the linear
// speed scaling of clip edits. InvalidParameter "speed must be positive" for a
// ratio with a part below 1, TimeOverflow when the result leaves 64 bits.
ProjectResult<int64_t> scale_by_speed(int64_t ticks, Rational speed);

}  // namespace vantrel_models
