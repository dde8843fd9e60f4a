// Opens a web address in the device's browser: the social links and the store pages of promoted
// games. Only http and https addresses are opened; anything else is refused, so an address from
// data can never start a program or open a local file. Open returns at once: the browser starts
// on its own, the frame never waits for it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct UrlVerdict {
  bool allowed = false;
  std::string reason;  // why it was refused; empty when allowed
};

// "http://" or "https://" (scheme in any case), a host, no spaces or control characters,
// at most 2048 characters.
UrlVerdict CheckBrowserUrl(std::string_view url);

class BrowserOpener {
 public:
  virtual ~BrowserOpener() = default;
  // True when the address was handed to the browser; false when refused or the browser could not
  // be started.
  virtual bool Open(std::string_view url) = 0;
};

// The opener of the device this build runs on: the desktop's opener program (XdgBrowserOpener),
// or a new tab of the page's browser in the browser build (BrowserOpenerWeb.cpp).
std::unique_ptr<BrowserOpener> MakeDeviceBrowserOpener();

// Records what it was asked to open instead of opening it (tests, headless runs).
class RecordingBrowserOpener final : public BrowserOpener {
 public:
  bool Open(std::string_view url) override {
    if (!CheckBrowserUrl(url).allowed) {
      refused.emplace_back(url);
      return false;
    }
    opened.emplace_back(url);
    return true;
  }

  std::vector<std::string> opened;
  std::vector<std::string> refused;
};

}  // namespace platform
