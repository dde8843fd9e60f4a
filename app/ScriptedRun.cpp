/*
 * Loads a touch script, hands it to the scene's touch input and judges by the scene's clock
 * whether the run is still going; Running stays false until Start has been called.
 */
#include "app/ScriptedRun.h"

#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"

namespace app {

std::unique_ptr<ScriptedRun> ScriptedRun::Load(const std::filesystem::path& file,
                                               std::optional<double> runSeconds,
                                               std::string& error) {
  engine::TouchScriptLimits limits;
  // A touch the run never reaches is a mistake in the script or in the flag.
  if (runSeconds && *runSeconds < limits.maxSeconds) {
    limits.maxSeconds = *runSeconds;
    limits.maxSecondsWhy = "the end of the run, --seconds";
  }
  auto script = engine::LoadTouchScript(file, limits);
  if (!script) {
    error = script.Error().message;
    return nullptr;
  }
  return std::unique_ptr<ScriptedRun>(new ScriptedRun(std::move(*script)));
}

void ScriptedRun::Start(engine::Scene& scene) {
  scene_ = &scene;
  // Worked out before the move below takes script_'s touches away: a last touch at 4.5 gives 7.5,
  // an empty script 3.0.
  end_ = (script_.touches.empty() ? 0.0 : script_.touches.back().t) + kTailSeconds;
  engine::TouchInput::Of(scene).PlayScript(std::move(script_));
}

bool ScriptedRun::Running() const {
  return scene_ && scene_->Time().time < end_;
}

}  // namespace app
