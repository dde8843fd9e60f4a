// The tip of a dart: its own trigger collider ends the flight when it meets the playfield
// surface or an obstacle.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace game {

class Dart;

class DartStoper : public engine::Component {
 public:
  // Designer-set (the template).
  engine::Ref<Dart> _dart;

 protected:
  void OnTriggerEnter(const engine::Contact& contact) override;
};

}  // namespace game
