#include "game/compose/SceneBindings.h"

#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/di/Container.h"
#include "game/darts/Aim.h"
#include "game/darts/UserInputHandler.h"
#include "game/feedback/AudioHandler.h"
#include "game/feedback/MainCam.h"
#include "game/feedback/VibrationsHandler.h"
#include "game/services/CrossPromotion.h"
#include "game/services/MaxMediation.h"
#include "game/services/ThirdPartyManager.h"
#include "game/stages/StageManager.h"
#include "game/ui/CommonUI.h"
#include "game/ui/InGameUI.h"
#include "game/ui/LobbyUI.h"
#include "game/ui/ResultUI.h"
#include "game/ui/SettingsUI.h"

namespace game {

namespace {

using Roots = std::vector<engine::Object*>;

template <class T>
T* FirstInScene(const Roots& roots) {
  for (engine::Object* root : roots) {
    std::vector<T*> found;
    root->GetComponentsInChildren(found);
    if (!found.empty()) return found.front();
  }
  return nullptr;
}

// True when `T` is bound afterwards.
template <class T>
bool BindFirst(engine::Container& container, const Roots& roots) {
  if (container.HasBinding<T>()) return true;
  T* found = FirstInScene<T>(roots);
  if (found) container.BindInstance<T>(*found);
  return found != nullptr;
}

template <class T>
bool InScene(const Roots& roots) {
  return FirstInScene<T>(roots) != nullptr;
}

struct SceneBinding {
  std::string_view type;
  bool (*bind)(engine::Container&, const Roots&);
  // Who cannot work without it: "" for nobody (the binding is optional), else "the game" or a
  // component type, which needs it only when the scene holds one (`needed`).
  std::string_view neededBy;
  bool (*needed)(const Roots&) = nullptr;
};

bool Always(const Roots&) {
  return true;
}

// In binding order. The required ones, and why:
// - StageManager, ThirdPartyManager: the state machine prepares stages and paces adverts through
//   them from its first state on;
// - AudioHandler: every balloon, bomb and dart plays through it;
// - MainCam: every stage shakes it at a burst; the aim and the input handler project through it;
// - Aim: the input handler places it on every throw.
// The others are optional: their users check for them (no haptics handler: no pulses; no in-game
// display: the stage reports to nobody; no ad layer: no adverts), or nobody has them injected and
// they are bound so that their Initialize runs.
const SceneBinding kSceneBindings[] = {
    {"StageManager", &BindFirst<StageManager>, "the game", &Always},
    {"ThirdPartyManager", &BindFirst<ThirdPartyManager>, "the game", &Always},
    {"AudioHandler", &BindFirst<AudioHandler>, "the game", &Always},
    {"MainCam", &BindFirst<MainCam>, "the game", &Always},
    {"VibrationsHandler", &BindFirst<VibrationsHandler>, ""},
    {"Aim", &BindFirst<Aim>, "UserInputHandler", &InScene<UserInputHandler>},
    {"UserInputHandler", &BindFirst<UserInputHandler>, ""},
    {"ResultUI", &BindFirst<ResultUI>, ""},
    {"CommonUI", &BindFirst<CommonUI>, ""},
    {"InGameUI", &BindFirst<InGameUI>, ""},
    {"LobbyUI", &BindFirst<LobbyUI>, ""},
    {"SettingsUI", &BindFirst<SettingsUI>, ""},
    {"MaxMediation", &BindFirst<MaxMediation>, ""},
    {"CrossPromotion", &BindFirst<CrossPromotion>, ""},
};

}  // namespace

engine::LoadError MissingFromScene(const std::filesystem::path& sceneFile, std::string_view type,
                                   std::string_view who) {
  return {sceneFile.string() + ": the scene has no " + std::string(type) + ", which " +
          std::string(who) + " needs"};
}

engine::LoadResult<void> BindSceneComponents(engine::Container& container, const Roots& roots,
                                             const std::filesystem::path& sceneFile) {
  for (const SceneBinding& binding : kSceneBindings) {
    const bool bound = binding.bind(container, roots);
    if (!bound && binding.needed && binding.needed(roots))
      return MissingFromScene(sceneFile, binding.type, binding.neededBy);
  }
  return {};
}

}  // namespace game
