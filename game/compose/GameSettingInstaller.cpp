/*
 * Reads settings.json into the four settings records and binds them in the container. Load hands
 * each record to its own loader function, and all of them report into one read context, which
 * decides at the end whether an installer is returned. Beyond ranges and empty lists, the resource
 * loader builds a throwaway copy of each template whose root must carry certain components, and
 * looks for them there. The container is given the installer's own members, so the installer has
 * to outlive it.
 */
#include "game/compose/GameSettingInstaller.h"

#include <initializer_list>
#include <string>
#include <utility>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Json.h"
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

// Two separate rules hold for the material: its key must be present, and the reference read from
// it must not be null.
void LoadColorPair(engine::FieldReader& r, ColorPair& pair) {
  r.Require("mainMaterial", pair.mainMaterial);
  r.Check(pair.mainMaterial != nullptr, "mainMaterial", "must name a material");
  r.RequireColor("mainColor", pair.mainColor);
  r.RequireColor("opColor", pair.opColor);
}

void LoadGameSettings(engine::FieldReader& r, GameSettings::Settings& s) {
  r.Require("swipeDelta", s.swipeDelta);
  r.Require("screenDelta", s.screenDelta);
  r.Read("aimAboveFinger", s.aimAboveFinger);
  // The check stands outside the optional read, so it also applies to the built-in value when the
  // field is left out. Both ends are allowed; the same goes for the two delays below.
  r.Check(s.aimAboveFinger >= 0 && s.aimAboveFinger <= 1, "aimAboveFinger",
          "must be between 0 and 1 (a share of the screen's width)");
  r.Read("aimRiseDelay", s.aimRiseDelay);
  r.Check(s.aimRiseDelay >= 0 && s.aimRiseDelay <= 10, "aimRiseDelay",
          "must be between 0 and 10 (seconds)");
  r.Read("aimRiseSeconds", s.aimRiseSeconds);
  r.Check(s.aimRiseSeconds >= 0 && s.aimRiseSeconds <= 10, "aimRiseSeconds",
          "must be between 0 and 10 (seconds)");
  r.Require("interstitialInterval", s.interstitialInterval);
  // The rule and its wording live in GameSettings; a returned value means a fault, and its text
  // becomes the message.
  if (const auto fault = GameSettings::InterstitialIntervalFault(s.interstitialInterval))
    r.Fail("interstitialInterval", *fault);
  r.ReadList("colorPairs", s.colorPairs, LoadColorPair);
  r.Check(!s.colorPairs.empty(), "colorPairs", "needs at least one colour pair");
}

// A component the game's code takes from the root of every copy of a catalogue entry's template
// and cannot do without.
struct RootNeed {
  // The component's name as it appears in the fault message; the test itself is done by type
  // through `on`.
  const char* typeName;
  bool (*on)(const engine::Object&);
};
template <class T>
constexpr RootNeed Need(const char* typeName) {
  // The lambda captures nothing, so it converts to the plain function pointer that RootNeed
  // stores, and the need lists can be constants.
  return {typeName, [](const engine::Object& root) { return root.GetComponent<T>() != nullptr; }};
}
using Needs = std::initializer_list<RootNeed>;

// What each kind of entry is taken for: the catalogue hands out the first of its needs; a
// carrier's NonTarget is what the stage generator puts among the stage's obstacles (and what the
// stage clears away at its end).
constexpr Needs kNothing = {};
// The array behind an initializer_list lives as long as the list it initialises. These lists are
// at namespace scope, so they can be passed by value, and each copy refers to the same lasting
// array.
constexpr Needs kDart = {Need<Dart>("Dart")};
constexpr Needs kBalloon = {Need<Target>("Target")};
// Both components must sit on the root itself. A root with a Trolly but no NonTarget passes the
// first need and fails on the second.
constexpr Needs kCarrier = {Need<Trolly>("Trolly"), Need<NonTarget>("NonTarget")};
constexpr Needs kObstacle = {Need<NonTarget>("NonTarget")};
constexpr Needs kStage = {Need<Stage>("Stage")};
constexpr Needs kBomb = {Need<Bomb>("Bomb")};
constexpr Needs kSplashMask = {Need<TargetSplashMask>("TargetSplashMask")};
constexpr Needs kBurst = {Need<TargetExplosionParticle>("TargetExplosionParticle")};

