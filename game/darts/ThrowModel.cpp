#include "game/darts/ThrowModel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/world/Layers.h"
#include "game/world/Target.h"

namespace game {

namespace {

// What stops a dart's tip, and what a dart bursts on its way.
constexpr uint32_t kStopMask = (1u << Layers::kPlayfield) | (1u << Layers::kObstacle);
constexpr uint32_t kBalloonMask = 1u << Layers::kBalloon;

// Each step reaches this far past its end: a step that ends exactly on a surface would otherwise
// miss it, and the next one, starting on (or a hair inside) it, would miss it too.
constexpr float kStepOverreach = 0.01f;

// The first thing on the straight step from `a` to `b` that `mask` selects, and how far along the
// step it lies (0..1, a little more for a surface just past its end).
std::optional<engine::RaycastHit> Cast(engine::PhysicsWorld& physics, const glm::vec3& a,
                                       const glm::vec3& b, uint32_t mask) {
  const glm::vec3 step = b - a;
  const float length = glm::length(step);
  if (!(length > 1e-6f)) return std::nullopt;
  auto hit = physics.Raycast(a, step / length, length + kStepOverreach, mask);
  if (hit) hit->distance /= length;
  return hit;
}

// A balloon the dart would burst: one not burst yet.
const Target* LiveBalloon(const engine::RaycastHit& hit) {
  const Target* target = hit.object ? hit.object->GetComponent<Target>() : nullptr;
  return target && !target->IsInactived() ? target : nullptr;
}

ThrowModel::Meeting MeetingAt(const engine::RaycastHit& hit, bool balloon, float seconds) {
  return {hit.objectRef, balloon, hit.point, hit.normal, seconds};
}

}  // namespace

ThrowModel::Launch ThrowModel::Aim(const glm::vec3& from, const glm::vec3& to, float gravity) {
  if (!(gravity < 0)) return {};
  const float d = glm::distance(glm::vec2(from.x, from.z), glm::vec2(to.x, to.z));
  const float drop = std::max(from.y - to.y, kMinDrop);
  Launch launch;
  // Free fall from rest: with a drop of 5 and gravity -10 the time is sqrt(5 * -2 / -10) = 1
  // second, so a target 3 away horizontally needs speed 3.
  launch.flyTime = std::sqrt(drop * -2.0f / gravity);
  glm::vec3 heading = to - from;
  heading.y = 0;
  // Straight above the target there is no heading to normalise; the velocity stays zero and only
  // the fall time is set.
  if (d > 0) launch.velocity = heading / glm::length(heading) * (d / launch.flyTime);
  return launch;
}

glm::vec3 ThrowModel::Flight::At(float seconds) const {
  if (dropped && seconds > dropTime) {
    const float t = seconds - dropTime;
    return dropPoint + glm::vec3(0, dropSpeed * t + 0.5f * gravity * t * t, 0);
  }
  return from + velocity * seconds + glm::vec3(0, 0.5f * gravity * seconds * seconds, 0);
}

std::optional<ThrowModel::Landing> ThrowModel::FindLanding(engine::PhysicsWorld& physics,
                                                           Flight& flight) {
  flight.dropped = false;
  flight.first.reset();
  for (float t = 0; t < kMaxLandingSeconds;) {
    const float next = t + kLandingStep;
    const glm::vec3 a = flight.At(t), b = flight.At(next);
    const auto stop = Cast(physics, a, b, kStopMask);
    // A dart bursts every balloon on its way; after a drop it meets no new one first.
    if (!flight.dropped) {
      const auto balloon = Cast(physics, a, b, kBalloonMask);
      const Target* target = balloon ? LiveBalloon(*balloon) : nullptr;
      if (target && (!stop || balloon->distance < stop->distance)) {
        const float at = t + kLandingStep * balloon->distance;
        if (!flight.first) flight.first = MeetingAt(*balloon, true, at);
        if (target->isDownDir) {
          // From the balloon on, the dart keeps its vertical speed and loses the horizontal one.
          flight.dropped = true;
          flight.dropTime = at;
          flight.dropPoint = balloon->point;
          flight.dropSpeed = flight.velocity.y + flight.gravity * flight.dropTime;
          t = flight.dropTime;
          continue;
        }
      }
    }
    if (stop) {
      const bool obstacle = stop->object && stop->object->GetLayer() == Layers::kObstacle;
      const float at = t + kLandingStep * stop->distance;
      if (!flight.first && obstacle) flight.first = MeetingAt(*stop, false, at);
      return Landing{stop->point, at};
    }
    t = next;
  }
  return std::nullopt;
}

}  // namespace game
