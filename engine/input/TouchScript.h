// A scripted list of timed touches, for tests and reproducible runs:
//   [{"t": 0.5, "x": 270, "y": 700, "action": "down"},
//    {"t": 0.6, "x": 270, "y": 500, "action": "move"},
//    {"t": 0.7, "x": 270, "y": 480, "action": "up", "finger": 0}]
// `t` is game seconds since the scene started (the trace's time), non-decreasing; x and y are
// screen pixels; `finger` is optional (0, the mouse finger, when left out). Each finger's actions
// must make sense in order: down, then moves, then up.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/LoadResult.h"

namespace engine {

enum class TouchAction { Down, Move, Up };

struct ScriptedTouch {
  double t = 0;
  glm::vec2 position{0};
  TouchAction action = TouchAction::Down;
  int finger = 0;
};

struct TouchScript {
  std::vector<ScriptedTouch> touches;
};

// One line on failure: "<file>: [index].field: what is wrong".
LoadResult<TouchScript> LoadTouchScript(const std::filesystem::path& file);
LoadResult<TouchScript> ParseTouchScript(std::string_view text, const std::string& file);

}  // namespace engine
