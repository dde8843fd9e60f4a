// The throw model: the ballistic arc a released dart flies. The dart leaves with no vertical
// speed and a horizontal speed chosen so that, falling freely, it passes over the aimed point
// when it has dropped to that point's height; it then flies on along the same parabola until
// something stops it. The dart throws by it and the landing preview draws by it, so what the
// player is shown is where the dart comes down.
//
// Pure functions of their arguments; Landing reads the physics world through ray casts only.
#pragma once

#include <glm/glm.hpp>
#include <optional>

#include "engine/core/Handle.h"

namespace engine {
class Object;
class PhysicsWorld;
}  // namespace engine

namespace game {

class ThrowModel {
 public:
  // A throw needs the start above the target; closer than this counts as this high, so that a
  // throw level with (or below) its target flies fast and flat instead of dividing by zero.
  static constexpr float kMinDrop = 0.01f;
  // How far the landing search follows an arc that meets nothing (seconds of flight) and the
  // length of each step of it, seconds.
  static constexpr float kMaxLandingSeconds = 6.0f;
  static constexpr float kLandingStep = 1.0f / 30.0f;

  struct Launch {
    glm::vec3 velocity{0};  // horizontal, towards the target
    float flyTime = 0;      // seconds until the dart is over the target
  };

  // The launch from `from` that passes over `to` under `gravity` (its y negative). Without
  // downward gravity there is no arc: the dart is let go where it is (zero speed and time).
  static Launch Aim(const glm::vec3& from, const glm::vec3& to, float gravity);

  // The first balloon or obstacle a flight meets: what a dart on it bursts first or sticks in.
  struct Meeting {
    engine::Ref<engine::Object> object;  // the balloon's Target object, or the obstacle's collider
    bool balloon = false;                // else an obstacle
    glm::vec3 point{0};
    glm::vec3 normal{0};  // of the surface met, away from it
    float seconds = 0;    // of flight until then
  };

  // One flight: the parabola from a launch, where a balloon that drops darts straight down
  // (Target::isDownDir) turned it into a vertical fall, if one did, and the first balloon or
  // obstacle it meets, if any.
  struct Flight {
    glm::vec3 from{0};
    glm::vec3 velocity{0};
    float gravity = 0;
    bool dropped = false;
    float dropTime = 0;  // seconds of flight when the drop began
    glm::vec3 dropPoint{0};
    float dropSpeed = 0;  // vertical speed kept at the drop
    std::optional<Meeting> first;

    // Where the dart is `seconds` after the launch.
    glm::vec3 At(float seconds) const;
  };

  struct Landing {
    glm::vec3 point{0};  // where the flight first meets what stops a dart
    float seconds = 0;   // of flight until then
  };
  // Follows `flight` until it meets the playfield or an obstacle (what a dart's tip stops on). A
  // balloon on the way that drops darts straight down sends the rest of the flight vertically
  // from where the arc meets it, as it does a real dart; `flight` then records that drop, and
  // the first balloon (one not yet burst) or obstacle on the way. Nothing, when the flight comes
  // down on nothing within kMaxLandingSeconds (it may still have met a balloon).
  static std::optional<Landing> FindLanding(engine::PhysicsWorld& physics, Flight& flight);
};

}  // namespace game
