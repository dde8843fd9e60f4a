// The feedback fronts wired into the real scene as the composition wires them: a camera for
// MainCam, an audio source for AudioHandler, and VibrationsHandler bound for the service hub.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Json.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "game/feedback/AudioHandler.h"
#include "game/feedback/MainCam.h"
#include "game/feedback/VibrationsHandler.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/services/ThirdPartyManager.h"
#include "game/stages/Stage.h"
#include "game/world/Target.h"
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

// The music in the composed game, heard in its mix (the handler's source moved onto a loopback
// device): none on the loading screen, then in the lobby and in play; the sound switch stops it
// and the game hidden holds it, each until undone.
TEST(FeedbackWiringTest, MusicPlaysInTheLobbyAndInPlayButNotSwitchedOffOrHidden) {
  testsupport::TempDir data;
  auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  engine::Scene& scene = game->GetScene();
  AudioHandler* audio = FindInScene<AudioHandler>(scene);
  ASSERT_NE(audio, nullptr);
  auto mix = engine::AudioDevice::OpenLoopback(44100, 1);
  ASSERT_FALSE(mix->IsSilent()) << mix->SilentReason();
  audio->_audioSource.Get()->SetDevice(mix.get());
  ThirdPartyManager& hub = game->GetContainer().Resolve<ThirdPartyManager>();
  // The mix's level over the next 0.3 s, in dBFS.
  const auto level = [&] {
    const std::vector<float> out = mix->Render(44100 * 3 / 10);
    double sum = 0;
    for (float v : out) sum += static_cast<double>(v) * v;
    return sum > 0 ? 10 * std::log10(sum / static_cast<double>(out.size())) : -300.0;
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    bool heard;
  } steps[] = {
      {"loading", [] {}, false},
      {"lobby", [&] { testsupport::RunSeconds(scene, 1.5f); }, true},
      {"play", [&] { game->GetGameManager().gameStateSubject.Emit(GameStates::InGame); }, true},
      {"switched off", [&] { hub.soundDisabled.Set(true); }, false},
      {"switched on", [&] { hub.soundDisabled.Set(false); }, true},
      {"hidden", [&] { game->Social().SetWindowShown(false); }, false},
      {"shown", [&] { game->Social().SetWindowShown(true); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    testsupport::RunSeconds(scene, 0.1f);
    const double db = level();
    if (step.heard)
      EXPECT_GT(db, -45.0);
    else
      EXPECT_LT(db, -100.0);
  }
  EXPECT_EQ(game->GetGameManager().GameState(), GameStates::InGame);
  audio->_audioSource.Get()->SetDevice(nullptr);  // before the loopback device goes
}

// Play in the composed game, from the lobby's stage: its basic balloons burst one after another.
class PlayedFeedback : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = testsupport::ComposeGame(testsupport::RealAssetsConfig(data_.Path()));
    ASSERT_TRUE(game_);
    testsupport::RunSeconds(Scene(), 1.5f);
    ASSERT_EQ(Manager().GameState(), GameStates::Lobby);
    audio_ = FindInScene<AudioHandler>(Scene());
    ASSERT_NE(audio_, nullptr);
    source_ = audio_->_audioSource.Get();
    ASSERT_NE(source_, nullptr);
    heard_ = audio_->playedSubject.Subscribe([this](std::string_view name) {
      played_.emplace_back(name);
      if (name == "pop_1") pitches_.push_back(source_->Pitch());
    });
    Manager().gameStateSubject.Emit(GameStates::InGame);
    ASSERT_EQ(Manager().SubGameState(), SubGameStates::InGame_Play);
  }
  engine::Scene& Scene() { return game_->GetScene(); }
  GameManager& Manager() { return game_->GetGameManager(); }
  std::vector<Target*> Basics() {
    std::vector<Target*> basics;
    for (Target* t : Manager().ActiveStage()->Targets())
      if (t && t->Type() == BalloonTypes::Basic) basics.push_back(t);
    return basics;
  }

  testsupport::TempDir data_;
  std::unique_ptr<testsupport::TestGame> game_;
  AudioHandler* audio_ = nullptr;
  engine::AudioSource* source_ = nullptr;
  engine::Subscription heard_;
  std::vector<std::string> played_;
  std::vector<float> pitches_;
};

// Bursts in quick succession make a combo, and each pop of it sounds a semitone higher; a burst
// after the combo window starts again at the first pop's pitch.
TEST_F(PlayedFeedback, PopsRiseInPitchAlongACombo) {
  const std::vector<Target*> basics = Basics();
  ASSERT_GE(basics.size(), 3u);
  basics[0]->OnExplosion();
  testsupport::RunSeconds(Scene(), 0.3f);
  basics[1]->OnExplosion();
  ASSERT_EQ(pitches_.size(), 2u);
  EXPECT_FLOAT_EQ(pitches_[0], 3.0f) << "the first pop at the clip's own pitch";
  EXPECT_NEAR(pitches_[1] / pitches_[0], std::exp2(1.0f / 12.0f), 1e-4f) << "a semitone up";
  testsupport::RunSeconds(Scene(), 2.5f);  // the combo window has closed
  basics[2]->OnExplosion();
  ASSERT_EQ(pitches_.size(), 3u);
  EXPECT_FLOAT_EQ(pitches_[2], 3.0f) << "a new combo starts low again";
}

// The camera's punch on a burst reaches far enough to be seen: several percent of its distance
// to the playfield, and it is back at rest soon after.
TEST_F(PlayedFeedback, ABurstPunchesTheCameraVisiblyAndItComesBack) {
  MainCam* mainCam = FindInScene<MainCam>(Scene());
  ASSERT_NE(mainCam, nullptr);
  const glm::vec3 rest = mainCam->OriginPos();
  Basics().front()->OnExplosion();
  float farthest = 0;
  for (int i = 0; i < 30; ++i) {
    Scene().Frame(testsupport::kFrame);
    farthest = std::max(farthest, glm::distance(mainCam->GetObject().GetWorldPosition(), rest));
  }
  EXPECT_GT(farthest, 0.04f * glm::length(rest));
  testsupport::RunSeconds(Scene(), 1.0f);
  EXPECT_LT(glm::distance(mainCam->GetObject().GetWorldPosition(), rest), 1e-3f);
}

// A cleared sub-stage chimes; the result screen opens on its own jingle after a clear and after
// a failure.
TEST_F(PlayedFeedback, ClearsAndResultsHaveTheirSounds) {
  for (Target* t : Basics()) t->OnExplosion();
  EXPECT_NE(std::find(played_.begin(), played_.end(), "clear"), played_.end())
      << "the sub-stage clear";
  played_.clear();
  Manager().subGameStateSubject.Emit(SubGameStates::InGame_Fail);
  Manager().gameStateSubject.Emit(GameStates::Result);
  EXPECT_EQ(played_, std::vector<std::string>{"result_fail"});
  played_.clear();
  Manager().subGameStateSubject.Emit(SubGameStates::InGame_Success);
  Manager().gameStateSubject.Emit(GameStates::Result);
  EXPECT_EQ(played_, std::vector<std::string>{"result_success"});
}

}  // namespace
}  // namespace game
