#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../world/WorldFixture.h"
#include "engine/assets/Curve.h"
#include "engine/core/Json.h"
#include "engine/core/Random.h"
#include "engine/render/MeshRenderer.h"
#include "game/world/NonTarget.h"
#include "game/world/Trolly.h"

namespace game::testing {
namespace {

// A stage number that no catalogue pair names, so that every sub-stage of it is generated.
constexpr int kGenerated = 40;
// Dark balloons are met first on a designed stage, then on generated ones.
constexpr int kDarkIntroStage = 7;
constexpr int kFirstGeneratedDark = 8;

class StageGeneration : public WorldTest {
 protected:
  // Constant curves give the same value at whatever stage, so the stage number stops mattering.
  // The new curves count from the next Generate on.
  void SetCurves(float maxSize, float minSize, float basic, float bombs, float darks) {
    StageManager& stages = Stages();
    stages._maxSizeCurve = engine::Curve::Constant(maxSize);
    stages._minSizeCurve = engine::Curve::Constant(minSize);
    stages._balloonCountCurve = engine::Curve::Constant(basic);
    stages._bombCountCurve = engine::Curve::Constant(bombs);
    stages._darkCountCurve = engine::Curve::Constant(darks);
  }
  // The number is stored before Lobby is emitted, because the stage is built from the stored
  // value. The reference holds until the next call replaces the stage.
  Stage& Generate(int stage = kGenerated) {
    Data().CurrentStage(stage);
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    return Active();
  }
  // The stage's direct children that are balloons, in the order they were placed.
  static std::vector<Target*> PlacedBalloons(Stage& stage) {
    // A balloon riding a trolly is a child of the seat, not of the stage, so it is left out here
    // while Targets() still has it.
    std::vector<Target*> out;
    for (engine::Object* child : stage.GetObject().GetChildren())
      if (Target* t = child->GetComponent<Target>()) out.push_back(t);
    return out;
  }
  static std::vector<std::string> ObstacleNames(Stage& stage) {
    std::vector<std::string> names;
    for (NonTarget* n : stage.NonTargets()) names.push_back(n->GetObject().GetName());
    return names;
  }
};

TEST_F(StageGeneration, CountsAndScalesComeFromTheCurvesTruncated) {
  struct Case {
    float maxSize, minSize, basic, bombs, darks;
    int wantBasic, wantBomb, wantDark;
    std::vector<float> scales;  // the scales allowed
  };
  const Case cases[] = {
      {2, 1, 3, 1, 0, 3, 1, 0, {1}},        // the Part's example: four balloons, three basic
      {2.9f, 2.2f, 2, 0, 1, 2, 0, 1, {2}},  // min = max gives that scale
      {3.99f, 1, 7.9f, 0.99f, -0.5f, 7, 0, 0, {1, 2, 3}},  // truncation toward zero
      {3, 1, 1, 2, 3, 1, 2, 3, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.basic << " basic, " << c.bombs << " bombs, " << c.darks
                                      << " dark, sizes " << c.minSize << ".." << c.maxSize);
    SetCurves(c.maxSize, c.minSize, c.basic, c.bombs, c.darks);
    Stage& stage = Generate();
    const std::vector<Target*> placed = PlacedBalloons(stage);
    ASSERT_EQ(placed.size(), static_cast<size_t>(c.wantBasic + c.wantBomb + c.wantDark));
    for (size_t i = 0; i < placed.size(); ++i) {
      const int index = static_cast<int>(i);
      const BalloonTypes want = index < c.wantBasic                ? BalloonTypes::Basic
                                : index < c.wantBasic + c.wantBomb ? BalloonTypes::Bomb
                                                                   : BalloonTypes::Dark;
      EXPECT_EQ(placed[i]->Type(), want) << "balloon " << i;
      const glm::vec3 scale = placed[i]->GetObject().GetLocalScale();
      EXPECT_EQ(scale.x, scale.y);
      EXPECT_EQ(scale.x, scale.z);
      EXPECT_NE(std::find(c.scales.begin(), c.scales.end(), scale.x), c.scales.end()) << scale.x;
      // Drawn in the 3 × 3 × 3 cube around the spawn point and spread at most to the stage
      // manager's reach around it (where the cube cannot hold them apart on the screen), and
      // captured at activation.
      const glm::vec3 offset =
          placed[i]->GetObject().GetWorldPosition() - Stages().TargetSpawnPoint();
      const glm::vec3 reach = glm::max(Stages()._spreadReach, glm::vec3(1.5f));
      EXPECT_LE(glm::abs(offset.x), reach.x);
      EXPECT_LE(glm::abs(offset.y), reach.y);
      EXPECT_LE(glm::abs(offset.z), reach.z);
      EXPECT_EQ(placed[i]->OriginScale(), scale);
    }
    EXPECT_EQ(stage.OriginActiveTargetCount(), c.wantBasic + c.wantBomb);
    EXPECT_EQ(stage.Targets().size(), placed.size());
  }
}

// The shared generator as it stands before the stage is built: each balloon takes one draw for
// its scale and three for its place, then the extra is rolled. Finds a seed that rolls `roll`.
uint64_t SeedForRoll(int roll, int balloons) {
  // Seeds are tried from 1 upwards, so the same arguments give the same seed on each run.
  for (uint64_t seed = 1;; ++seed) {
    engine::Random probe(seed);
    // Two balloons take 8 draws, so the roll is the ninth. The count fits as long as a draw uses
    // NextBits once.
    for (int i = 0; i < balloons * 4; ++i) probe.NextBits();
    if (probe.Range(0, 8) == roll) return seed;
  }
}

TEST_F(StageGeneration, EveryRollPlacesWhatTheTableSays) {
  // 0: a trolly carrying one of the balloons; 1: a tank; 2 and 3: an aeroplane; 4: an aeroplane,
  // then a block; 5 to 7: a block. Carriers appear at the carriers' spawn point.
  SetCurves(3, 1, 1, 1, 0);  // one basic balloon, then one bomb balloon
  const std::vector<std::vector<std::string>> want = {
      {"trolly"}, {"tank"},  {"airplane"}, {"airplane"}, {"airplane", "block"},
      {"block"},  {"block"}, {"block"}};
  for (int roll = 0; roll < 8; ++roll) {
    SCOPED_TRACE(::testing::Message() << "roll " << roll);
    // The 2 is the number of balloons set by the curves above; a different count would shift the
    // roll to another draw.
    const uint64_t seed = SeedForRoll(roll, 2);
    // Seeded last, since a draw between here and the build would change the roll.
    engine::Random::Shared().Seed(seed);
    Stage& stage = Generate();
    const std::vector<std::string> names = ObstacleNames(stage);
    ASSERT_EQ(names.size(), want[static_cast<size_t>(roll)].size());
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& expected = want[static_cast<size_t>(roll)][i];
      // Which block comes is drawn at random, so its name is checked by prefix alone.
      if (expected == "block")
        EXPECT_EQ(names[i].rfind("block_", 0), 0u) << names[i];
      else
        EXPECT_EQ(names[i], expected);
    }
    for (NonTarget* obstacle : stage.NonTargets()) {
      EXPECT_EQ(obstacle->GetObject().GetParent(), &stage.GetObject());
      if (obstacle->GetObject().GetComponent<Trolly>()) {
        EXPECT_EQ(obstacle->GetObject().GetWorldPosition(), Stages().NonTargetSpawnPoint());
      }
    }
    // The rider remains a target of the stage, so the count is 2 for roll 0 as well.
    EXPECT_EQ(stage.Targets().size(), 2u);
    if (roll != 0) {
      EXPECT_EQ(PlacedBalloons(stage).size(), 2u);
      continue;
    }
    // The rider is drawn right after the roll from the two balloons, in the order placed.
    engine::Random probe(seed);
    // Nine draws are spent, 8 on the balloons and 1 on the roll; the tenth picks the rider.
    for (int i = 0; i < 9; ++i) probe.NextBits();
    const BalloonTypes riderType =
        probe.Range(0, 2) == 0 ? BalloonTypes::Basic : BalloonTypes::Bomb;
    Trolly& trolly = *stage.NonTargets().front()->GetObject().GetComponent<Trolly>();
    ASSERT_NE(trolly.CarriedTarget(), nullptr);
    Target& rider = *trolly.CarriedTarget();
    EXPECT_EQ(rider.Type(), riderType);
    EXPECT_TRUE(rider.IsOnTrolly());
    EXPECT_EQ(rider.GetObject().GetParent(), trolly._targetParent.Get()) << "on the seat";
    EXPECT_EQ(trolly.GetObject().GetLocalScale(), rider.GetObject().GetWorldScale())
        << "the trolly takes its balloon's size";
    ASSERT_EQ(PlacedBalloons(stage).size(), 1u) << "the other balloon stays on the stage";
    EXPECT_NE(PlacedBalloons(stage).front()->Type(), riderType);
  }
}

TEST_F(StageGeneration, RollFourAddsTheAeroplaneFirstThenTheBlock) {
  SetCurves(3, 1, 1, 0, 0);
  // One balloon takes 4 draws and the roll is the fifth, so the probe below skips 5. SeedForRoll
  // is repeatable, so both calls give the same seed.
  engine::Random::Shared().Seed(SeedForRoll(4, 1));
  // The aeroplane draws nothing when it is made: the draw after the roll picks the block.
  engine::Random probe(SeedForRoll(4, 1));
  for (int i = 0; i < 5; ++i) probe.NextBits();
  const auto& blocks = Container().Resolve<ResourceManager::Settings>().nontargets;
  // Picked before Generate runs, so the expectation comes from the seed and the list alone.
  const auto block = blocks[static_cast<size_t>(probe.Range(0, static_cast<int>(blocks.size())))];
  Stage& stage = Generate();
  const std::vector<std::string> names = ObstacleNames(stage);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "airplane");
  EXPECT_EQ(names[1], block->Root().name);
}

