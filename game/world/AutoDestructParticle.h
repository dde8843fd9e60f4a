// Removes (or only deactivates) its object once the particle effect on it, child effects
// included, has died out; checked every 0.5 s from each time it becomes enabled. An effect that
// loops for ever is never removed.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/tasks/Task.h"

namespace game {

class AutoDestructParticle : public engine::Component {
 public:
  static constexpr float kCheckSeconds = 0.5f;

  std::string_view TypeName() const override { return "AutoDestructParticle"; }

  // Designer-set.
  bool OnlyDeactivate = false;

 protected:
  void OnEnable() override;

 private:
  engine::Task CheckIfAlive();
};

}  // namespace game
