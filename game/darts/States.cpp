/*
 * Maps the dart and aim states to their names as text; a value outside the listed cases gives "?",
 * so the result can be printed without a check.
 */
#include "game/darts/AimState.h"
#include "game/darts/DartStates.h"

namespace game {

std::string_view ToString(DartStates state) {
  switch (state) {
    case DartStates::Idle:
      return "Idle";
    case DartStates::Fly:
      return "Fly";
    case DartStates::End:
      return "End";
  }
  return "?";
}

std::string_view ToString(AimState state) {
  switch (state) {
    case AimState::idle:
      return "idle";
    case AimState::move:
      return "move";
    case AimState::throwing:
      return "throwing";
  }
  return "?";
}

}  // namespace game