TEST_F(StageGeneration, StageSevenTakesItsDesignedFirstSubStageAndGeneratesTheSecond) {
  Stage& first = Generate(7);
  EXPECT_EQ(first.GetObject().GetName(), "Stage 7-0");
  // Moves on to the second sub-stage directly, without playing the first to its end.
  Manager().SubStageIdx(1);
  engine::Ref<Stage> designed(first);
  Stages().PrepareStage(7);
  Stage& second = Active();
  EXPECT_FALSE(designed) << "the first sub-stage is retired";
  EXPECT_EQ(second.GetObject().GetName(), "Stage");  // the empty stage, filled by the generator
  // Counts from the scene's curves at stage 7.
  const int basic = static_cast<int>(Stages()._balloonCountCurve.Evaluate(7));
  const int bombs = static_cast<int>(Stages()._bombCountCurve.Evaluate(7));
  const int darks = static_cast<int>(Stages()._darkCountCurve.Evaluate(7));
  EXPECT_EQ(PlacedBalloons(second).size(), static_cast<size_t>(basic + bombs + darks));
  EXPECT_EQ(second.OriginActiveTargetCount(), basic + bombs);
}

// A player meets dark balloons first on the stage built to show them: a few, each well clear of
// every balloon to burst, so that a throw at those does not catch one by a near miss. No stage
// or sub-stage before it, designed or generated, has any.
TEST_F(StageGeneration, DarkBalloonsFirstComeFewAndApartOnTheStageBuiltForThem) {
  // Between the surfaces of a dark balloon and of any other: more than half a balloon's width.
  constexpr float kClearance = 0.7f;
  for (int stage = 0; stage <= kDarkIntroStage; ++stage)
    for (int sub = 0; sub < 2; ++sub) {
      SCOPED_TRACE(::testing::Message() << "stage " << stage << "-" << sub);
      Manager().SubStageIdx(sub);
      Data().CurrentStage(stage);
      Stages().PrepareStage(stage);
      const Stage& prepared = Active();
      std::vector<const Target*> darks, others;
      for (const Target* t : prepared.Targets())
        (t->Type() == BalloonTypes::Dark ? darks : others).push_back(t);
      if (stage < kDarkIntroStage || sub == 1) {
        EXPECT_TRUE(darks.empty());
        continue;
      }
      EXPECT_EQ(prepared.GetObject().GetName(), "Stage 7-0") << "a designed stage";
      EXPECT_GE(darks.size(), 1u);
      EXPECT_LE(darks.size(), 3u) << "a few";
      auto radius = [](const Target& t) { return 0.5f * t.GetObject().GetWorldScale().x; };
      for (const Target* dark : darks)
        for (const Target* other : others) {
          const float gap = glm::distance(dark->GetObject().GetWorldPosition(),
                                          other->GetObject().GetWorldPosition()) -
                            radius(*dark) - radius(*other);
          EXPECT_GE(gap, kClearance)
              << dark->GetObject().GetName() << " beside " << other->GetObject().GetName();
        }
    }
}

