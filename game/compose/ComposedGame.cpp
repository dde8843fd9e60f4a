/*
 * Builds the running game from a scene file, the designer data and the services, and later brings
 * it up to an edited version of that data. Compose moves the scene and a new container into the
 * ComposedGame, binds everything, then lets the scene inject its components and run their hooks.
 * It also keeps the scene document and the roots, because ReloadDesignerData plans its changes by
 * comparing them with the file read again. A reload does its reading and planning on local objects
 * before it touches the live ones.
 */
#include "game/compose/ComposedGame.h"

#include <vector>

#include "engine/assets/SceneFile.h"
#include "engine/assets/SceneRefresh.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Display.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Camera.h"
#include "engine/storage/SecureStore.h"
#include "game/compose/DesignerData.h"
#include "game/compose/GameInstaller.h"
#include "game/compose/GameServices.h"
#include "game/compose/SceneBindings.h"
#include "game/hub/GameManager.h"
#include "game/reporting/ReportingSetup.h"
#include "game/services/CheckedRemoteSettings.h"
#include "platform/ads/AdSdk.h"
#include "platform/browser/BrowserOpener.h"
#include "platform/haptics/DeviceVibrator.h"
#include "platform/haptics/HapticFeedback.h"
#include "platform/remote/RemoteSettings.h"
#include "platform/social/SocialSdk.h"

