#include "game/GameComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/ui/GameLoadingUI.h"

namespace game {

void RegisterUiComponents(engine::ComponentRegistry& registry) {
  registry.Register<GameLoadingUI>("GameLoadingUI", [](GameLoadingUI& c, engine::FieldReader& r) {
    r.ReadRef("_logoImage", c._logoImage);
    r.ReadRef("_panel", c._panel);
    r.Read("_loadingTime", c._loadingTime);
    r.Check(c._loadingTime >= 0, "_loadingTime", "must not be negative");
  });
}

}  // namespace game