TEST_F(StageGeneration, ReplayingAGeneratedStageGivesAFreshLayout) {
  SetCurves(3, 1, 4, 0, 0);
  std::vector<glm::vec3> first;
  // Positions are copied out, as the next Generate replaces these balloons. The shared generator
  // is not seeded again, so the second layout uses later draws.
  for (Target* t : Generate().Targets()) first.push_back(t->GetObject().GetWorldPosition());
  std::vector<glm::vec3> second;
  for (Target* t : Generate().Targets()) second.push_back(t->GetObject().GetWorldPosition());
  ASSERT_EQ(first.size(), second.size());
  EXPECT_NE(first, second);
}

TEST_F(StageGeneration, TheStageOverrideStoresTheStageAndShowsTheLobbyOnce) {
  std::vector<GameStates> states;
  auto listen = Manager().gameStateSubject.Subscribe([&](GameStates s) { states.push_back(s); });
  // Setting a new value stores the stage and emits Lobby inside the call, so the checks need no
  // frame.
  Stages().CustomStage().Set(3);
  EXPECT_EQ(Data().CurrentStage(), 3);
  EXPECT_EQ(states, std::vector<GameStates>{GameStates::Lobby});
  EXPECT_EQ(Active().GetObject().GetName(), "Stage 3-0");
  Stages().CustomStage().Set(3);
  EXPECT_EQ(states.size(), 1u) << "the same value again does nothing";
}

