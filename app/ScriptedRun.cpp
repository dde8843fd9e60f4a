#include "app/ScriptedRun.h"

#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/input/TouchScript.h"

namespace app {

std::unique_ptr<ScriptedRun> ScriptedRun::Start(engine::Scene& scene,
                                                const std::filesystem::path& file,
                                                std::string& error) {
  auto script = engine::LoadTouchScript(file);
  if (!script) {
    error = script.Error().message;
    return nullptr;
  }
  const double last = script->touches.empty() ? 0.0 : script->touches.back().t;
  engine::TouchInput::Of(scene).PlayScript(std::move(*script));
  return std::unique_ptr<ScriptedRun>(new ScriptedRun(scene, last + kTailSeconds));
}

bool ScriptedRun::Running() const { return scene_.Time().time < end_; }

}  // namespace app
