// The program's entry: parses the command line and runs the game in a window or headless.
#pragma once

namespace app {

int RunProgram(int argc, char** argv);

}  // namespace app
