// The kinds of carrier: a trolly that carries a balloon, a tank with hit points that explodes
// and is flung, and an aeroplane that is shot down and crashes.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/assets/FieldReader.h"

namespace game {

enum class TrollyTypes : int32_t { trolly = 0, tank = 1, airPlane = 2 };

constexpr std::string_view ToString(TrollyTypes type) {
  switch (type) {
    case TrollyTypes::trolly:
      return "trolly";
    case TrollyTypes::tank:
      return "tank";
    case TrollyTypes::airPlane:
      return "airPlane";
  }
  return "unknown";
}

}  // namespace game

template <>
struct engine::EnumNames<game::TrollyTypes> {
  static constexpr engine::EnumName<game::TrollyTypes> names[] = {
      {"trolly", game::TrollyTypes::trolly},
      {"tank", game::TrollyTypes::tank},
      {"airPlane", game::TrollyTypes::airPlane}};
};
