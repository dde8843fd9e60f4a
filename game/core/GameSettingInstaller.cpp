/*
 * Turns the designer settings file into an installer holding four settings records, then binds
 * those records in the container. Load parses the JSON and passes each named record to its own
 * loader function, which fills the fields and checks their limits. Problems gather in one shared
 * read context that is examined once at the end, so a caller gets either a complete installer or
 * an error, never a half-filled one.
 */
#include "game/core/GameSettingInstaller.h"

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/Json.h"

namespace game {

namespace {

void LoadColorPair(engine::FieldReader& r, ColorPair& pair) {
  r.Require("mainMaterial", pair.mainMaterial);
  // Requiring the key is not enough, as the reference read from it may still be null.
  r.Check(pair.mainMaterial != nullptr, "mainMaterial", "must name a material");
  r.RequireColor("mainColor", pair.mainColor);
  r.RequireColor("opColor", pair.opColor);
}

// The two delta factors are taken without a range check; only the interval and the pair list are
// limited.
void LoadGameSettings(engine::FieldReader& r, GameSettings::Settings& s) {
  r.Require("swipeDelta", s.swipeDelta);
  r.Require("screenDelta", s.screenDelta);
  r.Require("interstitialInterval", s.interstitialInterval);
  // Zero is accepted; -1 is refused.
  r.Check(s.interstitialInterval >= 0, "interstitialInterval", "must not be negative");
  r.ReadList("colorPairs", s.colorPairs, LoadColorPair);
  // GameSettings picks a pair by modulo of the list size, which needs a size of at least 1.
  r.Check(!s.colorPairs.empty(), "colorPairs", "needs at least one colour pair");
}

// Runs for one entry of stagePairs. A key of 0 with subKey 1 passes, while subKey 2 or key -1 is
// refused.
void LoadStagePair(engine::FieldReader& r, StagePair& pair) {
  r.Require("key", pair.key);
  r.Require("subKey", pair.subKey);
  r.Require("stagePrefab", pair.stagePrefab);
  r.Check(pair.key >= 0, "key", "must not be negative");
  r.Check(pair.subKey == 0 || pair.subKey == 1, "subKey", "must be 0 or 1");
  r.Check(pair.stagePrefab != nullptr, "stagePrefab", "must name a stage template");
}

// Lists the game draws from all the time must hold something.
template <class T>
void RequireList(engine::FieldReader& r, const char* key, std::vector<T>& list) {
  // Covers two cases: Require deals with the key being absent, and the check below catches a list
  // that is present but has no entries.
  r.Require(key, list);
  r.Check(!list.empty(), key, "must not be empty");
}

void LoadResourceSettings(engine::FieldReader& r, ResourceManager::Settings& s) {
  RequireList(r, "dartPrefabList", s.dartPrefabList);
  r.Require("aimSprite", s.aimSprite);
  r.Require("dartHitParticle", s.dartHitParticle);
  r.Require("dartRemoveParticle", s.dartRemoveParticle);
  r.Require("splashDisappearParticle", s.splashDisappearParticle);
  r.Require("targetSplashMask", s.targetSplashMask);
  r.Require("targetExplosionParticle", s.targetExplosionParticle);
  r.Require("bomb", s.bomb);
  r.Require("trolly", s.trolly);
  r.Require("tank", s.tank);
  r.Require("airPlane", s.airPlane);
  RequireList(r, "nontargets", s.nontargets);
  r.Require("emptyStage", s.emptyStage);
  // Read without the emptiness check the other lists get, so a file with no stage pairs still
  // loads.
  r.ReadList("stagePairs", s.stagePairs, LoadStagePair);
  RequireList(r, "splashSprites", s.splashSprites);
  RequireList(r, "movePathPrefaps", s.movePathPrefaps);
  RequireList(r, "skyMovePathPrefaps", s.skyMovePathPrefaps);
  r.Require("basicTarget", s.basicTarget);
  r.Require("bombTarget", s.bombTarget);
  r.Require("darkTarget", s.darkTarget);
}

void LoadMainCamSettings(engine::FieldReader& r, MainCam::Settings& s) {
  r.Require("shakeForce", s.shakeForce);
  r.Require("shakeDuration", s.shakeDuration);
  // Zero is refused as well as negative values, so code using the duration may divide by it.
  r.Check(s.shakeDuration > 0, "shakeDuration", "must be greater than 0");
}

void LoadAudioSettings(engine::FieldReader& r, AudioHandler::Settings& s) {
  r.Require("dart_throw", s.dart_throw);
  r.Require("dart_end", s.dart_end);
  r.Require("explosion", s.explosion);
  r.Require("pop_1", s.pop_1);
  r.Require("dart_remove", s.dart_remove);
}

}  // namespace

// A file that cannot be read or parsed returns early with that error, before any record is looked
// at. The file path goes into the context so that later errors can name it.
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
  // Absent records are looked for after reading, and only while the root has no failure, so an
  // earlier and more specific error is not followed by a missing-record one.
  for (const char* record : {"AudioHandler", "ResourceManager", "MainCam", "GameSettings"})
    if (root.Ok() && !root.Has(record)) root.Fail(record, "missing settings record");
  root.Finish();
  // This must come after Finish, so that whatever it reports is also seen before the installer is
  // handed out.
  if (context.Failed()) return context.Result().Error();
  return installer;
}

// Binds each record separately, so a consumer such as GameSettings can resolve just its own
// Settings type.
void GameSettingInstaller::InstallBindings(engine::Container& container) {
  container.BindInstance(audioHandlerSettings);
  container.BindInstance(resourceManagerSettings);
  container.BindInstance(mainCamSettings);
  container.BindInstance(gameSettings);
}

}  // namespace game
