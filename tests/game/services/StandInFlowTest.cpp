// The hub and the ad layer over the real desktop stand-ins, driven frame by frame the way the
// program drives them: an interstitial after a stage, its close, the next stage, and the
// analytics log of it all.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../../support/TempDir.h"
#include "../support/GameFixture.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/services/MaxMediation.h"
#include "game/services/ThirdPartyManager.h"
#include "platform/ads/DesktopAdSdk.h"
#include "platform/social/DesktopSocialSdk.h"

namespace {

using game::GameStates;

// A sixteenth of a second is exact in binary, so summed frame times pick up no rounding: 1 s is 16
// frames and 1.5 s is 24.
constexpr float kFrame = 1.0f / 16.0f;

// Brings the stand-ins' time forward at the start of every frame, in real seconds.
class StandInUpdateSystem final : public engine::SceneSystem {
 public:
  StandInUpdateSystem(platform::DesktopAdSdk& ads, platform::DesktopSocialSdk& social)
      : ads_(ads), social_(social) {}
  void OnInput(engine::Scene& scene) override {
    // Unscaled time goes on while the game's time scale is 0, so an advert or an SDK start still
    // finishes in a paused game.
    ads_.Update(scene.Time().unscaledDeltaTime);
    social_.Update(scene.Time().unscaledDeltaTime);
  }

 private:
  platform::DesktopAdSdk& ads_;
  platform::DesktopSocialSdk& social_;
};

class StandInFlow : public ::testing::Test {
 protected:
  void Compose(double displayFailureRate) {
    platform::DesktopAdSdkConfig
        adConfig;  // the build's defaults: 0.5 s start, 1 s loads, 3 s shows
    adConfig.displayFailureRate = displayFailureRate;
    ads_ = std::make_unique<platform::DesktopAdSdk>(adConfig, random_);
    // Ad events, analytics and states go into one trace, which is what lets a test check their
    // order across the three sources.
    ads_->SetEventListener([this](const platform::AdEvent& e) {
      trace_.push_back("ad " + std::string(ToString(e.format)) + " " +
                       std::string(ToString(e.action)));
    });
    social_.SetAppEventLog(dir_ / "data" / "analytics.jsonl");
    social_.SetAppEventListener(
        [this](const platform::AppEvent& e) { trace_.push_back("analytics " + e.name); });

    // The temporary stream closes at the end of this statement, so the scene file is complete
    // before ComposeGame reads it.
    std::ofstream(dir_ / "scene.json") << R"([
      {"name": "Installer", "components": [{"type": "GameInstaller"}]},
      {"name": "Main Camera", "components": [{"type": "MainCam"}]},
      {"name": "Audio", "components": [{"type": "AudioHandler"}]},
      {"name": "Services", "components": [{"type": "ThirdPartyManager"}, {"type": "MaxMediation"}]},
      {"name": "Stages", "components": [{"type": "StageManager"}]}
    ])";
    testsupport::GameConfig config = testsupport::RealAssetsConfig(dir_ / "data");
    config.sceneFile = dir_ / "scene.json";
    config.adSdk = ads_.get();
    config.adIdentifiers = &ids_;
    config.socialSdk = &social_;
    game_ = testsupport::ComposeGame(config);
    ASSERT_TRUE(game_);
    game_->GetScene().AddSystem(std::make_unique<StandInUpdateSystem>(*ads_, social_));
    Data().InterstitialInterval(0);  // every result may show an advert
    // The handle is kept in a member declared after game_, so it is destroyed before the subject
    // it listens to.
    subscription_ = Manager().gameStateSubject.Subscribe(
        [this](GameStates s) { trace_.push_back("state " + std::string(game::ToString(s))); });
  }
  game::GameManager& Manager() { return game_->GetGameManager(); }
  game::DataManager& Data() { return game_->GetContainer().Resolve<game::DataManager>(); }
  game::ThirdPartyManager& Hub() {
    return game_->GetContainer().Resolve<game::ThirdPartyManager>();
  }
  void RunSeconds(float seconds) {
    // The frame count is truncated: 2.9 s gives 46 frames, or 2.875 s, and 0.2 s gives 3 frames,
    // or 0.1875 s.
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) game_->GetScene().Frame(kFrame);
  }
  // Plays a stage to its result as the state machine and the screens would.
  void FinishStage() {
    Manager().gameStateSubject.Emit(GameStates::InGame);
    // Success logs "try" and "clear" and raises the stored stage, so a fresh game stands at stage
    // 1 afterwards.
    Manager().subGameStateSubject.Emit(game::SubGameStates::InGame_Success);
    Manager().gameStateSubject.Emit(GameStates::Result);
  }
  std::vector<nlohmann::ordered_json> Analytics() {
    std::ifstream in(dir_ / "data" / "analytics.jsonl");
    std::vector<nlohmann::ordered_json> lines;
    // Parses the file afresh on each call; ordered_json keeps the keys in written order, so a dump
    // can be compared as text.
    for (std::string line; std::getline(in, line);)
      lines.push_back(nlohmann::ordered_json::parse(line));
    return lines;
  }

  // Members are destroyed from the bottom up: subscription, game, trace, ad SDK, and this folder
  // last, so the game and the SDKs can use their files to the end.
  testsupport::TempDir dir_;
  engine::Random random_{2024};
  platform::AdIdentifiers ids_{std::string(86, 'k'), "d91540b392bd28d3", "da55e068ff3b527a",
                               "66d73a1d091df697"};
  platform::DesktopSocialSdk social_{{0.5, ""}};
  std::unique_ptr<platform::DesktopAdSdk> ads_;
  std::vector<std::string> trace_;
  std::unique_ptr<testsupport::TestGame> game_;
  engine::Subscription subscription_;
};

