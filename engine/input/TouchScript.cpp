/*
 * Turns a JSON list of timed touches into a TouchScript, or into an error at the first entry that
 * breaks a rule; no partial script is returned. Both public loaders apply the byte limit, parse
 * the JSON and hand it to one shared reader. That reader makes a single forward pass, remembering
 * the last accepted time and which fingers are down, so each entry is judged against those before
 * it.
 */
#include "engine/input/TouchScript.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "engine/assets/FieldReader.h"
#include "engine/core/Json.h"

namespace engine {

namespace {

std::string Seconds(double t) {
  // %g keeps six significant digits, so 86400 gives "86400 s" and 0.5 gives "0.5 s"; even the
  // longest double fits in 32 characters.
  char text[32];
  std::snprintf(text, sizeof text, "%g s", t);
  return text;
}

LoadResult<TouchScript> ReadTouchScript(const Json& json, const std::string& file,
                                        const TouchScriptLimits& limits) {
  ReadContext context(file);
  if (!json.is_array()) {
    context.Fail("", "", "expected a list of touches, got " + JsonExcerpt(json));
    return *context.Error();
  }
  TouchScript script;
  script.touches.reserve(json.size());
  std::map<int, bool> down;  // per finger: touching at this point of the script
  double lastTime = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    const std::string label = "[" + std::to_string(i) + "]";
    FieldReader r(context, "", label, json[i]);
    ScriptedTouch touch;
    r.Require("t", touch.t);
    r.RequireEnum("action", touch.action,
                  {{"down", TouchAction::Down},
                   {"move", TouchAction::Move},
                   {"up", TouchAction::Up},
                   {"cancel", TouchAction::Cancel},
                   {"back", TouchAction::Back}});
    const bool back = touch.action == TouchAction::Back;
    if (!back) {
      r.Require("x", touch.position.x);
      r.Require("y", touch.position.y);
      r.Read("finger", touch.finger);
    }
    if (!r.Finish()) return *context.Error();
    // The chain stops at its first failed check. Equal times pass: after 0.5, another 0.5 is
    // accepted but 0.4 is not.
    if (!r.Check(std::isfinite(touch.t) && touch.t >= 0, "t", "must be 0 or more seconds") ||
        !r.Check(touch.t >= lastTime, "t",
                 "must not be earlier than the touch before it (" + Seconds(lastTime) + ")") ||
        !r.Check(touch.t <= limits.maxSeconds, "t",
                 "must not be later than " + Seconds(limits.maxSeconds) + " (" +
                     limits.maxSecondsWhy + "), got " + Seconds(touch.t)) ||
        !r.Check(touch.finger >= 0, "finger", "must be 0 or more"))
      return *context.Error();
    // Handled before the finger map, so Back may come while fingers are down and leaves them so,
    // yet it still moves lastTime on.
    if (back) {
      lastTime = touch.t;
      script.touches.push_back(touch);
      continue;
    }
    // A finger not seen before is inserted as false, so its first action must be Down. The
    // reference lets the assignment below update the map.
    bool& isDown = down[touch.finger];
    const bool ok = touch.action == TouchAction::Down ? !isDown : isDown;
    if (!ok) {
      r.Fail("action", touch.action == TouchAction::Down
                           ? "finger " + std::to_string(touch.finger) + " is already down"
                           : "finger " + std::to_string(touch.finger) + " is not down");
      return *context.Error();
    }
    // Down, move, up gives true, true, false; a second up is then refused, while a new down is
    // accepted.
    isDown = touch.action != TouchAction::Up && touch.action != TouchAction::Cancel;
    lastTime = touch.t;
    script.touches.push_back(touch);
  }
  // Fingers still down at the end are accepted.
  return script;
}

}  // namespace

LoadResult<TouchScript> LoadTouchScript(const std::filesystem::path& file,
                                        const TouchScriptLimits& limits) {
  LoadResult<Json> json = LoadJsonFile(file, limits.maxBytes);
  if (!json) return json.Error();
  return ReadTouchScript(*json, file.string(), limits);
}

LoadResult<TouchScript> ParseTouchScript(std::string_view text, const std::string& file,
                                         const TouchScriptLimits& limits) {
  // Checked before parsing, so oversized text costs no parse; exactly maxBytes is still allowed.
  if (text.size() > limits.maxBytes)
    return LoadError{file + ": larger than " + SizeText(limits.maxBytes) +
                     "; files over that size are refused"};
  LoadResult<Json> json = ParseJson(text, file);
  if (!json) return json.Error();
  return ReadTouchScript(*json, file, limits);
}

}  // namespace engine
