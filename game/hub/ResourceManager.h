// The catalogue of designer-made templates and sprites, and the factory that turns a template into
// a live object through the container: every copy is injected before its creation hooks run.
// Each factory property creates a new object on every read.
#pragma once

#include <memory>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/assets/Template.h"
#include "engine/di/Container.h"
#include "engine/di/Required.h"

namespace engine {
class Object;
class Scene;
}  // namespace engine

namespace game {

class Stage;
class Target;
class Dart;
class Trolly;
class NonTarget;
class Bomb;
class TargetSplashMask;
class TargetExplosionParticle;

using TemplateRef = std::shared_ptr<const engine::Template>;
using SpriteRef = std::shared_ptr<const engine::Sprite>;

// A designer-made stage for one stage number and sub-stage index.
struct StagePair {
  int32_t key = 0;
  int32_t subKey = 0;
  TemplateRef stagePrefab;
};

class ResourceManager : public engine::Injectable {
 public:
  struct Settings {
    std::vector<TemplateRef> dartPrefabList;
    TemplateRef aimSprite;
    TemplateRef dartHitParticle;
    TemplateRef dartRemoveParticle;
    TemplateRef splashDisappearParticle;
    TemplateRef targetSplashMask;
    TemplateRef targetExplosionParticle;
    TemplateRef bomb;
    TemplateRef trolly;
    TemplateRef tank;
    TemplateRef airPlane;
    std::vector<TemplateRef> nontargets;
    TemplateRef emptyStage;
    std::vector<StagePair> stagePairs;
    std::vector<SpriteRef> splashSprites;
    std::vector<TemplateRef> movePathPrefaps;
    std::vector<TemplateRef> skyMovePathPrefaps;
    TemplateRef basicTarget;
    TemplateRef bombTarget;
    TemplateRef darkTarget;
  };

  // The settings record comes through injection with the container: single instances are made
  // by the container, which hands the record over in Inject.
  void Inject(engine::Container& container) override;

  engine::Object& AimSprite() const;
  engine::Object& DartHitParticle() const;
  engine::Object& DartRemoveParticle() const;
  engine::Object& SplashDisappearParticle() const;
  game::TargetSplashMask& TargetSplashMask() const;
  game::TargetExplosionParticle& TargetExplosionParticle() const;
  game::Bomb& Bomb() const;
  Stage& EmptyStage() const;
  Target& BasicTarget() const;
  Target& BombTarget() const;
  Target& DarkTarget() const;
  game::Trolly& Trolly() const;
  game::Trolly& Tank() const;
  game::Trolly& AirPlane() const;

  // The first listed stage for (key, subKey), or nothing (and nothing is created).
  Stage* GetStage(int key, int subKey) const;
  SpriteRef GetRandomSplashSprite() const;
  engine::Object& GetRandomMovePath() const;
  engine::Object& GetRandomSkyMovePath() const;
  NonTarget& GetRandomNonTarget() const;
  // Dart looks rotate: idx modulo the number of looks.
  Dart& GetDart(int idx) const;

 private:
  engine::Object& Instantiate(const TemplateRef& prefab) const;
  template <class T>
  T& InstantiateFor(const TemplateRef& prefab) const;

  engine::Required<const Settings> _settings;
  engine::Required<engine::Container> _diContainer;
  engine::Required<engine::Scene> scene_;
};

}  // namespace game
