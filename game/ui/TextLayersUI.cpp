/*
 * Gathers the child texts once, then copies the owner's text and scaled opacity to them at the
 * start and on every late update.
 */
#include "game/ui/TextLayersUI.h"

#include "engine/core/Object.h"
#include "engine/ui/Text.h"

namespace game {

void TextLayersUI::Collect() {
  if (_collected) return;
  _collected = true;
  for (engine::Object* child : GetObject().GetChildren())
    if (auto* text = child->GetComponent<engine::Text>())
      _layers.push_back({engine::Ref<engine::Text>(text), text->color.a});
}

void TextLayersUI::OnStart() {
  Collect();
  Mirror();
}

void TextLayersUI::OnLateUpdate() {
  Mirror();
}

void TextLayersUI::Mirror() {
  Collect();
  const engine::Text* owner = GetObject().GetComponent<engine::Text>();
  if (!owner) return;
  for (Layer& layer : _layers) {
    engine::Text* text = layer.text.Get();
    if (!text) continue;
    text->text = owner->text;
    // Scaled from the stored opacity, not the current one, which would shrink each frame: 0.5
    // under an owner at 0.4 stays 0.2.
    text->color.a = layer.alpha * owner->color.a;
  }
}

}  // namespace game
