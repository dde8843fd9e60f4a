// A balloon the player bursts (basic, bomb, link) or must spare (dark).
// Its behaviour comes with the world and darts work; here it is the type the templates name.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace game {

class Target : public engine::Component {
 public:
  std::string_view TypeName() const override { return "Target"; }
};

}  // namespace game
