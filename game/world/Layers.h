// The physics layers the game tells objects apart by; contact handlers ignore every other layer.
#pragma once

#include <cstdint>

namespace game {

struct Layers {
  static constexpr int kSplash = 4;      // paint splashes the roller wipes
  static constexpr int kPlayfield = 10;  // the surface darts land on
  static constexpr int kBalloon = 11;    // objects with a Target
  static constexpr int kObstacle = 15;   // objects with a NonTarget (carriers included)

  // What the aim ray stops on: balloons and obstacles (0x8800).
  static constexpr uint32_t kAimMask = (1u << kBalloon) | (1u << kObstacle);
};

static_assert(Layers::kAimMask == 0x8800u);

}  // namespace game
