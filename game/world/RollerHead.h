// The roller's head: it spins as it rolls and, through its trigger, shrinks to nothing every
// splash, balloon (without bursting it) and obstacle it passes, with a light haptic pulse for
// each thing it touches. Its trigger needs a kinematic body to meet splashes without one.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Required.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class ThirdPartyManager;

class RollerHead : public engine::Component {
 public:
  // Per frame, not per second: the spin is a look, tied to the frame rate on purpose.
  static constexpr float kSpinDegreesPerFrame = 20.0f;

  void Inject(engine::Container& container) override;

  // Designer-set.
  engine::Ref<engine::MeshRenderer> meshRenderer;

 protected:
  void OnUpdate() override;
  void OnTriggerEnter(const engine::Contact& contact) override;

 private:
  engine::Required<ThirdPartyManager> _thirdPartyManager;
};

}  // namespace game
