// std::from_chars for every number type on every C++ library: where the library lacks the
// floating-point overloads (the browser build's), they come from strtod in the C locale with
// from_chars' contract kept (no leading space or '+', no hex prefix, the value untouched on
// failure, out of range reported).
#pragma once

#include <charconv>
#include <system_error>
#include <type_traits>

namespace engine {

// The strtod path itself, so that a test can hold it to the standard function.
std::from_chars_result FromCharsViaStrtod(const char* first, const char* last, double& value);
std::from_chars_result FromCharsViaStrtod(const char* first, const char* last, float& value);

template <class T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
#if !defined(__cpp_lib_to_chars)
  if constexpr (std::is_floating_point_v<T>) {
    return FromCharsViaStrtod(first, last, value);
  } else
#endif
  {
    return std::from_chars(first, last, value);
  }
}

}  // namespace engine
