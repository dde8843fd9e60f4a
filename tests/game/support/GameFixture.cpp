#include "GameFixture.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Display.h"
#include "engine/core/Random.h"
#include "engine/net/HttpClient.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/storage/SecureStore.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/compose/ComposedGame.h"
#include "game/compose/DesignerData.h"
#include "game/compose/GameServices.h"
#include "game/reporting/EveryDay.h"
#include "game/reporting/ReportingSetup.h"
#include "platform/ads/AdOverlayView.h"
#include "platform/ads/DesktopAdSettings.h"
#include "platform/browser/BrowserOpener.h"
#include "platform/haptics/DesktopHaptics.h"
#include "platform/identity/AdvertisingIdentifier.h"
#include "platform/identity/DesktopDeviceIdentifier.h"
#include "platform/identity/DesktopLocale.h"
#include "platform/identity/PackageInfo.h"
#include "platform/identity/UtcClock.h"
#include "platform/remote/HttpRemoteSettings.h"

namespace testsupport {

namespace {

// What the program's frame does before the game's systems: answers from the network, and the
// stand-ins' clocks in real time.
class OutsideWorldSystem final : public engine::SceneSystem {
 public:
  OutsideWorldSystem(engine::HttpClient& http, platform::DesktopAdSdk& ads,
                     platform::DesktopSocialSdk& social)
      : http_(http), ads_(ads), social_(social) {}
  void OnInput(engine::Scene& scene) override {
    http_.Poll();
    ads_.Update(scene.Time().unscaledDeltaTime);
    social_.Update(scene.Time().unscaledDeltaTime);
  }

