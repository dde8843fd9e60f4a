// The browser build opens addresses in a new tab of the page's own browser, with no link back to
// the game's page (no opener, no referrer).
#include "platform/browser/BrowserOpener.h"

#include <emscripten.h>

#include <string>

namespace platform {

namespace {

// clang-format off
EM_JS(void, OpenInNewTab, (const char* url),
      { window.open(UTF8ToString(url), "_blank", "noopener,noreferrer"); });
// clang-format on

class TabBrowserOpener final : public BrowserOpener {
 public:
  // Without an opener the browser tells nothing back, not even a blocked pop-up, so a checked
  // address counts as handed over.
  bool Open(std::string_view url) override {
    if (!CheckBrowserUrl(url).allowed) return false;
    OpenInNewTab(std::string(url).c_str());
    return true;
  }
};

}  // namespace

std::unique_ptr<BrowserOpener> MakeDeviceBrowserOpener() {
  return std::make_unique<TabBrowserOpener>();
}

}  // namespace platform
