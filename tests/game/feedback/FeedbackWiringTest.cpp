// The feedback fronts wired into the real scene as the composition wires them: a camera for
// MainCam, an audio source for AudioHandler, and VibrationsHandler bound for the service hub.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/assets/Json.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "game/feedback/AudioHandler.h"
#include "game/feedback/MainCam.h"
#include "game/feedback/VibrationsHandler.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/services/ThirdPartyManager.h"
#include "platform/haptics/DesktopHaptics.h"

namespace game {
namespace {

template <class T>
T* FindInScene(engine::Scene& scene) {
  for (engine::Object* root : scene.GetRoots())
    if (T* found = root->GetComponentInChildren<T>()) return found;
  return nullptr;
}

// The real scene's feedback objects reach their camera, sound source and haptic service.
TEST(FeedbackWiringTest, TheSceneObjectsReachTheirCameraSourceAndHapticService) {
  testsupport::TempDir data;
  testsupport::GameConfig config = testsupport::RealAssetsConfig(data.Path());
  auto game = testsupport::ComposeGame(config);
  ASSERT_TRUE(game);
  platform::DesktopHaptics& haptics = game->GetHaptics();
  engine::Scene& scene = game->GetScene();

  MainCam* mainCam = FindInScene<MainCam>(scene);
  ASSERT_NE(mainCam, nullptr);
  ASSERT_NE(mainCam->Camera(), nullptr);
  EXPECT_EQ(&mainCam->Camera()->GetObject(), &mainCam->GetObject());
  // 60° at the scene camera's distance on the default 540 × 960 viewport.
  const float d = glm::length(mainCam->OriginPos());
  EXPECT_NEAR(mainCam->Camera()->fieldOfView,
              5.95f - 2 * d * std::tan(glm::radians(30.0f)) * 0.5625f + 60.0f, 1e-3f);

  AudioHandler* audio = FindInScene<AudioHandler>(scene);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->_audioSource.Get(), audio->GetObject().GetComponent<engine::AudioSource>());

  EXPECT_TRUE(haptics.IsEnginePrepared());
  // The lobby prepares a stage, which asks the hub for a selection pulse.
  testsupport::RunSeconds(scene, 1.5f);
  ASSERT_EQ(game->GetGameManager().GameState(), GameStates::Lobby);
  ASSERT_FALSE(haptics.Requests().empty()) << "no haptic request reached the stand-in";
  EXPECT_EQ(haptics.Requests().front().kind, "Selection");
}

// The player's sound switch, kept by the service hub, reaches the effects: as the last run left
// it when the game starts, and at once on every flip. A silenced effect is not reported as played.
TEST(FeedbackWiringTest, TheSoundSwitchSilencesTheEffectsFromTheStartAndOnEveryFlip) {
  testsupport::TempDir data;
  auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  game->GetContainer().Resolve<DataManager>().DisabledSound(true);  // switched off last time
  engine::Scene& scene = game->GetScene();
  AudioHandler* audio = FindInScene<AudioHandler>(scene);
  ASSERT_NE(audio, nullptr);
  ThirdPartyManager& hub = game->GetContainer().Resolve<ThirdPartyManager>();
  std::vector<std::string> played;
  auto heard =
      audio->playedSubject.Subscribe([&](std::string_view name) { played.emplace_back(name); });

  testsupport::RunSeconds(scene, 1.5f);
  ASSERT_EQ(game->GetGameManager().GameState(), GameStates::Lobby);
  EXPECT_TRUE(audio->IsSoundDisabled()) << "off from the start";
  audio->Play_pop();
  EXPECT_TRUE(played.empty());

  hub.soundDisabled.Set(false);
  EXPECT_FALSE(audio->IsSoundDisabled());
  audio->Play_pop();
  hub.soundDisabled.Set(true);
  EXPECT_TRUE(audio->IsSoundDisabled());
  audio->Play_throw();
  EXPECT_EQ(played, std::vector<std::string>{"pop_1"});
}

}  // namespace
}  // namespace game
