// Removes its object a fixed time after it starts (effects that end on their own clock).
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace game {

class ObjectAutoDestroy : public engine::Component {
 public:
  // Designer-set, seconds of scaled time.
  float _time = 1.0f;

 protected:
  void OnStart() override;
};

}  // namespace game
