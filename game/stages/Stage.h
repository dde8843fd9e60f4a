// One playable sub-stage: its balloons, carriers and obstacles live under its object. The stage
// runtime (counting bursts, combos, darts) comes with the world work; here it can be activated
// and retired.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace game {

class Dart;

class Stage : public engine::Component {
 public:
  std::string_view TypeName() const override { return "Stage"; }

  Dart* ActiveDart() const { return nullptr; }
  void ActivateStage();
  // Retires the stage: it destroys itself with everything under it.
  void DeActivateStage();
};

}  // namespace game
