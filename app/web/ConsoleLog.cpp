#include "app/web/ConsoleLog.h"

#include <emscripten.h>

#include <string>
#include <string_view>

#include "game/reporting/ReportingLog.h"

namespace app {

namespace {

// clang-format off
EM_JS(void, ConsoleWrite, (int error, const char* message), {
  const text = UTF8ToString(message);
  if (error) console.error(text); else console.debug(text);
});
// clang-format on

}  // namespace

void RouteLogToConsole() {
  Tavilo::SetLogSink([](Tavilo::LogLevel level, std::string_view message) {
    ConsoleWrite(level == Tavilo::LogLevel::Error, std::string(message).c_str());
  });
}

}  // namespace app
