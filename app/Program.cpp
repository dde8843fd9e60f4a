#include "app/Program.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/FrameLoop.h"
#include "app/Options.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"

namespace app {

int RunProgram(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult parsed = ParseOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << "popfield: " << parsed.error << "\n";
    return 2;
  }
  const Options& options = parsed.options;
  if (options.help) {
    std::cout << HelpText();
    return 0;
  }
  if (options.simulate) {
    std::cerr << "popfield: the balance simulator is not built yet\n";
    return 2;
  }

  engine::Random::Shared().Seed(options.seed);
  engine::Scene scene;
  FrameLoop loop(scene, options.realtime || !options.headless);
  loop.Run({options.frames, options.seconds});
  return 0;
}

}  // namespace app
