// The --trace output: one JSON object per line, each with the scaled game time since start
// ("t", three decimals) and the frame number, for state changes and game events. Tools read it,
// so the kinds already written keep their shape.
#pragma once

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Scene.h"

namespace app {

class Trace {
 public:
  // "-" writes to standard output. Returns nothing with `error` set when the file cannot be made.
  static std::unique_ptr<Trace> Open(const std::string& target, const engine::Scene& scene,
                                     std::string& error);
  ~Trace();

  // Writes {"t":…,"frame":…} followed by the fields of `fields` (an object), on one line.
  void Write(const nlohmann::ordered_json& fields);

 private:
  Trace(std::FILE* file, bool owned, const engine::Scene& scene)
      : file_(file), owned_(owned), scene_(scene) {}
  std::FILE* file_;
  bool owned_;
  const engine::Scene& scene_;
};

}  // namespace app