TEST_F(StageGeneration, ThePusherCyclesEverySecondAndTheBackgroundTakesTheStageColour) {
  engine::Object& pusher = *Stages()._targetPusher;
  std::vector<float> z;
  // Samples are 0.25 s apart, four to a pass. Samples 0 and 4 fall on the jump back and are left
  // out of the falling-order checks below; 1 to 3 and 5 to 7 lie inside a pass.
  for (int i = 0; i < 8; ++i) {
    z.push_back(pusher.GetLocalPosition().z);
    RunSeconds(0.25f);
  }
  // Each pass runs from 11 to 2.5 in 1 s and starts again from 11.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_GT(z[static_cast<size_t>(4 * pass + 1)], z[static_cast<size_t>(4 * pass + 2)]);
    EXPECT_GT(z[static_cast<size_t>(4 * pass + 2)], z[static_cast<size_t>(4 * pass + 3)]);
    EXPECT_GT(z[static_cast<size_t>(4 * pass + 3)], 2.5f);
  }
  EXPECT_NEAR(z[1], z[5], 0.05f) << "the second pass repeats the first";
  EXPECT_LE(*std::max_element(z.begin(), z.end()), 11.0f);

  Generate(9);
  const auto* background = Stages()._background->GetComponent<engine::MeshRenderer>();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->material, Manager().ActiveColorPair()->mainMaterial);
}

