#include "engine/ui/Button.h"

#include <string>

#include "engine/assets/FieldReader.h"
#include "engine/core/Object.h"

namespace engine {

void LoadFields(FieldReader& reader, ClickBinding& binding) {
  if (reader.Require("target", binding.target) && binding.target &&
      !dynamic_cast<ClickReceiver*>(binding.target.Get())) {
    // The registered name, past any override of TypeName().
    reader.Fail("target",
                std::string(binding.target->Component::TypeName()) + " does not answer clicks");
  }
  reader.Require("method", binding.method);
  reader.Read("argument", binding.argument);
}

void Button::Click() {
  if (!interactable || !IsActiveAndEnabled()) return;
  // A handler may destroy this button: keep only what the loop needs, and stop once it is gone.
  const Ref<Component> self(this);
  const std::vector<Handler> handlers = handlers_;
  for (const Handler& handler : handlers) {
    handler();
    if (!self) return;
  }
  const std::vector<ClickBinding> bindings = onClick;
  for (const ClickBinding& binding : bindings) {
    Component* target = binding.target.Get();
    if (!target) continue;
    // Checked when the binding was loaded; a binding made in code may name anything.
    if (auto* receiver = dynamic_cast<ClickReceiver*>(target))
      receiver->OnClick(binding.method, binding.argument);
    if (!self) return;
  }
}

}  // namespace engine
