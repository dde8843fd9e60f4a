// The desktop stand-ins for the services a phone build links (ad network, social network,
// browser) and the publisher's reporting package, built from the build settings, handed to the
// game when it is composed and driven once per frame.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/BuildSettings.h"
#include "engine/core/LoadResult.h"
#include "engine/core/Random.h"
#include "platform/ads/AdSdk.h"

namespace Tavilo {
struct ReportingContext;
}
namespace engine {
class HttpClient;
class Scene;
}  // namespace engine
namespace platform {
class AdOverlayView;
class BrowserOpener;
class DesktopAdSdk;
class DesktopSocialSdk;
}  // namespace platform

namespace app {

class OutsideServices {
 public:
  struct Options {
    bool headless = false;  // adverts close by themselves; links are only recorded
    uint64_t seed = 1;
  };

  // Reads the ad stand-in's own settings from the assets; a fault of that file is the result.
  static engine::LoadResult<std::unique_ptr<OutsideServices>> Create(
      const BuildSettings& build, const std::filesystem::path& assetDir,
      const std::filesystem::path& dataDir, engine::HttpClient& http, const Options& options);
  ~OutsideServices();

  // Adds the system that advances the stand-ins every frame in real time, and the one that
  // shows the ad stand-in's advert and banner as interface objects of the scene.
  void Drive(engine::Scene& scene);
  // Hears the HTTP status of every access-report attempt (0: no answer), for the trace.
  void SetReportListener(std::function<void(long)> listener) {
    reportListener_ = std::move(listener);
  }

  platform::DesktopAdSdk& Ads() { return *ads_; }
  platform::AdIdentifiers& AdIds() { return adIds_; }
  platform::DesktopSocialSdk& Social() { return *social_; }
  platform::BrowserOpener& Browser() { return *browser_; }
  Tavilo::ReportingContext& ReportingContext() { return *reportingContext_; }
  // The advert's interface objects (the bot presses their close control); nothing before
  // Drive. It lives as long as the scene it was added to.
  platform::AdOverlayView* AdView() { return adView_; }

 private:
  OutsideServices();
  struct Reporting;

  engine::Random adRandom_;
  platform::AdIdentifiers adIds_;
  std::unique_ptr<platform::DesktopAdSdk> ads_;
  platform::AdOverlayView* adView_ = nullptr;  // owned by the scene
  std::unique_ptr<platform::DesktopSocialSdk> social_;
  std::unique_ptr<platform::BrowserOpener> browser_;
  std::unique_ptr<Reporting> reporting_;
  std::unique_ptr<Tavilo::ReportingContext> reportingContext_;
  std::function<void(long)> reportListener_;
};

}  // namespace app
