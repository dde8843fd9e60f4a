/*
 * Turns a balloon kind into its name; a value outside the four kinds, such as a cast 7, gives
 * "Unknown".
 */
#include "game/world/BalloonTypes.h"

namespace game {

std::string_view ToString(BalloonTypes type) {
  switch (type) {
    case BalloonTypes::Basic:
      return "Basic";
    case BalloonTypes::Bomb:
      return "Bomb";
    case BalloonTypes::Link:
      return "Link";
    case BalloonTypes::Dark:
      return "Dark";
  }
  return "Unknown";
}

}  // namespace game
