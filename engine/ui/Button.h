// A pressable interface element: a click is a finger that goes down on the button and comes up
// on it again. Handlers added in code run first, then the designer's bindings, in their order.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {

class FieldReader;

// A component that answers designer-bound clicks: a binding names the component, a method name
// and an argument (a link address, a stage number), and the component decides what they mean.
class ClickReceiver {
 public:
  virtual ~ClickReceiver() = default;
  virtual void OnClick(std::string_view method, std::string_view argument) = 0;
};

// One designer-bound click: {"target": "Lobby#LobbyUI", "method": "OnClickSettings",
// "argument": ""}. The target must be a ClickReceiver (checked when the click happens).
struct ClickBinding {
  Ref<Component> target;
  std::string method;
  std::string argument;
};
void LoadFields(FieldReader& reader, ClickBinding& binding);

class Button : public Component {
 public:
  using Handler = std::function<void()>;

  // A handler stays for the button's life. Handlers may destroy the button or its object.
  void AddClickHandler(Handler handler) { handlers_.push_back(std::move(handler)); }
  size_t HandlerCount() const { return handlers_.size(); }

  // Runs the handlers and bindings now, as a finger's click does (unless not interactable).
  void Click();

  // Between a finger's down on the button and its up (for the pressed look).
  bool IsPressed() const { return pressCount_ > 0; }

  // Designer-set.
  bool interactable = true;
  std::vector<ClickBinding> onClick;
  float pressedTint = 0.85f;  // the button's own image is darkened to this while pressed

 protected:
  // A press that was going on when the button was hidden does not click when the finger lifts.
  void OnDisable() override {
    pressCount_ = 0;
    ++hideCount_;
  }

 private:
  friend class UiSystem;
  std::vector<Handler> handlers_;
  int pressCount_ = 0;
  unsigned hideCount_ = 0;
};

}  // namespace engine
