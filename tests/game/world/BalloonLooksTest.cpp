// How the balloons to spare read on the screen: a bomb and a dark balloon differ in shape, not
// only in colour (a player who cannot tell the colours apart still can), and a dark balloon's
// burst looks and sounds like the mistake it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "WorldFixture.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/feedback/AudioHandler.h"

namespace game::testing {
namespace {

// The visible parts of a balloon: every mesh of its display, by shape.
struct Looks {
  std::map<std::string, int> meshes;  // mesh name -> parts
  int glowing = 0;                    // parts drawn without lighting (a burning spark)
  glm::vec3 meanColour{0};            // over the parts
  glm::vec3 bodyColour{0};
};

Looks LooksOf(const Target& balloon) {
  Looks looks;
  const engine::Object* display = balloon._display.Get();
  if (!display) return looks;
  std::vector<engine::MeshRenderer*> parts;
  display->GetComponentsInChildren(parts);
  for (const engine::MeshRenderer* part : parts) {
    ++looks.meshes[part->mesh];
    if (!part->material) continue;
    looks.glowing += part->material->unlit ? 1 : 0;
    looks.meanColour += glm::vec3(part->material->color) / static_cast<float>(parts.size());
  }
  if (const auto* body = display->GetComponent<engine::MeshRenderer>(); body && body->material)
    looks.bodyColour = glm::vec3(body->material->color);
  return looks;
}

class BalloonLooks : public WorldTest {
 protected:
  Target& Make(Target& (ResourceManager::*make)() const, const glm::vec3& at) {
    Target& balloon = (Catalogue().*make)();
    balloon.GetObject().SetWorldPosition(at);
    made_.push_back(&balloon);
    return balloon;
  }
  Stage& Build() {
    Stage& stage = Catalogue().EmptyStage();
    stage.SetTargets(made_, {});
    stage.ActivateStage();
    return stage;
  }
  std::vector<Target*> made_;
};

TEST_F(BalloonLooks, BombsAndDarkBalloonsDifferInShapeAsWellAsColour) {
  const Looks basic = LooksOf(Make(&ResourceManager::BasicTarget, {-4, 3, 9}));
  const Looks bomb = LooksOf(Make(&ResourceManager::BombTarget, {0, 3, 9}));
  const Looks dark = LooksOf(Make(&ResourceManager::DarkTarget, {4, 3, 9}));
  EXPECT_NE(bomb.meshes, dark.meshes) << "told apart by shape";
  EXPECT_NE(bomb.meshes, basic.meshes);
  EXPECT_NE(dark.meshes, basic.meshes);
  // A bomb: a fuse on top and a burning spark; a dark balloon: spikes all round.
  EXPECT_GE(bomb.meshes.count("cylinder") ? bomb.meshes.at("cylinder") : 0, 1) << "a fuse";
  EXPECT_GE(bomb.glowing, 1) << "a spark that glows";
  EXPECT_GE(dark.meshes.count("cone") ? dark.meshes.at("cone") : 0, 8) << "spikes";
  EXPECT_EQ(dark.glowing, 0);
  // And by colour, over the whole balloon.
  EXPECT_GT(glm::distance(bomb.meanColour, dark.meanColour), 0.3f);
  EXPECT_GT(glm::distance(bomb.bodyColour, dark.bodyColour), 0.1f);
}

// Designed stages hold their balloons written out in full: theirs must look like the kind's own.
TEST_F(BalloonLooks, DesignedStagesShowTheirBombsAndDarkBalloonsAsTheTemplatesDo) {
  const std::map<BalloonTypes, Looks> kinds = {
      {BalloonTypes::Bomb, LooksOf(Make(&ResourceManager::BombTarget, {0, 3, 9}))},
      {BalloonTypes::Dark, LooksOf(Make(&ResourceManager::DarkTarget, {4, 3, 9}))}};
  int checked = 0;
  for (const auto& pair : Container().Resolve<ResourceManager::Settings>().stagePairs) {
    Stage* stage = Catalogue().GetStage(pair.key, pair.subKey);
    ASSERT_NE(stage, nullptr);
    std::vector<Target*> balloons;
    stage->GetObject().GetComponentsInChildren(balloons);
    for (const Target* t : balloons) {
      const auto kind = kinds.find(t->Type());
      if (kind == kinds.end()) continue;
      ++checked;
      EXPECT_EQ(LooksOf(*t).meshes, kind->second.meshes)
          << "stage " << pair.key << "-" << pair.subKey << " " << t->GetObject().GetName();
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_F(BalloonLooks, ADarkBurstFlashesRedAndSoundsWrongOverItsPop) {
  Target& basic = Make(&ResourceManager::BasicTarget, {-4, 3, 9});
  Target& dark = Make(&ResourceManager::DarkTarget, {4, 3, 9});
  Build();
  std::vector<std::string> played;
  auto listen = Container().Resolve<AudioHandler>().playedSubject.Subscribe(
      [&](std::string_view name) { played.emplace_back(name); });
  // A red effect of the balloon's own, alive after the burst.
  auto redFlashes = [](const Target& balloon) {
    std::vector<engine::ParticleSystem*> systems;
    balloon.GetObject().GetComponentsInChildren(systems);
    return std::count_if(systems.begin(), systems.end(), [](const engine::ParticleSystem* s) {
      return s->IsActiveAndEnabled() && s->IsAlive(false) && s->startColor.r > 0.8f &&
             s->startColor.g < 0.35f && s->startColor.b < 0.35f;
    });
  };

  basic.OnExplosion();
  Frame();
  EXPECT_EQ(played, std::vector<std::string>{"pop_1"});
  EXPECT_EQ(redFlashes(basic), 0);

  played.clear();
  EXPECT_EQ(redFlashes(dark), 0) << "nothing shows before the burst";
  dark.OnExplosion();
  Frame();
  EXPECT_EQ(played, (std::vector<std::string>{"pop_1", "dark_burst"}))
      << "the pop as every balloon's, then its own";
  EXPECT_GE(redFlashes(dark), 1);
  RunSeconds(1.0f);
  EXPECT_EQ(redFlashes(dark), 0) << "a flash, over within a second";
}

}  // namespace
}  // namespace game::testing