 private:
  engine::HttpClient& http_;
  platform::DesktopAdSdk& ads_;
  platform::DesktopSocialSdk& social_;
};

// Well-formed identifiers, as the build settings give them.
platform::AdIdentifiers BuildAdIdentifiers() {
  return {std::string(86, 'k'), "d91540b392bd28d3", "da55e068ff3b527a", "66d73a1d091df697"};
}

// The reporting package's own services on the desktop, as the program builds them.
struct DesktopReporting {
  DesktopReporting(const std::filesystem::path& dataDir, engine::HttpClient& http,
                   platform::SocialSdk& social, const std::string& server)
      : prefs(dataDir),
        package("com.popfield.game"),
        context{{prefs, http, device, advertising, package, locale, utc, social}, Config(server)} {}
  static Tavilo::ReportingConfig Config(const std::string& server) {
    Tavilo::ReportingConfig config;
    config.reportingServer = server;
    return config;
  }
  engine::PreferenceStore prefs;
  platform::DesktopDeviceIdentifier device;
  platform::DesktopAdvertisingIdentifier advertising;
  platform::ConfiguredPackageInfo package;
  platform::DesktopLocale locale;
  platform::SystemUtcClock utc;
  Tavilo::ReportingContext context;
};

}  // namespace

// Declaration order is destruction order reversed: the game goes first, then the services.
struct TestGame::Parts {
  std::unique_ptr<game::DesignerData> data;
  engine::HttpClient http;
  std::unique_ptr<engine::SecureStore> store;
  std::unique_ptr<platform::HttpRemoteSettings> remoteSettings;
  engine::Display display;
  std::unique_ptr<engine::AudioDevice> audio;
  platform::DesktopHaptics haptics;
  engine::Random adRandom;
  platform::AdIdentifiers adIds = BuildAdIdentifiers();
  std::unique_ptr<platform::DesktopAdSdk> ads;
  std::unique_ptr<platform::DesktopSocialSdk> social;
  platform::RecordingBrowserOpener browser;
  std::unique_ptr<DesktopReporting> reporting;
  std::unique_ptr<game::ComposedGame> game;
};

std::unique_ptr<TestGame> TestGame::Create(const GameConfig& config, std::string& error) {
  auto parts = std::make_unique<Parts>();
  auto data = game::DesignerData::Load(config.assetDir);
  if (!data) {
    error = data.Error().message;
    return nullptr;
  }
  parts->data = std::move(*data);
  if (config.registerComponents) config.registerComponents(parts->data->Registry());

  parts->store = std::make_unique<engine::SecureStore>(config.dataDir);
  parts->remoteSettings = std::make_unique<platform::HttpRemoteSettings>(
      parts->http, config.remoteSettingsUrl,
      platform::RemoteSchema{{"UserKey", platform::RemoteValueType::String},
                             {"InterstitialInterval", platform::RemoteValueType::Int32}});
  parts->audio = engine::AudioDevice::OpenDefault(true);
  platform::DesktopAdSdkConfig ads = config.ads;
  ads.closeAutomatically = true;
  if (auto loaded = platform::LoadDesktopAdSettings(config.assetDir / "ad_stand_in.json", ads);
      !loaded) {
    error = loaded.Error().message;
    return nullptr;
  }
  parts->adRandom.Seed(config.seed ^ 0xad5);
  parts->ads = std::make_unique<platform::DesktopAdSdk>(ads, parts->adRandom);
  parts->social = std::make_unique<platform::DesktopSocialSdk>(config.social);
  parts->social->SetAppEventLog(config.dataDir / "analytics.jsonl");

  platform::SocialSdk& social = config.socialSdk ? *config.socialSdk : *parts->social;
  parts->reporting = std::make_unique<DesktopReporting>(config.dataDir, parts->http, social,
                                                        config.reportingServer);
  Tavilo::ReportingContext& reporting =
      config.reportingContext ? config.reportingContext(parts->http) : parts->reporting->context;

  auto scene = std::make_unique<engine::Scene>();
  scene->AddSystem(std::make_unique<OutsideWorldSystem>(parts->http, *parts->ads, *parts->social));
  scene->AddSystem(std::make_unique<platform::AdOverlayView>(*scene, *parts->ads));
  engine::PhysicsWorld::Of(*scene);
  engine::TweenSystem::Of(*scene);
  engine::UiSystem::Of(*scene).SetScreenSize(config.viewportSize);

  Parts& p = *parts;
  const game::GameServices services{p.display,
                                    *p.store,
                                    *p.remoteSettings,
                                    p.http,
                                    *p.audio,
                                    p.haptics,
                                    p.haptics.Vibrator(),
                                    config.adSdk ? *config.adSdk : *p.ads,
                                    config.adIdentifiers ? *config.adIdentifiers : p.adIds,
                                    social,
                                    config.browser ? *config.browser : p.browser,
                                    reporting};
  const std::filesystem::path sceneFile =
      config.sceneFile.empty() ? p.data->SceneFile() : config.sceneFile;
  auto game = game::ComposedGame::Compose(std::move(scene), sceneFile, *p.data, services,
                                          config.viewportSize);
  if (!game) {
    error = game.Error().message;
    return nullptr;
  }
  p.game = std::move(*game);
  // The publisher's reporting package keeps its own root object, outside the game's wiring.
  Tavilo::EveryDay::Instance(p.game->GetScene());
  p.remoteSettings->Fetch();
  return std::unique_ptr<TestGame>(new TestGame(std::move(parts)));
}

TestGame::TestGame(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
TestGame::~TestGame() = default;

engine::Scene& TestGame::GetScene() {
  return parts_->game->GetScene();
}
engine::Container& TestGame::GetContainer() {
  return parts_->game->GetContainer();
}
game::GameManager& TestGame::GetGameManager() {
  return parts_->game->GetGameManager();
}
platform::DesktopHaptics& TestGame::GetHaptics() {
  return parts_->haptics;
}
platform::DesktopAdSdk& TestGame::Ads() {
  return *parts_->ads;
}
platform::DesktopSocialSdk& TestGame::Social() {
  return *parts_->social;
}
platform::RecordingBrowserOpener& TestGame::Browser() {
  return parts_->browser;
}

}  // namespace testsupport
