#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "game/GameComponents.h"
#include "game/stages/Stage.h"
#include "game/stages/StageManager.h"
#include "game/world/Roller.h"

namespace game {

namespace {

// The curves are read at every stage number from 0 on, between the keys too; past the last key a
// curve holds its value. Each of those values must be a number (finite keys can still give none
// when their slopes overflow a float between them) inside the range the game plays.
struct StageValue {
  int stage;
  float value;
};
// The first stage number whose value `fits` refuses, with that value.
template <class Fits>
std::optional<StageValue> FirstStageRefused(const engine::Curve& curve, Fits fits) {
  const float last = curve.Empty() ? 0.0f : std::clamp(curve.Keys().back().time, 0.0f, 1e5f);
  const int lastStage = static_cast<int>(std::ceil(last));
  for (int stage = 0; stage <= lastStage; ++stage) {
    const float value = curve.Evaluate(static_cast<float>(stage));
    if (!fits(value)) return StageValue{stage, value};
  }
  // A last key beyond the stages scanned is still where every later stage is held.
  if (!curve.Empty() && !fits(curve.Keys().back().value))
    return StageValue{static_cast<int>(std::clamp(curve.Keys().back().time, 0.0f, 2e9f)),
                      curve.Keys().back().value};
  return std::nullopt;
}

std::string Number(float value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

void CheckCurve(engine::FieldReader& r, const char* key, const engine::Curve& curve, float low,
                float high, const char* what) {
  if (const auto bad = FirstStageRefused(curve, [](float v) { return std::isfinite(v); })) {
    r.Fail(key, "gives no number at stage " + std::to_string(bad->stage) +
                    " (its values or slopes are too large for a float)");
    return;
  }
  if (const auto bad =
          FirstStageRefused(curve, [low, high](float v) { return v >= low && v <= high; }))
    r.Fail(key, "gives " + Number(bad->value) + " at stage " + std::to_string(bad->stage) + "; " +
                    what + " must lie between " + Number(low) + " and " + Number(high));
}

}  // namespace

void RegisterStageComponents(engine::ComponentRegistry& registry) {
  registry.Register<StageManager>("StageManager", [](StageManager& c, engine::FieldReader& r) {
    r.ReadRef("_aimSpawnPoint", c._aimSpawnPoint);
    r.ReadRef("_dartSpawnPoint", c._dartSpawnPoint);
    r.ReadRef("_background", c._background);
    r.ReadRef("_spawnPoint", c._spawnPoint);
    r.ReadRef("_nonTargetSpawnPoint", c._nonTargetSpawnPoint);
    r.ReadRef("_targetPusher", c._targetPusher);
    r.ReadRef("_roller", c._roller);
    // The curves a scene gives are held to the game's ranges; one it leaves out keeps its
    // default (no keys: 0).
    struct Checked {
      const char* key;
      engine::Curve* curve;
      float low, high;
      const char* what;
    };
    const Checked curves[] = {
        {"_maxSizeCurve", &c._maxSizeCurve, StageManager::kMinSize, StageManager::kMaxSize,
         "a balloon size"},
        {"_minSizeCurve", &c._minSizeCurve, StageManager::kMinSize, StageManager::kMaxSize,
         "a balloon size"},
        {"_balloonCountCurve", &c._balloonCountCurve, StageManager::kMinCount,
         StageManager::kMaxCount, "a balloon count"},
        {"_bombCountCurve", &c._bombCountCurve, StageManager::kMinCount, StageManager::kMaxCount,
         "a balloon count"},
        {"_darkCountCurve", &c._darkCountCurve, StageManager::kMinCount, StageManager::kMaxCount,
         "a balloon count"},
    };
    for (const Checked& checked : curves)
      if (r.Read(checked.key, *checked.curve))
        CheckCurve(r, checked.key, *checked.curve, checked.low, checked.high, checked.what);
    r.Read("_topBandDrop", c._topBandDrop);
    if (r.Read("_spreadReach", c._spreadReach))
      r.Check(c._spreadReach.x >= StageManager::kScatter &&
                  c._spreadReach.y >= StageManager::kScatter &&
                  c._spreadReach.z >= StageManager::kScatter &&
                  c._spreadReach.x <= StageManager::kMaxReach &&
                  c._spreadReach.y <= StageManager::kMaxReach &&
                  c._spreadReach.z <= StageManager::kMaxReach,
              "_spreadReach", "must be between 1.5 (the spawn cube) and 12 on each axis");
  });
  registry.Register<Stage>("Stage");
}

}  // namespace game
