// A composed game on the real assets with its own data directory, driven frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../../support/TempDir.h"
#include "app/GameApp.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/core/GameManager.h"

namespace testsupport {

// Seconds per frame at 60 frames a second, the step RunSeconds advances by.
inline constexpr float kFrame = 1.0f / 60.0f;

inline app::GameAppConfig RealAssetsConfig(const std::filesystem::path& dataDir) {
  app::GameAppConfig config;
  config.assetDir = POPFIELD_ASSET_DIR;
  config.dataDir = dataDir;
  config.silent = true;
  std::string error;
  // A failed load is recorded as a test failure, but the config is still returned.
  EXPECT_TRUE(app::LoadBuildSettings(config.assetDir / "build.json", "", config.build, error))
      << error;
  return config;
}

// Returns null when creation fails, with the error already recorded, so callers check the pointer
// before using it.
inline std::unique_ptr<app::GameApp> ComposeGame(const app::GameAppConfig& config) {
  std::string error;
  auto game = app::GameApp::Create(config, error);
  EXPECT_TRUE(game) << error;
  return game;
}

// Runs the nearest whole number of frames: 1.1 s gives 66.
inline void RunSeconds(engine::Scene& scene, float seconds) {
  const int frames = static_cast<int>(seconds / kFrame + 0.5f);
  for (int i = 0; i < frames; ++i) scene.Frame(kFrame);
}

}  // namespace testsupport
