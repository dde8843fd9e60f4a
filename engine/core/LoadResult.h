// The outcome of reading designer data: a value, or one line saying which file, object and field
// is wrong and how. Loaders return it instead of throwing, so the caller decides what to do.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace engine {

// One line: "<file>: <object path>: <field>: <what is wrong>".
struct LoadError {
  std::string message;
};

template <class T>
class [[nodiscard]] LoadResult {
 public:
  LoadResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  LoadResult(LoadError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool Ok() const { return state_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  T& Value() {
    assert(Ok() && "Value() of a failed load");
    return std::get<0>(state_);
  }
  const T& Value() const {
    assert(Ok() && "Value() of a failed load");
    return std::get<0>(state_);
  }
  T& operator*() { return Value(); }
  const T& operator*() const { return Value(); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }

  const LoadError& Error() const {
    assert(!Ok() && "Error() of a successful load");
    return std::get<1>(state_);
  }

 private:
  std::variant<T, LoadError> state_;
};

template <>
class [[nodiscard]] LoadResult<void> {
 public:
  LoadResult() = default;
  LoadResult(LoadError error) : error_(std::move(error)) {}

  bool Ok() const { return !error_; }
  explicit operator bool() const { return Ok(); }
  const LoadError& Error() const {
    assert(!Ok() && "Error() of a successful load");
    return *error_;
  }

 private:
  std::optional<LoadError> error_;
};

}  // namespace engine
