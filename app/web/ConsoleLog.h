// The game's log lines on the browser's console, each at its level (errors as errors, debug lines
// as the console's debug messages). Without it every line would reach the page through standard
// error, which the toolchain shows as a console warning or error whatever its level.
#pragma once

namespace app {

// Routes the program's log front to the console; once, before the game is composed.
void RouteLogToConsole();

}  // namespace app
