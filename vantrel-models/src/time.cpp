/*
 * Does integer arithmetic on tick counts, each tied to a rate given as a fraction. Sums go through
 * overflow-checking helpers, and rate changes through one 128-bit function that yields no value
 * when the result leaves 64 bits. The methods on top choose what that means: a project error, or
 * the nearest end of the 64-bit range.
 */
#include <vantrel_models/time.hpp>

#include <limits>

#include <vantrel_models/error.hpp>

namespace vantrel_models {
namespace {

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

std::optional<int64_t> narrow(i128 v) noexcept {
  if (v > static_cast<i128>(kMax) || v < static_cast<i128>(kMin)) return std::nullopt;
  return static_cast<int64_t>(v);
}

}  // namespace

std::string debug_string(Rational r) {
  return "Rational { num: " + std::to_string(r.num) + ", den: " + std::to_string(r.den) + " }";
}

std::optional<int64_t> checked_add_ticks(int64_t a, int64_t b) noexcept {
  int64_t out;
  if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
  return out;
}

std::optional<int64_t> checked_sub_ticks(int64_t a, int64_t b) noexcept {
  int64_t out;
  if (__builtin_sub_overflow(a, b, &out)) return std::nullopt;
  return out;
}

// Rounds to the nearest tick, halves away from zero. From 24/1 to 30/1, 2 ticks are 60 / 24 = 2.5;
// (60 + 12) / 24 gives 3, and -2 gives -3. A rate that is not positive yields 0 before any
// division.
std::optional<int64_t> rescale_ticks(int64_t value, Rational from, Rational to) noexcept {
  if (!from.positive() || !to.positive()) return 0;
  if (from == to) return value;
  // value × (to.num × from.den) / (to.den × from.num); both factors are
  // products of positive 32-bit numbers, so they fit in 64 bits unsigned and
  // the product with a 64-bit value fits in 128 bits.
  const u128 mul = static_cast<u128>(static_cast<uint64_t>(to.num) * static_cast<uint64_t>(from.den));
  const u128 div = static_cast<u128>(static_cast<uint64_t>(to.den) * static_cast<uint64_t>(from.num));
  const bool negative = value < 0;
  // Widened before negating, since the smallest 64-bit value has no positive counterpart in 64
  // bits.
  const u128 magnitude = negative ? static_cast<u128>(-(static_cast<i128>(value))) : static_cast<u128>(value);
  const u128 p = magnitude * mul;
  const u128 q = (p + div / 2) / div;
  if (negative) {
    // The negative side reaches one further than the positive one, so a magnitude of kMax + 1
    // still fits as kMin.
    if (q > static_cast<u128>(kMax) + 1) return std::nullopt;
    return narrow(-static_cast<i128>(q));
  }
  if (q > static_cast<u128>(kMax)) return std::nullopt;
  return static_cast<int64_t>(q);
}

ProjectResult<RationalTime> RationalTime::checked_add(const RationalTime& other) const {
  if (rate != other.rate) return project_error(ProjectError::RateMismatch{other.rate, rate});
  auto sum = checked_add_ticks(value, other.value);
  if (!sum) return project_error(ProjectError::TimeOverflow{});
  return RationalTime{*sum, rate};
}

RationalTime RationalTime::rescale(Rational target) const {
  auto v = rescale_ticks(value, rate, target);
  // The scale is positive, so the sign of value tells which end was passed.
  if (!v) return RationalTime{value < 0 ? kMin : kMax, target};
  return RationalTime{*v, target};
}

ProjectResult<RationalTime> RationalTime::checked_rescale(Rational target) const {
  auto v = rescale_ticks(value, rate, target);
  if (!v) return project_error(ProjectError::TimeOverflow{});
  return RationalTime{*v, target};
}

int64_t TimeRange::end_value() const noexcept {
  auto e = checked_add_ticks(start.value, duration.value);
  // A sum overflows only when both parts have the same sign, so the duration's sign alone picks
  // the end.
  if (!e) return duration.value < 0 ? kMin : kMax;
  return *e;
}

// Unlike rescale_ticks, this drops the fraction: at speed 1/2, 5 ticks give 2 and -5 give -2.
ProjectResult<int64_t> scale_by_speed(int64_t ticks, Rational speed) {
  if (speed.num < 1 || speed.den < 1) return invalid_parameter("speed must be positive");
  const i128 p = static_cast<i128>(ticks) * speed.num;
  auto out = narrow(p / speed.den);  // C++ division truncates toward zero
  if (!out) return project_error(ProjectError::TimeOverflow{});
  return *out;
}

}  // namespace vantrel_models
