// Where a dart is in its life: held at the finger, flying, or landed.
#pragma once

#include <cstdint>
#include <string_view>

namespace game {

enum class DartStates : int32_t { Idle = 0, Fly = 1, End = 2 };

std::string_view ToString(DartStates state);

}  // namespace game
