// Fuzz target: the touch script of --script runs. Any bytes give a script whose touches make
// sense in order, or one line naming the file; a script that loads plays through the touch
// input to its end without a fault.
#pragma once

#include <cmath>
#include <map>
#include <string>

#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/input/TouchScript.h"
#include "fuzz/targets/FuzzCheck.h"

namespace fuzz {

inline int TouchScriptOneInput(const uint8_t* data, size_t size) {
  const std::string file = "fuzzed/touches.json";
  auto script = engine::ParseTouchScript(AsText(data, size), file);
  if (!script) {
    CheckOneLineAbout(script.Error().message, file);
    return 0;
  }
  double last = 0;
  std::map<int, bool> down;
  for (const engine::ScriptedTouch& touch : script->touches) {
    Check(std::isfinite(touch.t) && touch.t >= last, "touch times are finite and in order");
    Check(touch.finger >= 0, "fingers are not negative");
    bool& isDown = down[touch.finger];
    Check(touch.action == engine::TouchAction::Down ? !isDown : isDown,
          "each finger goes down, moves and comes up in order");
    isDown = touch.action != engine::TouchAction::Up;
    last = touch.t;
  }

  // Played at the longest frame the clock takes, for a bounded stretch of game time.
  engine::Scene scene;
  engine::TouchInput& input = engine::TouchInput::Of(scene);
  int downs = 0, ups = 0;
  input.OnFingerDown([&](const engine::Finger&) { ++downs; });
  input.OnFingerUp([&](const engine::Finger&) { ++ups; });
  input.PlayScript(std::move(*script));
  for (int frame = 0; frame < 100 && input.IsScriptPlaying(); ++frame) scene.Frame(0.1f);
  Check(ups <= downs, "no finger comes up without having gone down");
  return 0;
}

}  // namespace fuzz
