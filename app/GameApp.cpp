#include "app/GameApp.h"

#include <cstdlib>
#include <vector>

#include "app/AssetCatalog.h"
#include "app/OutsideServices.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/EngineComponents.h"
#include "engine/assets/SceneFile.h"
#include "engine/assets/TemplateLibrary.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Display.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/net/HttpClient.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/storage/SecureStore.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiSystem.h"
#include "game/GameComponents.h"
#include "game/core/GameInstaller.h"
#include "game/core/GameManager.h"
#include "game/core/GameSettingInstaller.h"
#include "game/darts/Aim.h"
#include "game/darts/UserInputHandler.h"
#include "game/feedback/AudioHandler.h"
#include "game/feedback/MainCam.h"
#include "game/feedback/VibrationsHandler.h"
#include "game/reporting/EveryDay.h"
#include "game/services/CrossPromotion.h"
#include "game/services/MaxMediation.h"
#include "game/services/ThirdPartyManager.h"
#include "game/stages/StageManager.h"
#include "game/ui/CommonUI.h"
#include "game/ui/InGameUI.h"
#include "game/ui/LobbyUI.h"
#include "game/ui/ResultUI.h"
#include "game/ui/SettingsUI.h"
#include "platform/haptics/DesktopHaptics.h"
#include "platform/remote/HttpRemoteSettings.h"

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

// Binds the first component of type T found in the scene, as the instance others get injected.
template <class T>
void BindFromScene(engine::Container& container, const std::vector<engine::Object*>& roots) {
  for (engine::Object* root : roots) {
    std::vector<T*> found;
    root->GetComponentsInChildren(found);
    if (!found.empty()) {
      container.BindInstance<T>(*found.front());
      return;
    }
  }
}

}  // namespace

// Declaration order is destruction order reversed: the scene goes first (its components'
// teardown hooks still reach the services), then the container, then the data and services.
struct GameApp::Parts {
  engine::ComponentRegistry registry;
  engine::AssetLibrary assets;
  std::unique_ptr<engine::TemplateLibrary> templates;
  std::unique_ptr<game::GameSettingInstaller> settings;
  engine::HttpClient http;
  std::unique_ptr<engine::SecureStore> store;
  std::unique_ptr<platform::HttpRemoteSettings> remoteSettings;
  engine::Display display;
  std::unique_ptr<engine::AudioDevice> audio;
  platform::DesktopHaptics haptics;
  std::unique_ptr<OutsideServices> outside;
  std::unique_ptr<engine::Container> container;
  std::unique_ptr<engine::Scene> scene;
  game::GameManager* gameManager = nullptr;

  ~Parts() { scene.reset(); }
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

  engine::RegisterEngineComponents(parts->registry);
  game::RegisterGameComponents(parts->registry);
  if (config.registerMoreComponents) config.registerMoreComponents(parts->registry);
  auto fail = [&](const engine::LoadError& e) {
    error = e.message;
    return nullptr;
  };
  if (auto r = LoadMaterials(assets / "materials.json", parts->assets); !r) return fail(r.Error());
  if (auto r = LoadSprites(assets / "sprites.json", parts->assets); !r) return fail(r.Error());
  if (auto r = engine::LoadAudioClips(assets / "sounds.json", parts->assets); !r)
    return fail(r.Error());
  parts->templates = std::make_unique<engine::TemplateLibrary>(parts->registry, parts->assets);
  if (auto r = parts->templates->LoadFolder(assets / "templates"); !r) return fail(r.Error());
  auto settings = game::GameSettingInstaller::Load(assets / "settings.json", parts->assets);
  if (!settings) return fail(settings.Error());
  parts->settings = std::move(*settings);

  parts->audio = engine::AudioDevice::OpenDefault(config.silent);
  parts->store = std::make_unique<engine::SecureStore>(config.dataDir);
  parts->remoteSettings = std::make_unique<platform::HttpRemoteSettings>(
      parts->http, config.build.remoteSettingsUrl,
      platform::RemoteSchema{{"UserKey", platform::RemoteValueType::String},
                             {"InterstitialInterval", platform::RemoteValueType::Int32}});

  auto outside = OutsideServices::Create(config.build, assets, config.dataDir, parts->http,
                                         {config.silent, config.seed});
  if (!outside) return fail(outside.Error());
  parts->outside = std::move(*outside);

