// The projectile the player throws on a ballistic arc to the aimed point.
// Its behaviour comes with the world and darts work; here it is the type the templates name.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace game {

class Dart : public engine::Component {
 public:
  std::string_view TypeName() const override { return "Dart"; }
};

}  // namespace game
