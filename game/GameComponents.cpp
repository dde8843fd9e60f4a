/*
 * Ties the game's component types to the names under which the registry knows them. Registration
 * goes through one function that fills the caller's registry, and it has to run before data naming
 * these types is read. GameLoadingUI alone also passes a reader for its fields; the others
 * register with a name only.
 */
#include "game/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/core/GameInstaller.h"
#include "game/darts/Dart.h"
#include "game/feedback/AudioHandler.h"
#include "game/feedback/MainCam.h"
#include "game/services/ThirdPartyManager.h"
#include "game/stages/Stage.h"
#include "game/stages/StageManager.h"
#include "game/ui/GameLoadingUI.h"
#include "game/world/Bomb.h"
#include "game/world/NonTarget.h"
#include "game/world/Target.h"
#include "game/world/TargetExplosionParticle.h"
#include "game/world/TargetSplashMask.h"
#include "game/world/Trolly.h"

namespace game {

void RegisterGameComponents(engine::ComponentRegistry& registry) {
  registry.Register<GameInstaller>("GameInstaller");
  registry.Register<StageManager>("StageManager");
  registry.Register<Stage>("Stage");
  registry.Register<ThirdPartyManager>("ThirdPartyManager");
  registry.Register<MainCam>("MainCam");
  registry.Register<AudioHandler>("AudioHandler");
  // The reader gets the component being filled and the source of its fields. A string here has to
  // match the key in the data, not just the member.
  registry.Register<GameLoadingUI>("GameLoadingUI", [](GameLoadingUI& c, engine::FieldReader& r) {
    r.ReadRef("_logoImage", c._logoImage);
    r.ReadRef("_panel", c._panel);
    r.Read("_loadingTime", c._loadingTime);
    // Checked after the read, so the value tested is the one the component will hold: 0 passes,
    // -0.5 is reported against the field.
    r.Check(c._loadingTime >= 0, "_loadingTime", "must not be negative");
  });
  registry.Register<Target>("Target");
  registry.Register<Dart>("Dart");
  registry.Register<Trolly>("Trolly");
  registry.Register<NonTarget>("NonTarget");
  registry.Register<Bomb>("Bomb");
  registry.Register<TargetSplashMask>("TargetSplashMask");
  registry.Register<TargetExplosionParticle>("TargetExplosionParticle");
}

}  // namespace game
