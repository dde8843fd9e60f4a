// Numbers read from a JSON file the simulator wrote and may find edited or damaged: the JSON
// library converts silently (2.5 read as 2, -1 as the largest unsigned number, 1e20 into an int
// is undefined), so each value is taken only when it is of the kind and range asked for.
// Otherwise they throw std::runtime_error naming the field; the readers catch it and add the file.
#pragma once

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>

namespace app::sim {

// `object[key]` as a T, refused unless it is a whole number T can hold; `path` is put before the
// key in the message ("config.").
template <class T>
T WholeNumber(const nlohmann::json& object, const char* key, const std::string& path = {}) {
  const nlohmann::json& value = object.at(key);
  if (value.is_number_unsigned()) {
    if (const auto u = value.get<uint64_t>(); std::in_range<T>(u)) return static_cast<T>(u);
  } else if (value.is_number_integer()) {
    if (const auto i = value.get<int64_t>(); std::in_range<T>(i)) return static_cast<T>(i);
  }
  throw std::runtime_error(path + key + " is " + value.dump() +
                           (value.is_number_integer() ? ", out of range" : ", not a whole number"));
}

// `object[key]` as a finite number.
inline double FiniteNumber(const nlohmann::json& object, const char* key,
                           const std::string& path = {}) {
  const nlohmann::json& value = object.at(key);
  if (value.is_number() && std::isfinite(value.get<double>())) return value.get<double>();
  throw std::runtime_error(path + key + " is " + value.dump() + ", not a number");
}

}  // namespace app::sim