namespace game {

namespace {

// Compose calls this on the roots just built, before their creation hooks; SetViewportSize calls
// it on whatever roots the scene holds at that moment. The vector is fresh for each root, because
// GetComponentsInChildren adds to what it is given.
void FitCameras(const std::vector<engine::Object*>& roots, glm::ivec2 size) {
  for (engine::Object* root : roots) {
    std::vector<engine::Camera*> cameras;
    root->GetComponentsInChildren(cameras);
    for (engine::Camera* camera : cameras) camera->SetViewportSize(size);
  }
}

void BindServices(engine::Container& container, engine::Scene& scene, DesignerData& data,
                  const GameServices& services, CheckedRemoteSettings& remoteSettings) {
  container.BindInstance(scene);
  container.BindInstance(services.display);
  container.BindInstance(services.store);
  // Bound under the interface type, so that whoever asks for platform::RemoteSettings gets the
  // checking wrapper and not the service that was handed in.
  container.BindInstance<platform::RemoteSettings>(remoteSettings);
  container.BindInstance(services.http);
  container.BindInstance(data.Templates());
  container.BindInstance(data.Assets());
  container.BindInstance(services.audio);
  container.BindInstance<platform::HapticFeedback>(services.haptics);
  container.BindInstance<platform::DeviceVibrator>(services.vibrator);
  container.BindInstance<platform::AdSdk>(services.ads);
  container.BindInstance(services.adIdentifiers);
  container.BindInstance<platform::SocialSdk>(services.social);
  container.BindInstance<platform::BrowserOpener>(services.browser);
  container.BindInstance(services.reporting);
}

// The scene's GameInstaller (the first, should there be several), the designer settings, then
// the scene's other installers in scene order.
engine::LoadResult<void> RunInstallers(engine::Container& container,
                                       const std::vector<engine::Object*>& roots,
                                       DesignerData& data, const std::filesystem::path& sceneFile) {
  std::vector<engine::Installer*> installers;
  // Each call adds to the same vector, which leaves the installers in scene order.
  for (engine::Object* root : roots) root->GetComponentsInChildren(installers);
  GameInstaller* game = nullptr;
  for (engine::Installer* installer : installers)
    if ((game = dynamic_cast<GameInstaller*>(installer))) break;
  // The variable holds the result of the last cast, so it is null both when the scene has no
  // installers and when none of them is a GameInstaller.
  if (!game) return MissingFromScene(sceneFile, "GameInstaller", "the game");
  container.Install(*game);
  container.Install(data.Settings());
  // Every GameInstaller is skipped here, not just the one already run, so a second one cannot bind
  // the same services again. With installers A, G1, B, G2 in the scene the order is G1, the
  // designer settings, A, B.
  for (engine::Installer* installer : installers)
    if (!dynamic_cast<GameInstaller*>(installer)) container.Install(*installer);
  return {};
}

}  // namespace

engine::LoadResult<std::unique_ptr<ComposedGame>> ComposedGame::Compose(
    std::unique_ptr<engine::Scene> scene, const std::filesystem::path& sceneFile,
    DesignerData& data, const GameServices& services, glm::ivec2 viewportSize) {
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<ComposedGame> composed(new ComposedGame());
  composed->container_ = std::make_unique<engine::Container>();
  composed->scene_ = std::move(scene);
  engine::Container& container = *composed->container_;
  engine::Scene& built = *composed->scene_;

  auto document = engine::LoadJsonFile(sceneFile);
  // From here on an early return destroys the half-composed game and the scene with it, since the
  // scene was moved in above.
  if (!document) return document.Error();
  auto roots = engine::BuildScene(built, *document, sceneFile.generic_string(), data.Registry(),
                                  data.Assets());
  if (!roots) return roots.Error();
  // Kept as the baseline for the next reload. It is moved only after BuildScene has read it.
  composed->sceneDocument_ = std::move(*document);
  for (engine::Object* root : *roots) composed->sceneRoots_.emplace_back(root);
  // The camera fit of the creation hooks needs the real aspect.
  FitCameras(*roots, viewportSize);

  // 1. Services, installers, then the scene's components; nothing is made or injected yet.
  composed->remoteSettings_ = std::make_unique<CheckedRemoteSettings>(services.remoteSettings);
  BindServices(container, built, data, services, *composed->remoteSettings_);
  if (auto installed = RunInstallers(container, *roots, data, sceneFile); !installed)
    return installed.Error();
  if (auto bound = BindSceneComponents(container, *roots, sceneFile); !bound) return bound.Error();

  // 2 and 3. Every component of the scene is injected, then the creation hooks run.
  built.SetInjector(container.MakeInjector());
  // The injector must be set before this call, which is where the components receive what was
  // bound above.
  built.BringToLife(*roots);
  // 4. Initialize on every initialisable binding, after all creation hooks.
  container.InitializeAll();
  // 5. The start hooks run in the first frame.
  composed->gameManager_.Resolve(container);
  return composed;
}

ComposedGame::~ComposedGame() {
  // Members are destroyed in reverse order of declaration, so without this line gameManager_ and
  // sceneRoots_ would go before the scene. The explicit reset runs the teardown hooks while every
  // other member still exists.
  scene_.reset();
}

void ComposedGame::SetViewportSize(glm::ivec2 size) {
  FitCameras(scene_->GetRoots(), size);
}

engine::LoadResult<DesignerReload> ComposedGame::ReloadDesignerData(DesignerData& data) {
  // The decoding argument is left at its default, AtLoad, whatever mode the first reading was
  // loaded with.
  auto newer = DesignerData::Load(data.AssetDir());
  if (!newer) return newer.Error();
  const std::filesystem::path sceneFile = data.SceneFile();
  auto document = engine::LoadJsonFile(sceneFile);
  if (!document) return document.Error();
  std::vector<engine::Object*> roots;
  for (const engine::Ref<engine::Object>& root : sceneRoots_) roots.push_back(root.Get());
  // The scene is checked with the registry it was built with: a type a tool or a test added
  // after loading still counts.
  auto refresh = engine::SceneRefresh::Plan(roots, sceneDocument_, *document,
                                            sceneFile.generic_string(), data.Registry(),
                                            (*newer)->Assets(), data.ChangedAssetIds(**newer));
  // This is the last return before the running game is touched: the new reading, the document and
  // the plan are all local so far.
  if (!refresh) return refresh.Error();

  // Everything is sound: from here on the new data is the game's.
  data.Adopt(std::move(*newer));
  // The next reload is compared with the file applied now, not with the one the game started from.
  sceneDocument_ = std::move(*document);
  DesignerReload reload;
  reload.sceneComponents = refresh->ComponentCount();
  reload.sceneObjects = refresh->ObjectCount();
  // Given the game's own library, which has taken over the new assets but kept its address. The
  // reading that Plan was given is still alive too, because Adopt stores it.
  const engine::LoadResult<void> applied = refresh->Apply(data.Assets());
  // By now the designer data has been replaced whatever Apply returned, so the manager is told
  // before that result is looked at.
  reload.stagePrepared = gameManager_->OnDesignerDataChanged();
  if (!applied) return applied.Error();
  return reload;
}

}  // namespace game
