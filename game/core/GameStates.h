// The game state and the sub-game state that the two state subjects of GameManager carry.
#pragma once

#include <cstdint>
#include <string_view>

namespace game {

enum class GameStates : int32_t {
  GameLoading = 0,
  Lobby = 1,
  InGame = 2,
  InGameNext = 3,
  Result = 4
};

enum class SubGameStates : int32_t {
  None = 0,
  InGame_Prepare = 1,
  InGame_Play = 2,
  InGame_Success = 3,
  InGame_Fail = 4,
};

std::string_view ToString(GameStates state);
std::string_view ToString(SubGameStates state);

}  // namespace game
