// Spins its object about one of its own local axes at a steady rate: an aeroplane's propeller.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "game/world/RotateAxis.h"

namespace game {

class SpinObject : public engine::Component {
 public:
  // Designer-set.
  float _rotateSpeed = 15.0f;  // degrees per second of scaled game time
  RotateAxis _rotateAxis = RotateAxis::Y;

 protected:
  void OnUpdate() override;
};

}  // namespace game
