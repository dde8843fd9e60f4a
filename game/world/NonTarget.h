// An obstacle or carrier: catches darts and is pushed by blasts.
// Its behaviour comes with the world and darts work; here it is the type the templates name.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace game {

class NonTarget : public engine::Component {
 public:
  std::string_view TypeName() const override { return "NonTarget"; }
};

}  // namespace game
