#include "engine/assets/EngineComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Register<Image>("Image", [](Image& c, FieldReader& r) {
    r.Read("sprite", c.sprite);
    r.ReadColor("color", c.color);
  });
  registry.Register<RectTransform>("RectTransform", [](RectTransform& c, FieldReader& r) {
    r.Read("anchor", c.anchor);
    r.Read("pivot", c.pivot);
    r.Read("offset", c.offset);
    r.Read("size", c.size);
  });
  registry.Register<Text>("Text", [](Text& c, FieldReader& r) {
    r.Read("text", c.text);
    r.Read("fontSize", c.fontSize);
    r.ReadColor("color", c.color);
    r.ReadEnum("align", c.align, {{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}});
  });
}

}  // namespace engine
