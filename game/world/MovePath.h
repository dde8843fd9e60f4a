// A carrier's route: the route object travels for ever along a smooth curve through designer
// waypoints, driven by one endless tween, and turns about the world's up axis to face where it
// goes. Carriers ride it as children placed at its origin.
//
// The waypoints are offsets from where the route object is made (its template position), in
// world axes; the curve passes through each of them, leg i (waypoint i to i + 1) taking
// durations[i] seconds. A closed route runs from the last waypoint back to the first; an open one
// jumps back to the first waypoint when it reaches the last. A carrier faces the way its route
// first heads when it appears, so every route should set out along +x (see the carriers' rotation).
#pragma once

#include <glm/glm.hpp>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

namespace game {

class MovePath : public engine::Component {
 public:
  struct Pose {
    glm::vec3 offset{0};   // from where the route began
    glm::vec3 heading{0};  // horizontal unit direction of travel; zero where it has none
  };

  // One pass over every leg.
  float LapSeconds() const;
  // Where the route is `seconds` into a lap (wrapped into the lap).
  Pose Evaluate(float seconds) const;
  // Seconds into the current lap.
  float Time() const { return time_; }

  // Designer-set; the loader checks that there are at least two waypoints and that every
  // duration is above zero.
  std::vector<glm::vec3> waypoints;
  std::vector<float> durations{4.0f};  // a leg beyond the list takes the last duration
  bool closed = true;
  bool faceTravel = true;

 protected:
  // Made live by the catalogue: takes its start pose at once, so that whoever adopts it in the
  // same frame sees it where it starts, and moves from the next frame on.
  void OnCreate() override;

 private:
  int LegCount() const;
  float LegSeconds(int leg) const;
  glm::vec3 Point(int index) const;
  void Apply(float seconds);

  glm::vec3 origin_{0};
  float time_ = 0;
  engine::Tween tween_;
};

}  // namespace game
