#include "app/web/ConsoleLog.h"

#include <emscripten.h>

#include <string>
#include <string_view>

#include "engine/core/Log.h"

namespace app {

namespace {

// clang-format off
EM_JS(void, ConsoleWrite, (int level, const char* message), {
  const text = UTF8ToString(message);
  if (level === 0) console.error(text);
  else if (level === 1) console.warn(text);
  else if (level === 2) console.info(text);
  else console.debug(text);
});
// clang-format on

}  // namespace

void RouteLogToConsole() {
  // The log front already filters by level (the reporting package's lines are debug lines), so
  // the console gets what a desktop run would print, each line at its own console level.
  engine::SetLogSink([](engine::LogLevel level, std::string_view line) {
    ConsoleWrite(static_cast<int>(level), std::string(line).c_str());
  });
}

}  // namespace app
