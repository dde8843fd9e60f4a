#include "engine/assets/EngineComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Image.h"

namespace engine {

void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Register<Image>("Image", [](Image& c, FieldReader& r) {
    r.Read("sprite", c.sprite);
    r.ReadColor("color", c.color);
  });
}

}  // namespace engine
