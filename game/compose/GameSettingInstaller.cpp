#include "game/compose/GameSettingInstaller.h"

#include <string>
#include <type_traits>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Json.h"
#include "engine/core/Object.h"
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

void LoadColorPair(engine::FieldReader& r, ColorPair& pair) {
  r.Require("mainMaterial", pair.mainMaterial);
  r.Check(pair.mainMaterial != nullptr, "mainMaterial", "must name a material");
  r.RequireColor("mainColor", pair.mainColor);
  r.RequireColor("opColor", pair.opColor);
}

void LoadGameSettings(engine::FieldReader& r, GameSettings::Settings& s) {
  r.Require("swipeDelta", s.swipeDelta);
  r.Require("screenDelta", s.screenDelta);
  r.Require("interstitialInterval", s.interstitialInterval);
  r.Check(s.interstitialInterval >= 0, "interstitialInterval", "must not be negative");
  r.ReadList("colorPairs", s.colorPairs, LoadColorPair);
  r.Check(!s.colorPairs.empty(), "colorPairs", "needs at least one colour pair");
}

// Catalogue entries name the templates the game copies in play, and from most copies it takes
// one component of the root: both are checked at start, on a throwaway copy, not at the first
// copy in play. `what` names the entry in messages ("" for the field itself).
template <class T = void>
void CheckTemplate(engine::FieldReader& r, const char* key, const TemplateRef& prefab,
                   const char* typeName = "", const std::string& what = "") {
  if (!r.Check(prefab != nullptr, key, what + "must name a template")) return;
  if constexpr (!std::is_void_v<T>) {
    engine::Scene scratch;
    r.Check(prefab->BuildDormant(scratch).GetComponent<T>() != nullptr, key,
            what + "names \"" + prefab->Id() + "\", whose root has no " + typeName);
  }
}
template <class T = void>
void CheckTemplates(engine::FieldReader& r, const char* key, const std::vector<TemplateRef>& list,
                    const char* typeName = "") {
  for (size_t i = 0; i < list.size(); ++i)
    CheckTemplate<T>(r, key, list[i], typeName, "entry " + std::to_string(i) + " ");
}
template <class T = void>
void RequireTemplate(engine::FieldReader& r, const char* key, TemplateRef& prefab,
                     const char* typeName = "") {
  if (r.Require(key, prefab)) CheckTemplate<T>(r, key, prefab, typeName);
}

void LoadStagePair(engine::FieldReader& r, StagePair& pair) {
  r.Require("key", pair.key);
  r.Require("subKey", pair.subKey);
  r.Require("stagePrefab", pair.stagePrefab);
  r.Check(pair.key >= 0, "key", "must not be negative");
  r.Check(pair.subKey == 0 || pair.subKey == 1, "subKey", "must be 0 or 1");
  r.Check(pair.stagePrefab != nullptr, "stagePrefab", "must name a stage template");
  if (pair.stagePrefab) CheckTemplate<Stage>(r, "stagePrefab", pair.stagePrefab, "Stage");
}

// Lists the game draws from all the time must hold something.
template <class T>
void RequireList(engine::FieldReader& r, const char* key, std::vector<T>& list) {
  r.Require(key, list);
  r.Check(!list.empty(), key, "must not be empty");
}

