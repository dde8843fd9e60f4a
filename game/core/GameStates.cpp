/*
 * Maps each state to its enumerator's spelling. The views point at string literals, so they stay
 * valid for the whole run.
 */
#include "game/core/GameStates.h"

namespace game {

std::string_view ToString(GameStates state) {
  switch (state) {
    case GameStates::GameLoading:
      return "GameLoading";
    case GameStates::Lobby:
      return "Lobby";
    case GameStates::InGame:
      return "InGame";
    case GameStates::InGameNext:
      return "InGameNext";
    case GameStates::Result:
      return "Result";
  }
  // Reached only by a number cast to the enum that matches no enumerator. With no default label,
  // compilers can warn when a new state lacks a case.
  return "?";
}

std::string_view ToString(SubGameStates state) {
  switch (state) {
    case SubGameStates::None:
      return "None";
    case SubGameStates::InGame_Prepare:
      return "InGame_Prepare";
    case SubGameStates::InGame_Play:
      return "InGame_Play";
    case SubGameStates::InGame_Success:
      return "InGame_Success";
    case SubGameStates::InGame_Fail:
      return "InGame_Fail";
  }
  return "?";
}

}  // namespace game
