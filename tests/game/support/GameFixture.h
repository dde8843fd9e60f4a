// A composed game on the real assets with its own data directory, driven frame by frame: the game's
// own assembly over the platform's desktop stand-ins, set up as a headless run of the program sets
// them up (adverts that close themselves, a recording browser, recorded haptics, the
// analytics log in the data directory, the reporting package's root with the desktop identity),
// or over doubles the test hands in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "../../support/TempDir.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/compose/AssembledGame.h"
#include "game/hub/GameManager.h"
#include "platform/ads/DesktopAdSdk.h"
#include "platform/social/DesktopSocialSdk.h"

namespace Tavilo {
struct ReportingContext;
}
namespace engine {
class ComponentRegistry;
class HttpClient;
}  // namespace engine
namespace platform {
class AdSdk;
class BrowserOpener;
class RecordingBrowserOpener;
class SocialSdk;
}  // namespace platform

namespace testsupport {

// Seconds per frame at 60 frames a second, the step RunSeconds advances by.
inline constexpr float kFrame = 1.0f / 60.0f;

struct GameConfig {
  std::filesystem::path assetDir = POPFIELD_ASSET_DIR;
  std::filesystem::path dataDir;
  // A variant of the scene to compose instead of the assets' scene.json, and the test's own
  // component types it names.
  std::filesystem::path sceneFile;
  std::function<void(engine::ComponentRegistry&)> registerComponents;
  glm::ivec2 viewportSize{540, 960};
  std::string remoteSettingsUrl;  // empty: nothing is fetched
  // The stand-ins' behaviour, the build's defaults; the house adverts come from the assets.
  platform::DesktopAdSdkConfig ads;
  platform::DesktopSocialSdkConfig social{0.5, ""};
  uint64_t seed = 1;
  // Doubles that take the stand-ins' place; the test owns them and keeps them past the game.
  platform::AdSdk* adSdk = nullptr;
  platform::AdIdentifiers* adIdentifiers = nullptr;
  platform::SocialSdk* socialSdk = nullptr;
  platform::BrowserOpener* browser = nullptr;
  // The reporting package's server (empty: no report is sent), or a context of the test's own,
  // made on the game's HTTP client (which the game's frames poll).
  std::string reportingServer;
  std::function<Tavilo::ReportingContext&(engine::HttpClient&)> reportingContext;
};

inline GameConfig RealAssetsConfig(const std::filesystem::path& dataDir) {
  GameConfig config;
  config.dataDir = dataDir;
  return config;
}

// The game's own assembly (game/compose/AssembledGame.h), handed the stand-ins as a headless run
// of the program sets them up, or the test's doubles.
class TestGame : public game::AssembledGame {
 public:
  // Loads and composes; on a fault of the data or the scene returns nothing with one line in
  // `error`, as the program would print it.
  static std::unique_ptr<TestGame> Create(const GameConfig& config, std::string& error);

  // The stand-ins (whether or not a double took their place in the game).
  platform::DesktopAdSdk& Ads();
  platform::DesktopSocialSdk& Social();
  platform::RecordingBrowserOpener& Browser();

 private:
  TestGame() = default;
};

inline std::unique_ptr<TestGame> ComposeGame(const GameConfig& config) {
  std::string error;
  auto game = TestGame::Create(config, error);
  EXPECT_TRUE(game) << error;
  return game;
}

// Runs the nearest whole number of frames: 1.1 s gives 66.
inline void RunSeconds(engine::Scene& scene, float seconds) {
  const int frames = static_cast<int>(seconds / kFrame + 0.5f);
  for (int i = 0; i < frames; ++i) scene.Frame(kFrame);
}

}  // namespace testsupport
