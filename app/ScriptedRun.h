// A run driven by a touch script (--script FILE): the script's timed touches go through the same
// touch input as a finger's, and the run has taken its course a few seconds after the last one,
// once the throw it ended with has come down.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/input/TouchScript.h"

namespace engine {
class Scene;
}

namespace app {

class ScriptedRun {
 public:
  // Game seconds the run goes on after the script's last touch.
  static constexpr double kTailSeconds = 3.0;

  // Reads `file` (before the game is made, so that a bad file stops the program at once);
  // nothing, with one line in `error`, for a file that cannot be read, is not a touch script, is
  // over the size limit or has a touch past the run's end (`runSeconds`, the --seconds limit;
  // without one, the longest a script may last).
  static std::unique_ptr<ScriptedRun> Load(const std::filesystem::path& file,
                                           std::optional<double> runSeconds, std::string& error);

  // Hands the touches to the scene's touch input; they play from the scene's time 0.
  void Start(engine::Scene& scene);
  // False once the last touch is kTailSeconds of game time behind (or before Start).
  bool Running() const;

 private:
  explicit ScriptedRun(engine::TouchScript script) : script_(std::move(script)) {}
  engine::TouchScript script_;
  engine::Scene* scene_ = nullptr;
  double end_ = 0;
};

}  // namespace app
