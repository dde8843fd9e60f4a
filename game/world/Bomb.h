// The growing blast of a bomb balloon, a destroyed tank or a crashed aeroplane.
// Its behaviour comes with the world and darts work; here it is the type the templates name.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace game {

class Bomb : public engine::Component {
 public:
  std::string_view TypeName() const override { return "Bomb"; }
};

}  // namespace game
