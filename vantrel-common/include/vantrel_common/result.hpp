/*
 * Holds either a value or an error in one object: callers test ok() before reading either side,
 * and a failing function returns an Err, which converts to the Result its signature names.
 */
#pragma once
// A value or an error, returned across component boundaries instead of throwing.
// Each component pairs it with its own error type, whose display text is part of
// its interface.

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace vantrel_common {

template <class E>
struct Err {
  E error;
};
template <class E>
Err(E) -> Err<E>;

template <class T, class E>
class [[nodiscard]] Result {
 public:
  // Built by index rather than by type, so T and E may be the same type; index 0 means success.
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  template <class U>
    requires std::is_constructible_v<E, U>
  Result(Err<U> e) : v_(std::in_place_index<1>, E(std::move(e.error))) {}

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  // A call on an error stops at the assert; under NDEBUG, std::get throws std::bad_variant_access
  // instead.
  T& value() & { assert(ok() && "value() of an error result"); return std::get<0>(v_); }
  const T& value() const& { assert(ok() && "value() of an error result"); return std::get<0>(v_); }
  T&& value() && { assert(ok() && "value() of an error result"); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const& { assert(!ok() && "error() of an ok result"); return std::get<1>(v_); }
  E&& error() && { assert(!ok() && "error() of an ok result"); return std::get<1>(std::move(v_)); }

  // Copies the held value, even out of a temporary Result, so T must be copyable.
  T value_or(T fallback) const& { return ok() ? std::get<0>(v_) : std::move(fallback); }

 private:
  std::variant<T, E> v_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class U>
    requires std::is_constructible_v<E, U>
  Result(Err<U> e) : err_(true), e_(std::move(e.error)) {}

  bool ok() const noexcept { return !err_; }
  explicit operator bool() const noexcept { return ok(); }
  const E& error() const& { assert(err_ && "error() of an ok result"); return e_; }
  E&& error() && { assert(err_ && "error() of an ok result"); return std::move(e_); }

 private:
  bool err_ = false;
  // Present on success too, so E must be default-constructible here, which the general template
  // does not require.
  E e_{};
};

}  // namespace vantrel_common
