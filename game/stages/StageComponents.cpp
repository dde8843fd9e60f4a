#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "engine/assets/ComponentRegistry.h"
#include "game/GameComponents.h"
#include "game/stages/Stage.h"
#include "game/stages/StageManager.h"
#include "game/world/Roller.h"

namespace game {

namespace {

// Balloon counts are read at every stage number from 0 on, between the keys too, and truncated
// toward zero: a curve may run below zero (no balloon of that kind yet), but each of those values
// must be a number. Finite keys can still give none when their slopes overflow a float between
// them. Past the last key a curve holds its value. Returns the first stage number that gives no
// number, if any.
std::optional<int> FirstStageWithoutACount(const engine::Curve& curve) {
  const float last = curve.Empty() ? 0.0f : std::clamp(curve.Keys().back().time, 0.0f, 1e5f);
  for (int stage = 0; stage <= static_cast<int>(std::ceil(last)); ++stage)
    if (!std::isfinite(curve.Evaluate(static_cast<float>(stage)))) return stage;
  return std::nullopt;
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
    r.Read("_maxSizeCurve", c._maxSizeCurve);
    r.Read("_minSizeCurve", c._minSizeCurve);
    r.Read("_balloonCountCurve", c._balloonCountCurve);
    r.Read("_bombCountCurve", c._bombCountCurve);
    r.Read("_darkCountCurve", c._darkCountCurve);
    r.Read("_topBandDrop", c._topBandDrop);
    for (auto [key, curve] : {std::pair{"_balloonCountCurve", &c._balloonCountCurve},
                              std::pair{"_bombCountCurve", &c._bombCountCurve},
                              std::pair{"_darkCountCurve", &c._darkCountCurve}})
      if (const std::optional<int> stage = FirstStageWithoutACount(*curve))
        r.Fail(key, "gives no number at stage " + std::to_string(*stage) +
                        " (its values or slopes are too large for a float)");
  });
  registry.Register<Stage>("Stage");
}

}  // namespace game
