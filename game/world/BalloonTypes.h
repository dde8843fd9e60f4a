// The kinds of balloon and how each bursts: Basic (coloured burst and splash), Bomb (a blast that
// bursts its neighbours), Link (no effect of its own) and Dark (black burst; never counted toward
// a clear, and a dart that bursts one in play fails the stage).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/assets/FieldReader.h"

namespace game {

enum class BalloonTypes : int32_t { Basic = 0, Bomb = 1, Link = 2, Dark = 3 };

std::string_view ToString(BalloonTypes type);

}  // namespace game

template <>
struct engine::EnumNames<game::BalloonTypes> {
  static constexpr engine::EnumName<game::BalloonTypes> names[] = {
      {"Basic", game::BalloonTypes::Basic},
      {"Bomb", game::BalloonTypes::Bomb},
      {"Link", game::BalloonTypes::Link},
      {"Dark", game::BalloonTypes::Dark}};
};