void LoadResourceSettings(engine::FieldReader& r, ResourceManager::Settings& s) {
  RequireList(r, "dartPrefabList", s.dartPrefabList);
  CheckTemplates<Dart>(r, "dartPrefabList", s.dartPrefabList, "Dart");
  RequireTemplate(r, "aimSprite", s.aimSprite);
  RequireTemplate(r, "dartHitParticle", s.dartHitParticle);
  RequireTemplate(r, "dartRemoveParticle", s.dartRemoveParticle);
  RequireTemplate(r, "splashDisappearParticle", s.splashDisappearParticle);
  RequireTemplate<TargetSplashMask>(r, "targetSplashMask", s.targetSplashMask, "TargetSplashMask");
  RequireTemplate<TargetExplosionParticle>(r, "targetExplosionParticle", s.targetExplosionParticle,
                                           "TargetExplosionParticle");
  RequireTemplate<Bomb>(r, "bomb", s.bomb, "Bomb");
  RequireTemplate<Trolly>(r, "trolly", s.trolly, "Trolly");
  RequireTemplate<Trolly>(r, "tank", s.tank, "Trolly");
  RequireTemplate<Trolly>(r, "airPlane", s.airPlane, "Trolly");
  RequireList(r, "nontargets", s.nontargets);
  CheckTemplates<NonTarget>(r, "nontargets", s.nontargets, "NonTarget");
  RequireTemplate<Stage>(r, "emptyStage", s.emptyStage, "Stage");
  r.ReadList("stagePairs", s.stagePairs, LoadStagePair);
  RequireList(r, "splashSprites", s.splashSprites);
  for (size_t i = 0; i < s.splashSprites.size(); ++i)
    r.Check(s.splashSprites[i] != nullptr, "splashSprites",
            "entry " + std::to_string(i) + " must name a sprite");
  RequireList(r, "movePathPrefaps", s.movePathPrefaps);
  CheckTemplates(r, "movePathPrefaps", s.movePathPrefaps);
  RequireList(r, "skyMovePathPrefaps", s.skyMovePathPrefaps);
  CheckTemplates(r, "skyMovePathPrefaps", s.skyMovePathPrefaps);
  RequireTemplate<Target>(r, "basicTarget", s.basicTarget, "Target");
  RequireTemplate<Target>(r, "bombTarget", s.bombTarget, "Target");
  RequireTemplate<Target>(r, "darkTarget", s.darkTarget, "Target");
}

void LoadMainCamSettings(engine::FieldReader& r, MainCam::Settings& s) {
  r.Require("shakeForce", s.shakeForce);
  r.Require("shakeDuration", s.shakeDuration);
  r.Check(s.shakeDuration > 0, "shakeDuration", "must be greater than 0");
}

void LoadAudioSettings(engine::FieldReader& r, AudioHandler::Settings& s) {
  r.Require("dart_throw", s.dart_throw);
  r.Require("dart_end", s.dart_end);
  r.Require("explosion", s.explosion);
  r.Require("pop_1", s.pop_1);
  r.Require("dart_remove", s.dart_remove);
  r.Read("button", s.button);
  r.Read("clear", s.clear);
  r.Read("result_success", s.result_success);
  r.Read("result_fail", s.result_fail);
  r.Read("dark_burst", s.dark_burst);
}

}  // namespace

engine::LoadResult<std::unique_ptr<GameSettingInstaller>> GameSettingInstaller::Load(
    const std::filesystem::path& file, const engine::AssetLibrary& assets) {
  auto document = engine::LoadJsonFile(file);
  if (!document) return document.Error();
  engine::ReadContext context(file.string(), &assets);
  engine::FieldReader root(context, "", "", *document);
  auto installer = std::make_unique<GameSettingInstaller>();
  root.ReadRecord("AudioHandler", installer->audioHandlerSettings, LoadAudioSettings);
  root.ReadRecord("ResourceManager", installer->resourceManagerSettings, LoadResourceSettings);
  root.ReadRecord("MainCam", installer->mainCamSettings, LoadMainCamSettings);
  root.ReadRecord("GameSettings", installer->gameSettings, LoadGameSettings);
  for (const char* record : {"AudioHandler", "ResourceManager", "MainCam", "GameSettings"})
    if (root.Ok() && !root.Has(record)) root.Fail(record, "missing settings record");
  root.Finish();
  if (context.Failed()) return context.Result().Error();
  return installer;
}

void GameSettingInstaller::InstallBindings(engine::Container& container) {
  container.BindInstance(audioHandlerSettings);
  container.BindInstance(resourceManagerSettings);
  container.BindInstance(mainCamSettings);
  container.BindInstance(gameSettings);
}

}  // namespace game
