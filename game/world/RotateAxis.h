// The local axis a spinning part turns about.
#pragma once

#include <cstdint>

#include "engine/assets/FieldReader.h"

namespace game {

enum class RotateAxis : int32_t { X = 0, Y = 1, Z = 2 };

}  // namespace game

template <>
struct engine::EnumNames<game::RotateAxis> {
  static constexpr engine::EnumName<game::RotateAxis> names[] = {
      {"X", game::RotateAxis::X}, {"Y", game::RotateAxis::Y}, {"Z", game::RotateAxis::Z}};
};
