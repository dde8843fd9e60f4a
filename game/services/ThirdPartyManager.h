// The service hub between the game and the outside services: haptic pulses behind the player's
// vibration switch, the sound switch, analytics events and advert pacing. The pulses and events
// are wired to their services by the services work; until then these operations do nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Component.h"

namespace game {

class ThirdPartyManager : public engine::Component {
 public:
  std::string_view TypeName() const override { return "ThirdPartyManager"; }

  // Haptic triggers, dropped while vibration is switched off.
  void TriggerLightImpact() {}
  void TriggerMediumImpact() {}
  void TriggerHeavyImpact() {}
  void TriggerSuccess() {}
  void TriggerFailure() {}
  void TriggerDefault() {}
  void TriggerSelection() {}
  void TriggerWarning() {}

  // Analytics events.
  void FBGameTryLog(int32_t /*stage*/) {}
  void FBClearStageLog(int32_t /*stage*/) {}
};

}  // namespace game
