#include "app/GameApp.h"

#include <cstdlib>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Display.h"
#include "engine/core/Scene.h"
#include "engine/net/HttpClient.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/storage/SecureStore.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/compose/ComposedGame.h"
#include "game/compose/DesignerData.h"
#include "game/compose/GameServices.h"
#include "game/compose/OutsideServices.h"
#include "game/reporting/EveryDay.h"
#include "game/reporting/ReportingSetup.h"
#include "platform/ads/DesktopAdSdk.h"
#include "platform/haptics/DesktopHaptics.h"
#include "platform/remote/HttpRemoteSettings.h"
#include "platform/social/DesktopSocialSdk.h"

namespace app {

namespace {

// Polls the HTTP client once per frame, at the start, so answers reach their handlers on the
// main loop without ever blocking a frame.
class HttpPollSystem final : public engine::SceneSystem {
 public:
  explicit HttpPollSystem(engine::HttpClient& http) : http_(http) {}
  void OnInput(engine::Scene&) override { http_.Poll(); }

 private:
  engine::HttpClient& http_;
};

// What the build settings say of the stand-ins and the reporting package.
game::OutsideServices::Settings OutsideSettings(const BuildSettings& build) {
  game::OutsideServices::Settings settings;
  settings.adIds = {build.adSdkKey, build.interstitialAdUnitId, build.rewardAdUnitId,
                    build.bannerAdUnitId};
  settings.ads.initDelay = build.ads.initDelay;
  settings.ads.loadLatency = build.ads.loadLatency;
  settings.ads.fillRate = build.ads.fillRate;
  settings.ads.displayFailureRate = build.ads.displayFailureRate;
  settings.ads.closeAfter = build.ads.closeAfter;
  settings.social = {build.social.initDelay, build.social.deferredAppLink};
  settings.packageName = build.packageName;
  settings.reportingServer = build.reportingServer;
  return settings;
}

}  // namespace

// Declaration order is destruction order reversed: the game goes first (its scene's teardown
// hooks still reach the services), then the services, then the designer data.
struct GameApp::Parts {
  std::unique_ptr<game::DesignerData> data;
  engine::HttpClient http;
  std::unique_ptr<engine::SecureStore> store;
  std::unique_ptr<platform::HttpRemoteSettings> remoteSettings;
  engine::Display display;
  std::unique_ptr<engine::AudioDevice> audio;
  platform::DesktopHaptics haptics;
  std::unique_ptr<game::OutsideServices> outside;
  std::unique_ptr<game::ComposedGame> game;
};

std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "popfield";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "popfield";
  return std::filesystem::current_path() / "popfield-data";
}

std::unique_ptr<GameApp> GameApp::Create(const GameAppConfig& config, std::string& error) {
  auto parts = std::make_unique<Parts>();
  const std::filesystem::path& assets = config.assetDir;
  auto fail = [&](const engine::LoadError& e) {
    error = e.message;
    return nullptr;
  };
  auto data = game::DesignerData::Load(assets);
  if (!data) return fail(data.Error());
  parts->data = std::move(*data);

  parts->audio = engine::AudioDevice::OpenDefault(config.silent);
  parts->store = std::make_unique<engine::SecureStore>(config.dataDir);
  parts->remoteSettings = std::make_unique<platform::HttpRemoteSettings>(
      parts->http, config.build.remoteSettingsUrl,
      platform::RemoteSchema{{"UserKey", platform::RemoteValueType::String},
                             {"InterstitialInterval", platform::RemoteValueType::Int32}});

  auto outside =
      game::OutsideServices::Create(OutsideSettings(config.build), assets, config.dataDir,
                                    parts->http, {config.silent, config.seed});
  if (!outside) return fail(outside.Error());
  parts->outside = std::move(*outside);

  auto scene = std::make_unique<engine::Scene>();
  scene->AddSystem(std::make_unique<HttpPollSystem>(parts->http));
  parts->outside->Drive(*scene);
  engine::PhysicsWorld::Of(*scene);
  engine::TweenSystem::Of(*scene);
  // The interface layer answers the touch input's hit tests, headless too.
  engine::UiSystem::Of(*scene).SetScreenSize(config.viewportSize);
  if (config.prepareScene) config.prepareScene(*scene);

  game::OutsideServices& out = *parts->outside;
  const game::GameServices services{parts->display,
                                    *parts->store,
                                    *parts->remoteSettings,
                                    parts->http,
                                    *parts->audio,
                                    parts->haptics,
                                    parts->haptics.Vibrator(),
                                    out.Ads(),
                                    out.AdIds(),
                                    out.Social(),
                                    out.Browser(),
                                    out.ReportingContext()};
  auto game = game::ComposedGame::Compose(std::move(scene), parts->data->SceneFile(), *parts->data,
                                          services, config.viewportSize);
  if (!game) return fail(game.Error());
  parts->game = std::move(*game);

  // The publisher's reporting package keeps its own root object, outside the game's wiring.
  Tavilo::EveryDay::Instance(parts->game->GetScene());
  parts->remoteSettings->Fetch();
  return std::unique_ptr<GameApp>(new GameApp(std::move(parts)));
}

GameApp::GameApp(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
GameApp::~GameApp() = default;

engine::Scene& GameApp::GetScene() {
  return parts_->game->GetScene();
}
engine::Container& GameApp::GetContainer() {
  return parts_->game->GetContainer();
}
game::GameManager& GameApp::GetGameManager() {
  return parts_->game->GetGameManager();
}
platform::DesktopHaptics& GameApp::GetHaptics() {
  return parts_->haptics;
}
game::OutsideServices& GameApp::GetOutsideServices() {
  return *parts_->outside;
}

void GameApp::SetViewportSize(glm::ivec2 size) {
  parts_->game->SetViewportSize(size);
}

const std::filesystem::path& GameApp::AssetDir() const {
  return parts_->data->AssetDir();
}

engine::LoadResult<game::DesignerReload> GameApp::ReloadDesignerData() {
  return parts_->game->ReloadDesignerData(*parts_->data);
}

}  // namespace app