TEST_F(StandInFlow, AnInterstitialAfterAStageClosesAndTheNextStageStarts) {
  Compose(0.0);
  RunSeconds(1.0f);  // both SDKs are up
  Manager().gameStateSubject.Emit(GameStates::Lobby);
  // Lobby asks for the interstitial at stage 0 and a load takes 1 s, so 1.5 s leaves half a second
  // to spare.
  RunSeconds(1.5f);  // the interstitial has arrived
  FinishStage();
  trace_.clear();
  ASSERT_TRUE(Hub().TryShowInterstial()) << "what the result screen's Next asks";
  ASSERT_TRUE(ads_->Overlay());
  EXPECT_EQ(ads_->Overlay()->format, platform::AdFormat::Interstitial);
  // 46 frames end at 2.875 s of the 3 s show; the 3 frames after them reach 3.0625 s, just past
  // the close.
  RunSeconds(2.9f);
  EXPECT_EQ(Manager().GameState(), GameStates::Result) << "the advert covers the result";
  RunSeconds(0.2f);
  EXPECT_FALSE(ads_->Overlay());
  EXPECT_EQ(Manager().GameState(), GameStates::InGame) << "the next stage started";
  EXPECT_EQ(Data().CurrentStage(), 1);

  RunSeconds(1.0f);
  std::vector<std::string> seen;  // the state machine's nested InGame left out
  for (const std::string& entry : trace_)
    if (entry != "state InGame") seen.push_back(entry);
  EXPECT_EQ(seen, (std::vector<std::string>{"ad interstitial shown", "ad interstitial hidden",
                                            "state InGameNext", "analytics ads_is",
                                            "ad interstitial loaded", "ad rewarded loaded"}))
      << "stage 1 now: the next stage also prepares the rewarded video";

  const auto lines = Analytics();
  std::vector<std::string> names;
  for (const auto& line : lines) names.push_back(line["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"activate_app", "try", "clear", "ads_is"}));
  EXPECT_EQ(lines.back()["params"].dump(),
            R"({"id":")" + Data().UserKey() + R"(","ad_count":"1","stage":"1"})");
}

TEST_F(StandInFlow, AnInterstitialThatFailsToDisplayStillLeadsToTheNextStage) {
  Compose(1.0);
  RunSeconds(1.0f);
  Manager().gameStateSubject.Emit(GameStates::Lobby);
  RunSeconds(1.5f);
  FinishStage();
  ASSERT_TRUE(Hub().TryShowInterstial());
  // One frame is enough: the failure is reported without waiting for the 3 s show.
  RunSeconds(kFrame);
  EXPECT_EQ(Manager().GameState(), GameStates::InGame);
  EXPECT_FALSE(ads_->Overlay());
  for (const auto& line : Analytics()) EXPECT_NE(line["name"], "ads_is");
  RunSeconds(1.5f);
  EXPECT_TRUE(ads_->IsInterstitialReady(ids_.interstitialAdUnitId))
      << "a new advert was loaded at once";
}

}  // namespace
