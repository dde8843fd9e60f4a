// An interface text: a string drawn in its rectangle with the bundled font, at a size in
// reference pixels, in a colour whose alpha fades it. Lines break at '\n' only.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/core/Component.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

class Text : public Component {
 public:
  std::string text;
  float fontSize = 32;
  glm::vec4 color{1, 1, 1, 1};
  TextAlign align = TextAlign::Center;
  TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
  bool bold = false;
  float lineSpacing = 1.0f;  // times the font's own line height
  // Texts float over the play area (combo, counters): by default a finger on one is not a touch
  // on the interface.
  bool raycastTarget = false;
};

}  // namespace engine
