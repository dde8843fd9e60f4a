// What the aim is doing: resting, waiting while a dart is held, or following a throw.
#pragma once

#include <cstdint>
#include <string_view>

namespace game {

enum class AimState : int32_t { idle = 0, move = 1, throwing = 2 };

std::string_view ToString(AimState state);

}  // namespace game
