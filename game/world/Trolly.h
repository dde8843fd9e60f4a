// A carrier (trolly, tank or aeroplane) that moves along a route and may carry a balloon.
// Its behaviour comes with the world and darts work; here it is the type the templates name.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace game {

class Trolly : public engine::Component {
 public:
  std::string_view TypeName() const override { return "Trolly"; }
};

}  // namespace game