// Catalogue entries name the templates the game copies in play, and from most copies it takes
// components of the root: both are checked at start, on a throwaway copy, not at the first copy
// in play. A missing component is told with the template's file and root object as well as the
// entry, since either may be what the designer got wrong. `what` names the entry in messages
// ("" for the field itself).
void CheckTemplate(engine::FieldReader& r, const char* key, const TemplateRef& prefab, Needs needs,
                   const std::string& what = "") {
  // The return matters: everything below dereferences the template.
  if (!r.Check(prefab != nullptr, key, what + "must name a template")) return;
  // An entry without needs is only checked for null, and no copy is built for it.
  if (needs.size() == 0) return;
  // The copy lives in this local scene and goes with it when the function returns, so nothing of
  // it reaches the game.
  engine::Scene scratch;
  const engine::Object& root = prefab->BuildDormant(scratch);
  // Stops at the first missing component, so a carrier root with neither component is reported for
  // its Trolly only.
  for (const RootNeed& need : needs)
    if (!r.Check(need.on(root), key,
                 what + "names \"" + prefab->Id() + "\", whose root has no " + need.typeName +
                     " (" + prefab->File() + ": " + prefab->Root().name + ": " + need.typeName +
                     ": missing)"))
      return;
}
void CheckTemplates(engine::FieldReader& r, const char* key, const std::vector<TemplateRef>& list,
                    Needs needs) {
  // Entries are counted from 0 in the messages: a null third item reads "entry 2 must name a
  // template".
  for (size_t i = 0; i < list.size(); ++i)
    CheckTemplate(r, key, list[i], needs, "entry " + std::to_string(i) + " ");
}
void RequireTemplate(engine::FieldReader& r, const char* key, TemplateRef& prefab, Needs needs) {
  // The template is examined only if the key was read; a missing key is left to the fault Require
  // reports.
  if (r.Require(key, prefab)) CheckTemplate(r, key, prefab, needs);
}

// Loads one stage entry. Each may carry subKey 0 or 1 under a key of 0 or more; whether two
// entries share the same key and subKey is not checked here.
void LoadStagePair(engine::FieldReader& r, StagePair& pair) {
  r.Require("key", pair.key);
  r.Require("subKey", pair.subKey);
  r.Require("stagePrefab", pair.stagePrefab);
  r.Check(pair.key >= 0, "key", "must not be negative");
  r.Check(pair.subKey == 0 || pair.subKey == 1, "subKey", "must be 0 or 1");
  r.Check(pair.stagePrefab != nullptr, "stagePrefab", "must name a stage template");
  // A null template has just been reported above, so it is not passed on to be reported a second
  // time.
  if (pair.stagePrefab) CheckTemplate(r, "stagePrefab", pair.stagePrefab, kStage);
}

// Lists the game draws from all the time must hold something.
template <class T>
void RequireList(engine::FieldReader& r, const char* key, std::vector<T>& list) {
  // Two rules again: the key must be present, and the list under it must hold at least one entry.
  r.Require(key, list);
  r.Check(!list.empty(), key, "must not be empty");
}

// Each template is checked right after it is read, against the components the game takes from its
// root. A new entry needs a list of needs that matches what the code asks of its copies; with
// kNothing, a missing component would only show up in play.
void LoadResourceSettings(engine::FieldReader& r, ResourceManager::Settings& s) {
  RequireList(r, "dartPrefabList", s.dartPrefabList);
  CheckTemplates(r, "dartPrefabList", s.dartPrefabList, kDart);
  RequireTemplate(r, "aimSprite", s.aimSprite, kNothing);
  RequireTemplate(r, "dartHitParticle", s.dartHitParticle, kNothing);
  RequireTemplate(r, "dartRemoveParticle", s.dartRemoveParticle, kNothing);
  RequireTemplate(r, "splashDisappearParticle", s.splashDisappearParticle, kNothing);
  RequireTemplate(r, "targetSplashMask", s.targetSplashMask, kSplashMask);
  RequireTemplate(r, "targetExplosionParticle", s.targetExplosionParticle, kBurst);
  RequireTemplate(r, "bomb", s.bomb, kBomb);
  RequireTemplate(r, "trolly", s.trolly, kCarrier);
  RequireTemplate(r, "tank", s.tank, kCarrier);
  RequireTemplate(r, "airPlane", s.airPlane, kCarrier);
  RequireList(r, "nontargets", s.nontargets);
  CheckTemplates(r, "nontargets", s.nontargets, kObstacle);
  RequireTemplate(r, "emptyStage", s.emptyStage, kStage);
  // Unlike the lists read through RequireList, this one has no check for being empty.
  // LoadStagePair checks each entry's template.
  r.ReadList("stagePairs", s.stagePairs, LoadStagePair);
  RequireList(r, "splashSprites", s.splashSprites);
  // Sprites are not templates, so a null check for each entry is enough and no copy is built.
  for (size_t i = 0; i < s.splashSprites.size(); ++i)
    r.Check(s.splashSprites[i] != nullptr, "splashSprites",
            "entry " + std::to_string(i) + " must name a sprite");
  RequireList(r, "movePathPrefaps", s.movePathPrefaps);
  CheckTemplates(r, "movePathPrefaps", s.movePathPrefaps, kNothing);
  RequireList(r, "skyMovePathPrefaps", s.skyMovePathPrefaps);
  CheckTemplates(r, "skyMovePathPrefaps", s.skyMovePathPrefaps, kNothing);
  RequireTemplate(r, "basicTarget", s.basicTarget, kBalloon);
  RequireTemplate(r, "bombTarget", s.bombTarget, kBalloon);
  RequireTemplate(r, "darkTarget", s.darkTarget, kBalloon);
}

