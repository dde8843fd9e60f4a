// Placed in the scene: binds the game's four plain services as single instances, made by the
// container on first request and shared with every requester.
#pragma once

#include <string_view>

#include "engine/core/Component.h"
#include "engine/di/Container.h"

namespace game {

class GameInstaller : public engine::Component, public engine::Installer {
 public:
  void InstallBindings(engine::Container& container) override;
};

}  // namespace game
