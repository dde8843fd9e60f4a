// The game's log lines on the browser's console, each at its level: debug lines as the console's
// debug messages (shown only when asked for, as a desktop run keeps them to its standard error),
// errors as errors. Without it every line the game logs would be a console error on the page.
#pragma once

namespace app {

// Routes the reporting package's log to the console; once, before the game is composed.
void RouteLogToConsole();

}  // namespace app
