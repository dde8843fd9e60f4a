/*
 * Turns entries of the injected settings record into live objects in the scene. A factory method
 * chooses a template, by name, by key, by index or at random; Instantiate copies it, and
 * InstantiateFor also looks up the component the caller wants. No reference to a copy is kept
 * here, so a caller that needs the object again must hold on to what it got. The splash sprite is
 * the exception: it is shared, not copied.
 */
#include "game/hub/ResourceManager.h"

#include <cassert>

#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "game/darts/Dart.h"
#include "game/stages/Stage.h"
#include "game/world/Bomb.h"
#include "game/world/NonTarget.h"
#include "game/world/Target.h"
#include "game/world/TargetExplosionParticle.h"
#include "game/world/TargetSplashMask.h"
#include "game/world/Trolly.h"

namespace game {

namespace {
// The index fits only while Range leaves out its upper bound: for a list of three it must give 0,
// 1 or 2. The result refers into the list itself, so it is good only as long as the list is not
// changed.
template <class T>
const T& PickRandom(const std::vector<T>& list) {
  assert(!list.empty() && "the catalogue list must not be empty");
  return list[static_cast<size_t>(
      engine::Random::Shared().Range(0, static_cast<int>(list.size())))];
}
}  // namespace

void ResourceManager::Inject(engine::Container& container) {
  _settings.Resolve(container);
  _diContainer.Resolve(container);
  scene_.Resolve(container);
}

engine::Object& ResourceManager::Instantiate(const TemplateRef& prefab) const {
  assert(prefab && "a catalogue template is missing from the settings");
  // The scene's injector is the container's: the copy is injected before its creation hooks.
  return prefab->Instantiate(*scene_);
}

// The copy is made before its component is looked up, so a settings entry must name a template
// that carries T. The definition can stay out of the header because the calls to it are in this
// source file.
template <class T>
T& ResourceManager::InstantiateFor(const TemplateRef& prefab) const {
  engine::Object& copy = Instantiate(prefab);
  T* component = copy.GetComponent<T>();
  assert(component && "the template lacks the component its catalogue entry promises");
  return *component;
}

engine::Object& ResourceManager::AimSprite() const {
  return Instantiate(_settings->aimSprite);
}
engine::Object& ResourceManager::DartHitParticle() const {
  return Instantiate(_settings->dartHitParticle);
}
engine::Object& ResourceManager::DartRemoveParticle() const {
  return Instantiate(_settings->dartRemoveParticle);
}
engine::Object& ResourceManager::SplashDisappearParticle() const {
  return Instantiate(_settings->splashDisappearParticle);
}
// The game:: prefix is needed wherever a method shares its name with a class: inside
// ResourceManager the plain name means the method. Stage and Target have no such method and go
// without it.
game::TargetSplashMask& ResourceManager::TargetSplashMask() const {
  return InstantiateFor<game::TargetSplashMask>(_settings->targetSplashMask);
}
game::TargetExplosionParticle& ResourceManager::TargetExplosionParticle() const {
  return InstantiateFor<game::TargetExplosionParticle>(_settings->targetExplosionParticle);
}
game::Bomb& ResourceManager::Bomb() const {
  return InstantiateFor<game::Bomb>(_settings->bomb);
}
Stage& ResourceManager::EmptyStage() const {
  return InstantiateFor<Stage>(_settings->emptyStage);
}
Target& ResourceManager::BasicTarget() const {
  return InstantiateFor<Target>(_settings->basicTarget);
}
Target& ResourceManager::BombTarget() const {
  return InstantiateFor<Target>(_settings->bombTarget);
}
Target& ResourceManager::DarkTarget() const {
  return InstantiateFor<Target>(_settings->darkTarget);
}
game::Trolly& ResourceManager::Trolly() const {
  return InstantiateFor<game::Trolly>(_settings->trolly);
}
// Tank and AirPlane differ from Trolly only in the template: all three must carry the Trolly
// component, and callers handle them alike.
game::Trolly& ResourceManager::Tank() const {
  return InstantiateFor<game::Trolly>(_settings->tank);
}
game::Trolly& ResourceManager::AirPlane() const {
  return InstantiateFor<game::Trolly>(_settings->airPlane);
}

// A linear search in list order, so a later duplicate of the same pair is never reached. A pair
// that is not listed is an ordinary outcome, hence a pointer where the other factories return a
// reference; the caller must check it.
Stage* ResourceManager::GetStage(int key, int subKey) const {
  for (const StagePair& pair : _settings->stagePairs) {
    if (pair.key == key && pair.subKey == subKey) return &InstantiateFor<Stage>(pair.stagePrefab);
  }
  return nullptr;
}

SpriteRef ResourceManager::GetRandomSplashSprite() const {
  return PickRandom(_settings->splashSprites);
}

engine::Object& ResourceManager::GetRandomMovePath() const {
  return Instantiate(PickRandom(_settings->movePathPrefaps));
}

engine::Object& ResourceManager::GetRandomSkyMovePath() const {
  return Instantiate(PickRandom(_settings->skyMovePathPrefaps));
}

NonTarget& ResourceManager::GetRandomNonTarget() const {
  return InstantiateFor<NonTarget>(PickRandom(_settings->nontargets));
}

Dart& ResourceManager::GetDart(int idx) const {
  const auto& looks = _settings->dartPrefabList;
  assert(!looks.empty() && "the settings must hold at least one dart look");
  // With five looks, idx 7 gives look 2. The cast comes before the modulo, so a negative idx also
  // lands inside the list, though not by counting back from the end: with three looks, -1 gives
  // look 0.
  return InstantiateFor<Dart>(looks[static_cast<size_t>(idx) % looks.size()]);
}

}  // namespace game
