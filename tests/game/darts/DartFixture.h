// The real game, composed headless from the real assets and brought to the lobby, with a test
// site far off the playfield where darts, balloons and obstacles are set up one by one, and a
// record of the play events (throws, bursts, landings) and state emissions.
#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/core/GameManager.h"
#include "game/core/ResourceManager.h"
#include "game/darts/Dart.h"
#include "game/darts/DartDisplay.h"
#include "game/stages/Stage.h"
#include "game/world/Layers.h"
#include "game/world/NonTarget.h"
#include "game/world/PlayEvents.h"
#include "game/world/Target.h"

namespace game::testing {

using testsupport::kFrame;

class DartGame : public ::testing::Test {
 protected:
  // Far to the side of the playfield: nothing of the game's own stage is near.
  static constexpr glm::vec3 kSite{40, 0, 0};

  void SetUp() override {
    engine::Random::Shared().Seed(7);
    game_ = testsupport::ComposeGame(testsupport::RealAssetsConfig(data_.Path()));
    ASSERT_TRUE(game_);
    RunSeconds(1.1f);
    ASSERT_EQ(Manager().GameState(), GameStates::Lobby);
    PlayEvents& events = PlayEvents::Of(Scene());
    subscriptions_.push_back(events.thrown.Subscribe([this](engine::Unit) { Note("throw"); }));
    subscriptions_.push_back(events.burst.Subscribe(
        [this](BalloonTypes type) { Note("burst " + std::string(ToString(type))); }));
    subscriptions_.push_back(events.landed.Subscribe([this](engine::Unit) { Note("land"); }));
    subscriptions_.push_back(Manager().gameStateSubject.Subscribe(
        [this](GameStates s) { Note(std::string(ToString(s))); }));
    subscriptions_.push_back(Manager().subGameStateSubject.Subscribe(
        [this](SubGameStates s) { Note(std::string(ToString(s))); }));
  }

  engine::Scene& Scene() { return game_->GetScene(); }
  engine::Container& Container() { return game_->GetContainer(); }
  GameManager& Manager() { return game_->GetGameManager(); }
  ResourceManager& Catalogue() { return Container().Resolve<ResourceManager>(); }
  engine::TouchInput& Touches() { return engine::TouchInput::Of(Scene()); }
  float Gravity() { return engine::PhysicsWorld::Of(Scene()).GetGravity().y; }

  void Frame() { Scene().Frame(kFrame); }
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) Frame();
  }
  void RunSeconds(float seconds) { testsupport::RunSeconds(Scene(), seconds); }
  double Now() { return Scene().Time().time; }

  // From the lobby into play, as a touch on the playfield does.
  void Play() {
    Manager().gameStateSubject.Emit(GameStates::InGame);
    ASSERT_EQ(Manager().SubGameState(), SubGameStates::InGame_Play);
  }

  // A catalogue dart, started by its stage's hand-over at `at`.
  Dart& NewDart(const glm::vec3& at) {
    Dart& dart = Catalogue().GetDart(0);
    dart.Initialize(at);
    return dart;
  }
  engine::RigidBody* Body(Dart& dart) { return dart.Display()->Rigidbody(); }
  glm::vec3 Position(Dart& dart) { return dart.Display()->Position(); }

  // A stage object of its own at the site, for balloons that report their bursts.
  Stage& SiteStage() {
    Stage& stage = Catalogue().EmptyStage();
    stage.GetObject().SetWorldPosition(kSite);
    return stage;
  }
  Target& Balloon(BalloonTypes type, const glm::vec3& at, float scale, Stage* stage) {
    Target& target = type == BalloonTypes::Dark   ? Catalogue().DarkTarget()
                     : type == BalloonTypes::Bomb ? Catalogue().BombTarget()
                                                  : Catalogue().BasicTarget();
    target.GetObject().SetWorldPosition(at);
    target.GetObject().SetLocalScale(glm::vec3(scale));
    if (stage) target.GetObject().SetParent(&stage->GetObject(), true);
    return target;
  }
  // A playfield surface (layer 10) whose top is at `top`.
  engine::Object& Floor(const glm::vec3& top) {
    engine::Object& floor = Scene().CreateObject("Test Floor");
    floor.SetLayer(Layers::kPlayfield);
    floor.SetWorldPosition(top - glm::vec3(0, 0.5f, 0));
    floor.AddComponent<engine::BoxCollider>(glm::vec3(8, 1, 8));
    return floor;
  }
  // An obstacle (layer 15) with a kinematic body, so that it can be moved into darts.
  NonTarget& Obstacle(const glm::vec3& at, const glm::vec3& size, const std::string& name) {
    engine::Object& block = Scene().CreateObject(name);
    block.SetLayer(Layers::kObstacle);
    block.SetWorldPosition(at);
    auto& body = block.AddComponent<engine::RigidBody>();
    body.SetKinematic(true);
    body.SetUseGravity(false);
    block.AddComponent<engine::BoxCollider>(size);
    return block.AddComponent<NonTarget>();
  }

  size_t Count(const std::string& what) const {
    size_t n = 0;
    for (const std::string& e : events_) n += e == what ? 1 : 0;
    return n;
  }
  size_t IndexOf(const std::string& what) const {
    for (size_t i = 0; i < events_.size(); ++i)
      if (events_[i] == what) return i;
    return events_.size();
  }
  size_t ObjectsNamed(const std::string& name) {
    size_t n = 0;
    for (engine::Object* root : Scene().GetRoots()) n += root->GetName() == name ? 1 : 0;
    return n;
  }

  testsupport::TempDir data_;
  std::unique_ptr<app::GameApp> game_;
  std::vector<std::string> events_;
  std::vector<engine::Subscription> subscriptions_;

 private:
  void Note(std::string what) { events_.push_back(std::move(what)); }
};

}  // namespace game::testing