void LoadMainCamSettings(engine::FieldReader& r, MainCam::Settings& s) {
  r.Require("shakeForce", s.shakeForce);
  r.Require("shakeDuration", s.shakeDuration);
  // Zero is refused as well as negative values, while shakeForce has no range check.
  r.Check(s.shakeDuration > 0, "shakeDuration", "must be greater than 0");
}

// Each sound's volume; a sound left out keeps its built-in one.
void LoadAudioVolumes(engine::FieldReader& r, AudioHandler::Settings::Volumes& v) {
  // Pairs each JSON key with the address of the float it fills. The keys are the same twelve that
  // LoadAudioSettings reads for the sounds, so a sound added there needs a line here before its
  // volume can be set.
  const std::pair<const char*, float*> fields[] = {{"dart_throw", &v.dart_throw},
                                                   {"dart_end", &v.dart_end},
                                                   {"explosion", &v.explosion},
                                                   {"pop_1", &v.pop_1},
                                                   {"dart_remove", &v.dart_remove},
                                                   {"button", &v.button},
                                                   {"clear", &v.clear},
                                                   {"result_success", &v.result_success},
                                                   {"result_fail", &v.result_fail},
                                                   {"dark_burst", &v.dark_burst},
                                                   {"miss", &v.miss},
                                                   {"music", &v.music}};
  // Only a volume that was read is checked. Zero passes and there is no upper limit: 1.5 is
  // accepted, -0.1 is refused.
  for (const auto& [key, value] : fields)
    if (r.Read(key, *value)) r.Check(*value >= 0, key, "must not be negative");
}

// The first five sounds must be in the file. The other seven, the volumes and the two music values
// are optional.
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
  r.Read("miss", s.miss);
  r.Read("music", s.music);
  r.ReadRecord("volumes", s.volumes, LoadAudioVolumes);
  r.Read("musicDuck", s.musicDuck);
  // The check runs whether or not the field was in the file, and both 0 and 1 pass.
  r.Check(s.musicDuck >= 0 && s.musicDuck <= 1, "musicDuck", "must be from 0 to 1");
  r.Read("musicRelease", s.musicRelease);
  r.Check(s.musicRelease >= 0, "musicRelease", "must not be negative");
}

}  // namespace

engine::LoadResult<std::unique_ptr<GameSettingInstaller>> GameSettingInstaller::Load(
    const std::filesystem::path& file, const engine::AssetLibrary& assets) {
  auto document = engine::LoadJsonFile(file);
  if (!document) return document.Error();
  // Every loader below reports through this one context, which also gives the readers the library
  // where ids are looked up.
  engine::ReadContext context(file.string(), &assets);
  engine::FieldReader root(context, "", "", *document);
  auto installer = std::make_unique<GameSettingInstaller>();
  root.ReadRecord("AudioHandler", installer->audioHandlerSettings, LoadAudioSettings);
  root.ReadRecord("ResourceManager", installer->resourceManagerSettings, LoadResourceSettings);
  root.ReadRecord("MainCam", installer->mainCamSettings, LoadMainCamSettings);
  root.ReadRecord("GameSettings", installer->gameSettings, LoadGameSettings);
  // ReadRecord does not report an absent record, so presence is checked here, and only while no
  // other fault stands. If MainCam and GameSettings are both missing, the message names MainCam,
  // the earlier in this list.
  for (const char* record : {"AudioHandler", "ResourceManager", "MainCam", "GameSettings"})
    if (root.Ok() && !root.Has(record)) root.Fail(record, "missing settings record");
  root.Finish();
  // On a fault the partly filled installer is dropped, so a caller receives either four checked
  // records or the error.
  if (context.Failed()) return context.Result().Error();
  return installer;
}

// Binds the members themselves, not copies. DesignerData::Adopt later assigns new values into
// these same objects, and whoever was given one of them sees the change.
void GameSettingInstaller::InstallBindings(engine::Container& container) {
  container.BindInstance(audioHandlerSettings);
  container.BindInstance(resourceManagerSettings);
  container.BindInstance(mainCamSettings);
  container.BindInstance(gameSettings);
}

}  // namespace game
