// The root of an interface tree: it covers the whole screen and says how reference pixels map to
// screen pixels. Interface elements outside any canvas use the default canvas (540 x 960,
// expand, order 0).
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// How the reference resolution is fitted to the screen.
enum class CanvasScale {
  Expand,       // the smaller of the two ratios: the whole reference rectangle stays in view
  MatchWidth,   // the reference width fills the screen's width
  MatchHeight,  // the reference height fills the screen's height
};

struct CanvasSettings {
  glm::vec2 referenceResolution{540, 960};
  CanvasScale scaleMode = CanvasScale::Expand;
  int sortOrder = 0;  // canvases with a higher order are drawn over (and hit before) lower ones

  // Screen pixels per reference pixel on a screen of `screen` pixels.
  float ScaleFor(glm::vec2 screen) const;
};

class Canvas : public Component {
 public:
  CanvasSettings settings;
};

}  // namespace engine
