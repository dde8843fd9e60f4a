/*
 * Checks how game content is chosen by number: colour pairs by stage, stage templates by a pair of
 * numbers, and darts by a rotating index. The first tests fill small containers by hand so that
 * the exact result is known, while the last composes the whole game from its real assets and reads
 * the catalogue found there. Bindings are made before anything is resolved, and the scene's
 * injector connects stage copies to the services bound in the container.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/GameFixture.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Json.h"
#include "engine/core/Object.h"
#include "game/compose/GameComponents.h"
#include "game/core/GameSettings.h"
#include "game/darts/Dart.h"
#include "game/feedback/MainCam.h"
#include "game/hub/GameManager.h"
#include "game/hub/ResourceManager.h"
#include "game/services/ThirdPartyManager.h"
#include "game/stages/Stage.h"
#include "game/stages/StageManager.h"
#include "game/world/Target.h"

namespace game {
namespace {

TEST(GameSettings, ColourPairsRotateByStageNumber) {
  struct Case {
    int pairs;
    std::vector<int> expected;  // pair index for stages 0..4
  };
  for (const Case& c : {Case{3, {0, 1, 2, 0, 1}}, Case{1, {0, 0, 0, 0, 0}}}) {
    GameSettings::Settings settings;
    settings.colorPairs.resize(static_cast<size_t>(c.pairs));
    engine::Container container;
    container.BindInstance(settings);
    container.BindSingle<GameSettings>();
    auto& gameSettings = container.Resolve<GameSettings>();
    // The pairs are all built by default, so only their addresses tell them apart. With 3 pairs,
    // stage 4 gives 4 % 3 = 1. This also needs the container to refer to the bound settings, as a
    // copy would have other addresses.
    for (int stage = 0; stage < 5; ++stage)
      EXPECT_EQ(&gameSettings.GetColorPair(stage),
                &settings.colorPairs[static_cast<size_t>(c.expected[stage])])
          << c.pairs << " pairs, stage " << stage;
  }
}

// A catalogue over stage templates made for the test: (3,0) "A", (3,1) "B", then (3,1) "C".
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first, because StageTemplate looks up the "Stage" component type in this registry.
    RegisterGameComponents(registry_);
    // The repeated (3,1) tells a search that takes the first match from one that takes the last.
    settings_.stagePairs = {
        {3, 0, StageTemplate("A")}, {3, 1, StageTemplate("B")}, {3, 1, StageTemplate("C")}};
    container_.BindInstance(scene_);
    container_.BindInstance(settings_);
    container_.BindSingle<ResourceManager>();
    // What a stage cannot work without, bound as the composed game binds it; the copies made
    // here never play, so none of them is brought to life.
    container_.BindInstance(gameManager_);
    engine::Object& services = scene_.CreateDormantObject("Services");
    container_.BindInstance(services.AddComponent<StageManager>());
    container_.BindInstance(services.AddComponent<ThirdPartyManager>());
    container_.BindInstance(services.AddComponent<MainCam>());
    // Set after the bindings above, so the copies made in the tests can be given them.
    scene_.SetInjector(container_.MakeInjector());
  }
  // The name becomes that of the root object, which lets a test see which template a copy came
  // from. It is joined into the JSON as it is, so it must need no escaping.
  TemplateRef StageTemplate(const std::string& name) {
    auto json = engine::ParseJson(
        R"({"name": ")" + name + R"(", "components": [{"type": "Stage"}]})", name);
    auto loaded = engine::Template::FromJson(*json, name + ".json", name, registry_, assets_);
    EXPECT_TRUE(loaded) << loaded.Error().message;
    return *loaded;
  }
  ResourceManager& Catalogue() { return container_.Resolve<ResourceManager>(); }

  engine::ComponentRegistry registry_;
  engine::AssetLibrary assets_;
  engine::Scene scene_;
  ResourceManager::Settings settings_;
  GameManager gameManager_;
  // Declared last and so destroyed first, while the scene, settings and manager bound into it
  // still exist.
  engine::Container container_;
};

TEST_F(CatalogueTest, GetStageTakesTheFirstMatchingPairAndCreatesNothingOnAMiss) {
  Stage* stage = Catalogue().GetStage(3, 1);
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->GetObject().GetName(), "B");
  EXPECT_EQ(Catalogue().GetStage(3, 0)->GetObject().GetName(), "A");
  // Counted after the successful reads, which do create objects, so the comparison covers just the
  // two misses: one on the first number, one on the second.
  const size_t objects = scene_.ObjectCount();
  EXPECT_EQ(Catalogue().GetStage(4, 0), nullptr);
  EXPECT_EQ(Catalogue().GetStage(3, 2), nullptr);
  EXPECT_EQ(scene_.ObjectCount(), objects);
}

TEST(CatalogueOfTheGame, EveryReadIsANewInjectedCopyAndDartLooksRotate) {
  // Declared before the game, so the directory outlives it.
  testsupport::TempDir data;
  auto game = testsupport::ComposeGame(testsupport::RealAssetsConfig(data.Path()));
  ASSERT_TRUE(game);
  auto& catalogue = game->GetContainer().Resolve<ResourceManager>();
  Target& first = catalogue.BasicTarget();
  Target& second = catalogue.BasicTarget();
  EXPECT_NE(&first, &second);
  EXPECT_NE(&first.GetObject(), &second.GetObject());
  EXPECT_EQ(first.GetObject().GetParent(), nullptr);
  // Six reads over four looks show the wrap: 0 to 5 give Dart 1, 2, 3, 4, 1, 2.
  for (int idx = 0; idx < 6; ++idx)
    EXPECT_EQ(catalogue.GetDart(idx).GetObject().GetName(), "Dart " + std::to_string(idx % 4 + 1))
        << idx;
  // The choice is random, so the test can only require that there is a sprite.
  EXPECT_NE(catalogue.GetRandomSplashSprite(), nullptr);
  EXPECT_NE(catalogue.EmptyStage().GetObject().Find("Balloons"), nullptr);
}

}  // namespace
}  // namespace game
