#include "app/ScriptedRun.h"

#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"

namespace app {

std::unique_ptr<ScriptedRun> ScriptedRun::Load(const std::filesystem::path& file,
                                               std::string& error) {
  auto script = engine::LoadTouchScript(file);
  if (!script) {
    error = script.Error().message;
    return nullptr;
  }
  return std::unique_ptr<ScriptedRun>(new ScriptedRun(std::move(*script)));
}

void ScriptedRun::Start(engine::Scene& scene) {
  scene_ = &scene;
  end_ = (script_.touches.empty() ? 0.0 : script_.touches.back().t) + kTailSeconds;
  engine::TouchInput::Of(scene).PlayScript(std::move(script_));
}

bool ScriptedRun::Running() const {
  return scene_ && scene_->Time().time < end_;
}

}  // namespace app
