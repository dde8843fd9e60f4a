// A run driven by a touch script (--script FILE): the script's timed touches go through the same
// touch input as a finger's, and the run has taken its course a few seconds after the last one,
// once the throw it ended with has come down.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace engine {
class Scene;
}

namespace app {

class ScriptedRun {
 public:
  // Game seconds the run goes on after the script's last touch.
  static constexpr double kTailSeconds = 3.0;

  // Loads `file` and starts playing it on `scene`; nothing, with one line in `error`, for a file
  // that cannot be read or is not a touch script.
  static std::unique_ptr<ScriptedRun> Start(engine::Scene& scene,
                                            const std::filesystem::path& file, std::string& error);

  // False once the last touch is kTailSeconds of game time behind.
  bool Running() const;

 private:
  ScriptedRun(engine::Scene& scene, double end) : scene_(scene), end_(end) {}
  engine::Scene& scene_;
  double end_;
};

}  // namespace app
