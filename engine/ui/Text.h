// An interface text: a string drawn in its rectangle with the bundled font, at a size in
// reference pixels, in a colour whose alpha fades it.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace engine {

enum class TextAlign { Left, Center, Right };

class Text : public Component {
 public:
  std::string_view TypeName() const override { return "Text"; }

  std::string text;
  float fontSize = 32;
  glm::vec4 color{1, 1, 1, 1};
  TextAlign align = TextAlign::Center;
};

}  // namespace engine
