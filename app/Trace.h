// The --trace output: one JSON object per line, each with the scaled game time since start
// ("t", three decimals) and the frame number, for state changes and game events. Tools read it,
// so the kinds already written keep their shape.
#pragma once

#include <cstdio>
#include <functional>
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
  // Hands each line (without its newline) to `sink` instead of a file: the page's trace, which
  // the page keeps for whoever reads it. A sink cannot fail.
  static std::unique_ptr<Trace> ToLines(std::function<void(const std::string&)> sink,
                                        const engine::Scene& scene);
  ~Trace();

  // Writes {"t":…,"frame":…} followed by the fields of `fields` (an object), on one line. After
  // a failed write (a full disk, a closed reader) the trace is incomplete, so later lines are
  // dropped and Finish() reports it; the game itself goes on.
  void Write(const nlohmann::ordered_json& fields);

  // Flushes and closes the file. False, with one line in `error`, when any line was lost.
  bool Finish(std::string& error);

 private:
  Trace(std::FILE* file, bool owned, std::string name, const engine::Scene& scene)
      : file_(file), owned_(owned), name_(std::move(name)), scene_(scene) {}
  void NoteFailure();

  std::FILE* file_;
  bool owned_;
  std::function<void(const std::string&)> sink_;  // set: lines go here, not to the file
  std::string name_;     // "the trace file X" or "the trace (standard output)", for the message
  std::string failure_;  // the first failure; empty while every line got through
  const engine::Scene& scene_;
};

}  // namespace app
