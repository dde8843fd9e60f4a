// The program's command line: parsed into one record, with one clear line for anything wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace app {

// Pixels of the window's drawable area.
struct ScreenSize {
  int width = 0;
  int height = 0;
};

struct Options {
  bool headless = false;
  std::optional<uint64_t> frames;
  std::optional<double> seconds;
  bool realtime = false;
  // Unset: 1 headless, a new seed from the clock in a window.
  std::optional<uint64_t> seed;
  std::string dataDir;  // empty: $XDG_DATA_HOME/popfield
  std::string scriptFile;
  bool autoplay = false;
  std::optional<int> stages;
  // --stage N: the stored stage number the run opens with, as the developer overlay's Go box sets
  // it (0 is the first stage).
  std::optional<int> stage;
  std::string traceFile;  // "-" is standard output
  std::string screenshotFile;
  std::string configFile;
  std::string uiLayoutFile;  // --ui-layout: the interface's rectangles at exit, as JSON
  // --size WxH: the window's, or headless the screen the interface is laid out for.
  std::optional<ScreenSize> size;
  bool dev = false;    // the developer overlay from the start
  bool watch = false;  // reload the designer data when a file of the asset folder changes
  bool help = false;
  bool version = false;
  std::optional<engine::LogLevel> logLevel;  // unset: the environment's, else the default
  std::vector<std::string> simulateArgs;     // set when the first argument is "simulate"
  bool simulate = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty on success
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace app
