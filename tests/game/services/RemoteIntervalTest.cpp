// The advert interval a server sends is held to the designer's rule: a negative one is refused
// with one log line, the interval the game had stays, and the interstitials come as often as
// they would have without the server. Played on the composed game over the desktop ad stand-in,
// with a server on the loopback address.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "../../support/LoopbackHttpServer.h"
#include "../../support/RunProgram.h"
#include "../../support/TempDir.h"
#include "../support/GameFixture.h"
#include "engine/di/Container.h"
#include "game/core/GameSettings.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/services/ThirdPartyManager.h"
#include "platform/remote/RemoteSettings.h"

namespace {

using game::GameStates;

constexpr float kFrame = 1.0f / 16.0f;
constexpr int kStages = 8;

struct Played {
  int interstitials = 0;
  int32_t storedInterval = 0;
  std::string log;
};

// Composes the game on a scene of the hub and the ad layer, waits for the remote settings (when
// there is a server), lets the designer's interval run out once, then plays kStages stages to
// their result, showing an interstitial after each whenever the pacing allows one.
Played PlayStages(const std::string& remoteSettingsUrl) {
  testsupport::TempDir dir;
  std::ofstream(dir / "scene.json") << R"([
    {"name": "Installer", "components": [{"type": "GameInstaller"}]},
    {"name": "Main Camera", "components": [{"type": "MainCam"}]},
    {"name": "Audio", "components": [{"type": "AudioHandler"}]},
    {"name": "Services", "components": [{"type": "ThirdPartyManager"}, {"type": "MaxMediation"}]},
    {"name": "Stages", "components": [{"type": "StageManager"}]}
  ])";
  testsupport::GameConfig config = testsupport::RealAssetsConfig(dir / "data");
  config.sceneFile = dir / "scene.json";
  config.remoteSettingsUrl = remoteSettingsUrl;
  testing::internal::CaptureStderr();
  auto game = testsupport::ComposeGame(config);
  Played played;
  if (!game) {
    played.log = testing::internal::GetCapturedStderr();
    return played;
  }
  engine::Container& container = game->GetContainer();
  game::GameManager& manager = game->GetGameManager();
  game::ThirdPartyManager& hub = container.Resolve<game::ThirdPartyManager>();
  auto run = [&](float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) game->GetScene().Frame(kFrame);
  };

  bool answered = remoteSettingsUrl.empty();
  container.Resolve<platform::RemoteSettings>().AddCompletionHandler(
      [&answered](bool, bool, int) { answered = true; });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!answered && std::chrono::steady_clock::now() < deadline) {
    game->GetScene().Frame(kFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(answered) << "the remote settings never came";

  // The countdown started from the interval the game had at its start; once it has run out the
  // first result shows an advert, and from its close on the interval in force paces the rest.
  const int32_t designed = container.Resolve<game::GameSettings>().InterstitialInterval();
  manager.gameStateSubject.Emit(GameStates::Lobby);
  run(static_cast<float>(designed) + 1.5f);
  for (int stage = 0; stage < kStages; ++stage) {
    manager.gameStateSubject.Emit(GameStates::InGame);
    manager.subGameStateSubject.Emit(game::SubGameStates::InGame_Success);
    manager.gameStateSubject.Emit(GameStates::Result);
    if (hub.TryShowInterstial()) {
      ++played.interstitials;
      run(3.5f);  // the stand-in's advert closes after 3 s; the next stage starts
    } else {
      manager.gameStateSubject.Emit(GameStates::InGameNext);
    }
    run(1.5f);  // a new advert loads in 1 s
  }
  played.storedInterval = container.Resolve<game::DataManager>().InterstitialInterval();
  game.reset();
  played.log = testing::internal::GetCapturedStderr();
  return played;
}

TEST(RemoteAdvertInterval, ANegativeOneIsRefusedAndThePacingStaysAsItWas) {
  testsupport::LoopbackHttpServer server(testsupport::CannedAnswer(
      200, R"({"UserKey": "remote-user", "InterstitialInterval": -5})", "application/json"));
  const Played withoutServer = PlayStages("");
  const Played withNegative = PlayStages(server.Url("/settings"));

  EXPECT_GE(withoutServer.interstitials, 1) << "the pacing gave no advert to compare";
  EXPECT_EQ(withNegative.interstitials, withoutServer.interstitials);
  EXPECT_EQ(withNegative.storedInterval, withoutServer.storedInterval)
      << "the interval the game had must stay";
  EXPECT_EQ(server.Requests().size(), 1u);

  // One line tells of the refusal, naming the setting and the value.
  int told = 0;
  for (const std::string& line : testsupport::Lines(withNegative.log))
    if (line.find("InterstitialInterval") != std::string::npos) {
      ++told;
      EXPECT_NE(line.find("-5"), std::string::npos) << line;
      EXPECT_NE(line.find("refused"), std::string::npos) << line;
    }
  EXPECT_EQ(told, 1) << withNegative.log;
}

}  // namespace
