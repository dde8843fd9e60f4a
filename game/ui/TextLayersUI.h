// A text drawn in layers for a comic look, as the celebration words are: the child texts (an
// outline ring, a rim, the fill, in drawing order over this object's own text) repeat this
// object's text and follow its opacity every frame, each keeping its own colour and its opacity
// relative to the owner's at the start. Whoever writes or fades the owner's text (the combo
// display, a title) needs to know nothing of the layers.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Text;
}

namespace game {

class TextLayersUI : public engine::Component {
 public:
  // Copies the owner's text and opacity to the layers now (also done after every frame).
  void Mirror();

 protected:
  void OnStart() override;
  void OnLateUpdate() override;

 private:
  struct Layer {
    engine::Ref<engine::Text> text;
    float alpha = 1;  // its opacity where the owner's is full
  };
  std::vector<Layer> _layers;
  bool _collected = false;
  void Collect();
};

}  // namespace game
