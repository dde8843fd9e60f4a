// A scripted list of timed touches, for tests and reproducible runs:
//   [{"t": 0.5, "x": 270, "y": 700, "action": "down"},
//    {"t": 0.6, "x": 270, "y": 500, "action": "move"},
//    {"t": 0.7, "x": 270, "y": 480, "action": "up", "finger": 0}]
// `t` is game seconds since the scene started (the trace's time), non-decreasing; x and y are
// screen pixels; `finger` is optional (0, the mouse finger, when left out). Each finger's actions
// must make sense in order: down, then moves, then up. {"t": 2.0, "action": "back"} is a press
// of the phone's Back key (Esc on the desktop); it needs no position and belongs to no finger.
#pragma once

#include <cstddef>
#include <filesystem>
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/LoadResult.h"

namespace engine {

// Cancel ends a finger as Up does, without the player lifting it (Finger::cancelled).
enum class TouchAction { Down, Move, Up, Cancel, Back };

struct ScriptedTouch {
  double t = 0;
  glm::vec2 position{0};
  TouchAction action = TouchAction::Down;
  int finger = 0;
};

struct TouchScript {
  std::vector<ScriptedTouch> touches;
};

// What a script may hold. Larger files and later touches are refused, so that a stray file can
// neither fill the memory nor keep a run going for ever.
struct TouchScriptLimits {
  static constexpr size_t kMaxBytes = size_t{16} << 20;
  static constexpr double kMaxSeconds = 24 * 3600.0;

  size_t maxBytes = kMaxBytes;
  double maxSeconds = kMaxSeconds;                              // the latest time a touch may have
  std::string maxSecondsWhy = "the longest a script may last";  // names maxSeconds in messages
};

// One line on failure: "<file>: [index].field: what is wrong". Loads in time linear in the size.
LoadResult<TouchScript> LoadTouchScript(const std::filesystem::path& file,
                                        const TouchScriptLimits& limits = {});
LoadResult<TouchScript> ParseTouchScript(std::string_view text, const std::string& file,
                                         const TouchScriptLimits& limits = {});

}  // namespace engine
