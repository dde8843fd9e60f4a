// The desktop stand-ins for the services a phone build links (ad network, social network,
// browser) and the publisher's reporting package, built from the settings the program reads from
// its build settings (a test gives its own), handed to the game when it is composed and driven
// once per frame.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/LoadResult.h"
#include "engine/core/Random.h"
#include "platform/ads/AdSdk.h"
#include "platform/ads/DesktopAdSdk.h"
#include "platform/social/DesktopSocialSdk.h"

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
class SocialSdk;
}  // namespace platform

namespace game {

class OutsideServices {
 public:
  // What the build settings say of them.
  struct Settings {
    platform::AdIdentifiers adIds;
    platform::DesktopAdSdkConfig ads;  // its closeAutomatically is the headless option's
    platform::DesktopSocialSdkConfig social;
    std::string packageName;
    std::string reportingServer;  // scheme, host and port; empty: no access report is sent
  };
  struct Options {
    bool headless = false;  // adverts close by themselves; links are only recorded
    uint64_t seed = 1;
    // The social network the reporting package asks for the deferred app link: the stand-in,
    // unless a test hands the game a double in its place.
    platform::SocialSdk* reportingSocial = nullptr;
  };

  // Reads the ad stand-in's own settings from the assets; a fault of that file is the result.
  static engine::LoadResult<std::unique_ptr<OutsideServices>> Create(
      const Settings& settings, const std::filesystem::path& assetDir,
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

}  // namespace game
