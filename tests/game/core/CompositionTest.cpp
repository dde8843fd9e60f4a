/*
 * Composes a game from a scene that holds three probe components and checks in what order their
 * lifecycle hooks run. Each probe appends a word to one shared log as a hook reaches it, and the
 * test compares positions in that log. The log must be cleared before composing, and one frame
 * must run before the final checks, since the start hooks wait for it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "game/core/GameManager.h"

namespace game {
namespace {

// Shared by all the Probe types, so that entries from different probes fall into one sequence
// whose positions can be compared.
std::vector<std::string> gLog;

// Logs the moments of composition it lives through; bound from the scene as an initialisable.
// Three types, so that each is bound under its own type as the scene's components are.
template <int N>
class Probe : public engine::Component, public engine::Initializable {
 public:
  std::string_view TypeName() const override { return "Probe"; }
  // OnCreate dereferences the pointer stored here, so injection has to come before creation for
  // the probe to work at all.
  void Inject(engine::Container& container) override {
    gameManager_ = &container.Resolve<GameManager>();
    gLog.push_back("inject");
  }
  void Initialize() override { gLog.push_back("initialize"); }

 protected:
  void OnCreate() override {
    // GameManager exists and already listens, first, before any creation hook.
    gLog.push_back(gameManager_->gameStateSubject.SubscriberCount() >= 1 ? "create"
                                                                         : "create-early");
    // The subscriber count above is read before this call, otherwise the probe would count its own
    // subscription.
    subscription_ = gameManager_->gameStateSubject.Subscribe([](GameStates state) {
      gLog.push_back(std::string("state:") + std::string(ToString(state)));
    });
  }
  void OnStart() override { gLog.push_back("start"); }

 private:
  GameManager* gameManager_ = nullptr;
  engine::Subscription subscription_;
};

template <int N>
void BindProbe(engine::Container& container, const std::vector<engine::Object*>& roots) {
  std::vector<Probe<N>*> found;
  for (engine::Object* root : roots) root->GetComponentsInChildren(found);
  // A failed ASSERT returns from this helper only, not from the test, and needs the helper to
  // return void. It also keeps found[0] from being read when nothing was found.
  ASSERT_EQ(found.size(), 1u);
  container.BindInstance<Probe<N>>(*found[0]);
}

// Gives gLog.size() when the entry is missing, a position past every real one.
size_t First(const std::string& entry) {
  return static_cast<size_t>(std::find(gLog.begin(), gLog.end(), entry) - gLog.begin());
}
size_t Last(const std::string& entry) {
  auto it = std::find(gLog.rbegin(), gLog.rend(), entry);
  // Turns a reverse position into a forward index: in a log of a, b, a the search for "a" stops at
  // once, so 3 - 1 gives 2.
  return it == gLog.rend() ? gLog.size() : static_cast<size_t>(gLog.rend() - it - 1);
}

TEST(Composition, RunsInjectionCreationInitializeStartInThatOrder) {
  gLog.clear();
  testsupport::TempDir data;
  app::GameAppConfig config = testsupport::RealAssetsConfig(data.Path());
  config.sceneFile = POPFIELD_TEST_DATA_DIR "/composition/scene.json";
  config.registerMoreComponents = [](engine::ComponentRegistry& r) {
    r.Register<Probe<0>>("Probe0");
    r.Register<Probe<1>>("Probe1");
    r.Register<Probe<2>>("Probe2");
  };
  config.bindMoreFromScene = [](engine::Container& c, const std::vector<engine::Object*>& roots) {
    BindProbe<0>(c, roots);
    BindProbe<1>(c, roots);
    BindProbe<2>(c, roots);
  };
  auto game = testsupport::ComposeGame(config);
  ASSERT_TRUE(game);
  EXPECT_TRUE(std::find(gLog.begin(), gLog.end(), "start") == gLog.end())
      << "no start hook before the first frame";
  game->GetScene().Frame(testsupport::kFrame);

  // The counts are asserted before the positions because First returns the log's size for a
  // missing entry, which would let a less-than check pass.
  ASSERT_EQ(std::count(gLog.begin(), gLog.end(), "inject"), 3);
  // A probe that found no listener logged "create-early" instead, which leaves this count short of
  // three.
  ASSERT_EQ(std::count(gLog.begin(), gLog.end(), "create"), 3);
  ASSERT_EQ(std::count(gLog.begin(), gLog.end(), "initialize"), 3);
  ASSERT_EQ(std::count(gLog.begin(), gLog.end(), "start"), 3);
  // Comparing the last entry of one phase with the first of the next demands that a phase ends for
  // all probes before the next begins; inject, create, inject, create would fail.
  EXPECT_LT(Last("inject"), First("create"));
  EXPECT_LT(Last("create"), First("initialize"));
  EXPECT_LT(Last("initialize"), First("start"));
  EXPECT_LT(Last("initialize"), First("state:GameLoading"));
  // GameLoading is the first state, emitted by the loading screen's start hook.
  EXPECT_EQ(std::count_if(gLog.begin(), gLog.end(),
                          [](const std::string& e) { return e.rfind("state:", 0) == 0; }),
            3);
  EXPECT_EQ(game->GetGameManager().GameState(), GameStates::GameLoading);
}

}  // namespace
}  // namespace game
