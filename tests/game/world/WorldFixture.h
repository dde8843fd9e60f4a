// The real game, composed headless from the real assets (the in-game display bound), seeded,
// and brought to the lobby; helpers to reach play, build small stages and watch bursts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/darts/Aim.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/hub/ResourceManager.h"
#include "game/stages/Stage.h"
#include "game/stages/StageManager.h"
#include "game/ui/CommonUI.h"
#include "game/ui/InGameUI.h"
#include "game/world/NonTarget.h"
#include "game/world/Target.h"

namespace game::testing {

using testsupport::kFrame;

inline testsupport::GameConfig WorldConfig(const std::filesystem::path& dataDir) {
  return testsupport::RealAssetsConfig(dataDir);
}

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Random::Shared().Seed(kSeed);
    game_ = testsupport::ComposeGame(WorldConfig(data_.Path()));
    ASSERT_TRUE(game_);
    // The scene binds the in-game display and the aim, which the stages and darts report to.
    ASSERT_TRUE(Container().HasBinding<CommonUI>());
    ASSERT_TRUE(Container().HasBinding<InGameUI>());
    ASSERT_TRUE(Container().HasBinding<Aim>());
    RunSeconds(1.1f);  // loading, then the lobby with stage 0 prepared
    ASSERT_EQ(Manager().GameState(), GameStates::Lobby);
  }

  static constexpr uint64_t kSeed = 20240611;

  engine::Scene& Scene() { return game_->GetScene(); }
  engine::Container& Container() { return game_->GetContainer(); }
  GameManager& Manager() { return game_->GetGameManager(); }
  StageManager& Stages() { return Container().Resolve<StageManager>(); }
  ResourceManager& Catalogue() { return Container().Resolve<ResourceManager>(); }
  DataManager& Data() { return Container().Resolve<DataManager>(); }
  Stage& Active() { return *Manager().ActiveStage(); }

  void RunSeconds(float seconds) { testsupport::RunSeconds(Scene(), seconds); }
  void Frame() { Scene().Frame(kFrame); }
  double Now() { return Scene().Time().time; }

  // Stage `stage` in the lobby, then a touch starts play (InGame, then InGame_Play).
  void PlayStage(int stage) {
    Data().CurrentStage(stage);
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    Manager().gameStateSubject.Emit(GameStates::InGame);
    ASSERT_EQ(Manager().SubGameState(), SubGameStates::InGame_Play);
  }

  std::vector<Target*> Balloons(Stage& stage, bool dark) {
    std::vector<Target*> out;
    for (Target* t : stage.Targets())
      if ((t->Type() == BalloonTypes::Dark) == dark) out.push_back(t);
    return out;
  }
  void BurstAllCounted(Stage& stage) {
    for (Target* t : Balloons(stage, false)) t->OnExplosion();
  }

  // Records every state emission with the scene time at which it was heard.
  struct Heard {
    std::string what;
    double time;
  };
  void Listen() {
    gameSub_ = Manager().gameStateSubject.Subscribe([this](GameStates s) {
      heard_.push_back({std::string(ToString(s)), Now()});
    });
    subSub_ = Manager().subGameStateSubject.Subscribe([this](SubGameStates s) {
      heard_.push_back({std::string(ToString(s)), Now()});
    });
  }
  const Heard* Find(const std::string& what, size_t from = 0) const {
    for (size_t i = from; i < heard_.size(); ++i)
      if (heard_[i].what == what) return &heard_[i];
    return nullptr;
  }

  testsupport::TempDir data_;
  std::unique_ptr<testsupport::TestGame> game_;
  std::vector<Heard> heard_;
  engine::Subscription gameSub_, subSub_;
};

}  // namespace game::testing
