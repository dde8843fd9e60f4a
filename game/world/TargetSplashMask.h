// The paint splash a burst balloon leaves on the playfield.
// Its behaviour comes with the world and darts work; here it is the type the templates name.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace game {

class TargetSplashMask : public engine::Component {
 public:
  std::string_view TypeName() const override { return "TargetSplashMask"; }
};

}  // namespace game