  parts->scene = std::make_unique<engine::Scene>();
  engine::Scene& scene = *parts->scene;
  scene.AddSystem(std::make_unique<HttpPollSystem>(parts->http));
  parts->outside->Drive(scene);
  engine::PhysicsWorld::Of(scene);
  engine::TweenSystem::Of(scene);
  // The interface layer answers the touch input's hit tests, headless too.
  engine::UiSystem::Of(scene).SetScreenSize(config.viewportSize);
  if (config.prepareScene) config.prepareScene(scene);

  const std::filesystem::path sceneFile =
      config.sceneFile.empty() ? assets / "scene.json" : config.sceneFile;
  auto roots = engine::LoadScene(scene, sceneFile, parts->registry, parts->assets);
  if (!roots) return fail(roots.Error());
  // The camera fit of the creation hooks needs the real aspect.
  for (engine::Object* root : *roots) {
    std::vector<engine::Camera*> cameras;
    root->GetComponentsInChildren(cameras);
    for (engine::Camera* camera : cameras) camera->SetViewportSize(config.viewportSize);
  }

  parts->container = std::make_unique<engine::Container>();
  engine::Container& container = *parts->container;
  container.BindInstance(scene);
  container.BindInstance(parts->display);
  container.BindInstance(*parts->store);
  container.BindInstance<platform::RemoteSettings>(*parts->remoteSettings);
  container.BindInstance(parts->http);
  container.BindInstance(*parts->templates);
  container.BindInstance(parts->assets);
  container.BindInstance(*parts->audio);
  container.BindInstance<platform::HapticFeedback>(parts->haptics);
  container.BindInstance<platform::DeviceVibrator>(parts->haptics.Vibrator());

  // 1. The installers bind the services and the settings records, then the scene binds the
  //    components that others have injected.
  std::vector<game::GameInstaller*> installers;
  for (engine::Object* root : *roots) root->GetComponentsInChildren(installers);
  if (installers.empty()) {
    error = sceneFile.string() + ": the scene needs a GameInstaller";
    return nullptr;
  }
  container.Install(*installers.front());
  container.Install(*parts->settings);
  BindFromScene<game::StageManager>(container, *roots);
  BindFromScene<game::ThirdPartyManager>(container, *roots);
  BindFromScene<game::AudioHandler>(container, *roots);
  BindFromScene<game::MainCam>(container, *roots);
  BindFromScene<game::VibrationsHandler>(container, *roots);
  BindFromScene<game::Aim>(container, *roots);
  BindFromScene<game::UserInputHandler>(container, *roots);
  BindFromScene<game::ResultUI>(container, *roots);
  BindFromScene<game::CommonUI>(container, *roots);
  BindFromScene<game::InGameUI>(container, *roots);
  BindFromScene<game::LobbyUI>(container, *roots);
  BindFromScene<game::SettingsUI>(container, *roots);
  BindFromScene<game::MaxMediation>(container, *roots);
  BindFromScene<game::CrossPromotion>(container, *roots);
  if (config.bindMoreFromScene) config.bindMoreFromScene(container, *roots);
  // After the test hook: a test's doubles of the outside services take precedence.
  parts->outside->Bind(container);

  // 2 and 3. Every component of the scene is injected, then the creation hooks run.
  scene.SetInjector(container.MakeInjector());
  scene.BringToLife(*roots);
  // 4. Initialize on every initialisable binding, after all creation hooks.
  container.InitializeAll();
  // 5. The start hooks run in the first frame.

  parts->gameManager = &container.Resolve<game::GameManager>();
  // The publisher's reporting package keeps its own root object, outside the game's wiring.
  Tavilo::EveryDay::Instance(scene);
  parts->remoteSettings->Fetch();
  return std::unique_ptr<GameApp>(new GameApp(std::move(parts)));
}

GameApp::GameApp(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
GameApp::~GameApp() = default;

engine::Scene& GameApp::GetScene() {
  return *parts_->scene;
}
engine::Container& GameApp::GetContainer() {
  return *parts_->container;
}
game::GameManager& GameApp::GetGameManager() {
  return *parts_->gameManager;
}
platform::DesktopHaptics& GameApp::GetHaptics() {
  return parts_->haptics;
}
OutsideServices& GameApp::GetOutsideServices() {
  return *parts_->outside;
}

void GameApp::SetViewportSize(glm::ivec2 size) {
  for (engine::Object* root : parts_->scene->GetRoots()) {
    std::vector<engine::Camera*> cameras;
    root->GetComponentsInChildren(cameras);
    for (engine::Camera* camera : cameras) camera->SetViewportSize(size);
  }
}

}  // namespace app
