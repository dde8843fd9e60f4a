// Fuzz target: the designer settings file, read by the game's settings installer against the
// real assets. Any bytes give either the four records or one line naming the file.
#pragma once

#include <string>

#include "fuzz/targets/FuzzCheck.h"
#include "fuzz/targets/GameData.h"
#include "fuzz/targets/MemoryFile.h"
#include "game/compose/GameSettingInstaller.h"

namespace fuzz {

// Loads the input through an in-memory file that each call reuses, against assets loaded once for
// the whole process. A failed load must explain itself in one line that starts with the file's
// path; a loaded one goes through the checks below. The result is 0 both ways, because a broken
// property is reported by Check and not by the return value.
inline int SettingsOneInput(const uint8_t* data, size_t size) {
  const GameData& game = LoadedGameData();
  static MemoryFile file;
  // Write empties the file first, so a 3-byte input after a 10-byte one is read as 3 bytes, with
  // no tail of the earlier input.
  file.Write(data, size);
  auto settings = game::GameSettingInstaller::Load(file.Path(), game.assets);
  if (!settings) {
    CheckOneLineAbout(settings.Error().message, file.Path());
    return 0;
  }
  // What the game relies on without looking again.
  const game::GameSettingInstaller& s = **settings;
  // Emptiness needs its own check, since the loop below passes without testing anything when there
  // are no pairs.
  Check(!s.gameSettings.colorPairs.empty(), "a loaded settings file has a colour pair");
  for (const game::ColorPair& pair : s.gameSettings.colorPairs)
    Check(pair.mainMaterial != nullptr, "every colour pair has its material");
  const auto& resources = s.resourceManagerSettings;
  Check(!resources.dartPrefabList.empty() && !resources.nontargets.empty() &&
            !resources.splashSprites.empty() && !resources.movePathPrefaps.empty() &&
            !resources.skyMovePathPrefaps.empty(),
        "the lists the game draws from are not empty");
  for (const game::TemplateRef* prefab :
       {&resources.aimSprite, &resources.dartHitParticle, &resources.dartRemoveParticle,
        &resources.splashDisappearParticle, &resources.targetSplashMask,
        &resources.targetExplosionParticle, &resources.bomb, &resources.trolly, &resources.tank,
        &resources.airPlane, &resources.emptyStage, &resources.basicTarget, &resources.bombTarget,
        &resources.darkTarget})
    Check(*prefab != nullptr, "every catalogue entry names a template");
  for (const auto* list : {&resources.dartPrefabList, &resources.nontargets,
                           &resources.movePathPrefaps, &resources.skyMovePathPrefaps})
    for (const game::TemplateRef& prefab : *list)
      Check(prefab != nullptr, "every catalogue list entry names a template");
  for (const auto& sprite : resources.splashSprites)
    Check(sprite != nullptr, "every splash entry names a sprite");
  // The stage pairs are not among the lists that must have entries, so none at all passes. Key 0
  // is accepted and -1 is not.
  for (const auto& pair : resources.stagePairs)
    Check(pair.stagePrefab != nullptr && pair.key >= 0, "every stage pair names a stage");
  Check(s.mainCamSettings.shakeDuration > 0, "the camera shake has a duration");
  return 0;
}

}  // namespace fuzz
