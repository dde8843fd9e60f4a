// One finger on the screen as the touch-input system reports it: where it is, where it was, and
// whether it is on an interface element. The left mouse button is finger 0.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

namespace engine {

struct Finger {
  int index = 0;                     // 0: the mouse; touch fingers from 1, the smallest free
  glm::vec2 screenPosition{0};       // pixels, origin top-left, y down
  glm::vec2 lastScreenPosition{0};   // at the previous frame (the down position on its first)
  glm::vec2 startScreenPosition{0};  // where it went down
  bool isDown = true;                // false in its finger-up event
  // In its finger-up event: it was not lifted by the player but taken away (the window lost
  // focus, the system took the touch for a gesture of its own), so nothing it began should act.
  bool cancelled = false;
  // On an interface element at its current position, found when the frame's touches were
  // applied (before any button click of that frame ran), and at its down position.
  bool isOverInterface = false;
  bool startedOverInterface = false;
  uint64_t downFrame = 0;  // the frame it went down in
  double age = 0;          // game seconds since it went down

  bool IsOverInterface() const { return isOverInterface; }
  glm::vec2 ScreenPosition() const { return screenPosition; }
  glm::vec2 ScreenDelta() const { return screenPosition - lastScreenPosition; }
};

}  // namespace engine
