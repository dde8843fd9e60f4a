#include "game/world/MovePath.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/tween/TweenSystem.h"

namespace game {

int MovePath::LegCount() const {
  const int n = static_cast<int>(waypoints.size());
  if (n < 2) return 0;
  return closed ? n : n - 1;
}

float MovePath::LegSeconds(int leg) const {
  if (durations.empty()) return 1.0f;
  const size_t i = std::min(static_cast<size_t>(leg), durations.size() - 1);
  return std::max(durations[i], 1e-3f);
}

float MovePath::LapSeconds() const {
  float total = 0;
  for (int leg = 0; leg < LegCount(); ++leg) total += LegSeconds(leg);
  return total;
}

// The waypoint `index` (wrapping round a closed route); an open route's ends are continued
// straight on, so that it sets out towards its second waypoint and arrives from its last but one.
glm::vec3 MovePath::Point(int index) const {
  const int n = static_cast<int>(waypoints.size());
  if (closed) return waypoints[static_cast<size_t>(((index % n) + n) % n)];
  if (index < 0) return 2.0f * waypoints[0] - waypoints[1];
  if (index >= n)
    return 2.0f * waypoints[static_cast<size_t>(n - 1)] - waypoints[static_cast<size_t>(n - 2)];
  return waypoints[static_cast<size_t>(index)];
}

MovePath::Pose MovePath::Evaluate(float seconds) const {
  const int legs = LegCount();
  if (legs == 0) return {waypoints.empty() ? glm::vec3(0) : waypoints.front(), glm::vec3(0)};
  const float lap = LapSeconds();
  float t = std::fmod(seconds, lap);
  if (t < 0) t += lap;
  int leg = 0;
  while (leg < legs - 1 && t >= LegSeconds(leg)) t -= LegSeconds(leg++);
  const float u = std::clamp(t / LegSeconds(leg), 0.0f, 1.0f);

  // Uniform Catmull-Rom through the leg's two waypoints and their neighbours.
  const glm::vec3 p0 = Point(leg - 1), p1 = Point(leg), p2 = Point(leg + 1), p3 = Point(leg + 2);
  const glm::vec3 a = 2.0f * p1;
  const glm::vec3 b = p2 - p0;
  const glm::vec3 c = 2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3;
  const glm::vec3 d = -p0 + 3.0f * p1 - 3.0f * p2 + p3;
  Pose pose;
  pose.offset = 0.5f * (a + u * (b + u * (c + u * d)));
  glm::vec3 tangent = 0.5f * (b + u * (2.0f * c + u * 3.0f * d));
  tangent.y = 0;
  const float length = glm::length(tangent);
  if (length > 1e-5f) pose.heading = tangent / length;
  return pose;
}

void MovePath::Apply(float seconds) {
  time_ = seconds;
  const Pose pose = Evaluate(seconds);
  engine::Object& object = GetObject();
  object.SetWorldPosition(origin_ + pose.offset);
  // Forward is +z: the yaw that turns +z onto the heading.
  if (faceTravel && pose.heading != glm::vec3(0))
    object.SetWorldRotation(
        glm::angleAxis(std::atan2(pose.heading.x, pose.heading.z), glm::vec3(0, 1, 0)));
}

void MovePath::OnCreate() {
  if (LegCount() == 0) return;
  origin_ = GetObject().GetWorldPosition();
  Apply(0);
  const float lap = LapSeconds();
  // Linear in time: each leg keeps an even pace, and the lap joins up without a pause.
  tween_ = engine::Tweens(*this)
               .DoFloat([] { return 0.0f; }, [this](float t) { Apply(t); }, lap, lap, this)
               .SetEase(engine::Ease::Linear)
               .SetLoops(-1);
}

}  // namespace game
