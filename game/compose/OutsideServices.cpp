#include "game/compose/OutsideServices.h"

#include <iostream>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/PreferenceStore.h"
#include "game/reporting/ReportingSetup.h"
#include "platform/ads/AdOverlayView.h"
#include "platform/ads/DesktopAdSdk.h"
#include "platform/ads/DesktopAdSettings.h"
#include "platform/browser/BrowserOpener.h"
#include "platform/identity/AdvertisingIdentifier.h"
#include "platform/identity/DesktopDeviceIdentifier.h"
#include "platform/identity/DesktopLocale.h"
#include "platform/identity/PackageInfo.h"
#include "platform/identity/UtcClock.h"
#include "platform/social/DesktopSocialSdk.h"

namespace game {

namespace {

// Advances the stand-ins in real time at the start of every frame, so their callbacks reach
// the game on the main loop like a real SDK's would.
class StandInSystem final : public engine::SceneSystem {
 public:
  StandInSystem(platform::DesktopAdSdk& ads, platform::DesktopSocialSdk& social)
      : ads_(ads), social_(social) {}
  void OnInput(engine::Scene& scene) override {
    ads_.Update(scene.Time().unscaledDeltaTime);
    social_.Update(scene.Time().unscaledDeltaTime);
  }

 private:
  platform::DesktopAdSdk& ads_;
  platform::DesktopSocialSdk& social_;
};

}  // namespace

// The reporting package's own services: the plain preference store and the identity sources.
struct OutsideServices::Reporting {
  Reporting(const std::filesystem::path& dataDir, const std::string& packageName)
      : prefs(dataDir), package(packageName) {}
  engine::PreferenceStore prefs;
  platform::DesktopDeviceIdentifier device;
  platform::DesktopAdvertisingIdentifier advertising;
  platform::ConfiguredPackageInfo package;
  platform::DesktopLocale locale;
  platform::SystemUtcClock utc;
};

OutsideServices::OutsideServices() = default;

OutsideServices::~OutsideServices() = default;

engine::LoadResult<std::unique_ptr<OutsideServices>> OutsideServices::Create(
    const Settings& settings, const std::filesystem::path& assetDir,
    const std::filesystem::path& dataDir, engine::HttpClient& http, const Options& options) {
  std::unique_ptr<OutsideServices> services(new OutsideServices());
  // The stand-in draws from its own generator, so adverts never shift the game's random layout.
  services->adRandom_.Seed(options.seed ^ 0xad5);
  services->adIds_ = settings.adIds;
  if (std::string bad = platform::CheckAdIdentifiers(services->adIds_); !bad.empty())
    engine::Log(engine::LogLevel::Warning)
        << "popfield: build settings: " << bad << " (adverts are off)\n";

  platform::DesktopAdSdkConfig ads = settings.ads;
  ads.closeAutomatically = options.headless;
  if (auto loaded = platform::LoadDesktopAdSettings(assetDir / "ad_stand_in.json", ads); !loaded)
    return loaded.Error();
  services->ads_ = std::make_unique<platform::DesktopAdSdk>(ads, services->adRandom_);

  services->social_ = std::make_unique<platform::DesktopSocialSdk>(settings.social);
  services->social_->SetAppEventLog(dataDir / "analytics.jsonl");

  if (options.headless) {
    services->browser_ = std::make_unique<platform::RecordingBrowserOpener>();
  } else {
    services->browser_ = platform::MakeDeviceBrowserOpener();
  }

  services->reporting_ = std::make_unique<Reporting>(dataDir, settings.packageName);
  Reporting& r = *services->reporting_;
  Tavilo::ReportingConfig config;
  config.reportingServer = settings.reportingServer;
  config.onAttemptAnswered = [self = services.get()](long status) {
    if (self->reportListener_) self->reportListener_(status);
  };
  services->reportingContext_ = std::make_unique<Tavilo::ReportingContext>(Tavilo::ReportingContext{
      {r.prefs, http, r.device, r.advertising, r.package, r.locale, r.utc,
       options.reportingSocial ? *options.reportingSocial : *services->social_},
      config});
  return services;
}

void OutsideServices::Drive(engine::Scene& scene) {
  scene.AddSystem(std::make_unique<StandInSystem>(*ads_, *social_));
  // Right after the update, so a touch in the frame an advert appears lands on its panel.
  adView_ = &scene.AddSystem(std::make_unique<platform::AdOverlayView>(scene, *ads_));
}

}  // namespace game