TEST_F(StageGeneration, TheDesignedCurvesMakeAGoodGame) {
  const StageManager& s = Stages();
  auto count = [](const engine::Curve& c, int stage) {
    return static_cast<int>(c.Evaluate(static_cast<float>(stage)));
  };
  int previousBasic = count(s._balloonCountCurve, 0);
  for (int stage = 0; stage <= 200; ++stage) {
    SCOPED_TRACE(::testing::Message() << "stage " << stage);
    const int basic = count(s._balloonCountCurve, stage);
    const int bombs = count(s._bombCountCurve, stage);
    const int darks = count(s._darkCountCurve, stage);
    const int minI = count(s._minSizeCurve, stage);
    const int maxI = count(s._maxSizeCurve, stage);
    EXPECT_GE(basic + bombs, 1) << "a stage needs something to burst";
    EXPECT_GE(basic, previousBasic) << "the count rises steadily";
    EXPECT_LE(basic - previousBasic, 1);
    previousBasic = basic;
    EXPECT_GE(minI, 1);
    EXPECT_LT(minI, maxI) << "at least one scale to draw";
    EXPECT_EQ(bombs > 0, stage >= 3) << "bombs from stage 3";
    // The designed stage 7 brings them in; the generator adds them only after it.
    EXPECT_EQ(darks > 0, stage >= kFirstGeneratedDark) << "generated dark balloons";
  }
  EXPECT_LE(count(s._balloonCountCurve, 0), 4) << "stage 0 is easy";
  EXPECT_GT(count(s._maxSizeCurve, 0), count(s._maxSizeCurve, 100)) << "sizes shrink";
}

// The assets with the scene's dark-balloon curve replaced, everything else linked to the originals.
std::filesystem::path AssetsWithDarkCurve(const std::filesystem::path& dir, const char* curve) {
  namespace fs = std::filesystem;
  const fs::path source = POPFIELD_ASSET_DIR;
  const fs::path copy = dir / "assets";
  fs::create_directory(copy);
  // scene.json is not linked, because writing the changed scene through a link would overwrite the
  // original.
  for (const fs::directory_entry& entry : fs::directory_iterator(source))
    if (entry.path().filename() != "scene.json")
      fs::create_symlink(entry.path(), copy / entry.path().filename());
  auto scene = engine::LoadJsonFile(source / "scene.json");
  EXPECT_TRUE(scene) << scene.Error().message;
  // A function that returns a value cannot use ASSERT, so a failed load is recorded and the
  // function leaves by hand.
  if (!scene) return copy;
  for (engine::Json& root : *scene)
    if (root["name"] == "Stages")
      for (engine::Json& component : root["components"])
        if (component["type"] == "StageManager")
          component["_darkCountCurve"] = engine::Json::parse(curve);
  std::ofstream(copy / "scene.json") << scene->dump(1);
  return copy;
}

// A count curve may start below zero to hold a kind back: the game composes from it, and the
// generator places none of that kind where the curve is below 1, truncated, elsewhere.
TEST(StageCurves, ADarkCurveThatStartsBelowZeroHoldsDarkBalloonsBack) {
  testsupport::TempDir dir;
  testsupport::GameConfig config = WorldConfig(dir / "data");
  // The curve is below zero until stage 20, so stages 10 and 19 give none; 2.5 at stage 60 is cut
  // to 2.
  config.assetDir = AssetsWithDarkCurve(dir.Path(), "[[0, -3], [20, 0], [60, 2.5]]");
  std::unique_ptr<testsupport::TestGame> game = testsupport::ComposeGame(config);
  ASSERT_TRUE(game) << "the curve is designer data, not damage";
  engine::Scene& scene = game->GetScene();
  testsupport::RunSeconds(scene, 1.1f);
  GameManager& manager = game->GetGameManager();
  ASSERT_EQ(manager.GameState(), GameStates::Lobby);
  struct Case {
    int stage;
    int darks;
  };
  for (const Case& c : {Case{10, 0}, Case{19, 0}, Case{60, 2}, Case{40, 1}}) {
    SCOPED_TRACE(::testing::Message() << "stage " << c.stage);
    game->GetContainer().Resolve<DataManager>().CurrentStage(c.stage);
    manager.gameStateSubject.Emit(GameStates::Lobby);
    // Counts over Targets(), which includes a balloon riding a trolly, so the roll cannot change
    // the result.
    int darks = 0;
    for (const Target* target : manager.ActiveStage()->Targets())
      darks += target->Type() == BalloonTypes::Dark ? 1 : 0;
    EXPECT_EQ(darks, c.darks);
  }
}

}  // namespace
}  // namespace game::testing
