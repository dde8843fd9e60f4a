/*
 * Builds a playable game in a fixed order: designer data, audio, save store, remote settings,
 * outside services, the scene with its systems, then the composed game. Each product is kept in
 * Parts, and later steps borrow from earlier ones by reference. The first step that returns an
 * error ends the assembly. The accessors dereference those parts unchecked, so they need a
 * successful Assemble first.
 */
#include "game/compose/AssembledGame.h"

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
#include "game/reporting/EveryDay.h"
#include "game/reporting/ReportingSetup.h"
#include "platform/haptics/DesktopHaptics.h"
#include "platform/remote/HttpRemoteSettings.h"

namespace game {

namespace {

// Polls the HTTP client once per frame, at the start, so answers reach their handlers on the
// main loop without ever blocking a frame.
class HttpPollSystem final : public engine::SceneSystem {
 public:
  explicit HttpPollSystem(engine::HttpClient& http) : http_(http) {}
  void OnInput(engine::Scene&) override { http_.Poll(); }

 private:
  // Borrowed, so the client must outlive the scene that owns this system; Parts ensures it by
  // declaring http before game.
  engine::HttpClient& http_;
};

}  // namespace

// Declaration order is destruction order reversed: the game goes first (its scene's teardown
// hooks still reach the services), then the services, then the designer data.
struct AssembledGame::Parts {
  std::unique_ptr<DesignerData> data;
  engine::HttpClient http;
  std::unique_ptr<engine::SecureStore> store;
  std::unique_ptr<platform::HttpRemoteSettings> remoteSettings;
  engine::Display display;
  std::unique_ptr<engine::AudioDevice> audio;
  platform::DesktopHaptics haptics;
  std::unique_ptr<OutsideServices> outside;
  std::unique_ptr<ComposedGame> game;
};

// Before Assemble, only the members held by value exist (http, display, haptics); the pointers are
// null.
AssembledGame::AssembledGame() : parts_(std::make_unique<Parts>()) {}
// Defaulted here because unique_ptr can delete only a complete type, and Parts is complete only in
// this source file.
AssembledGame::~AssembledGame() = default;

// An error leaves the earlier parts in place. If the outside services fail, for example, data,
// audio, store and remoteSettings are set while outside and game are still null.
engine::LoadResult<void> AssembledGame::Assemble(const AssemblyConfig& config,
                                                 const OutsideDoubles& doubles) {
  Parts& p = *parts_;
  // Reports a step once it has succeeded, so a caller sees data, audio, store, outside, systems,
  // scene in that order, and a failing step is never named.
  const auto done = [&](const char* step) {
    if (config.stepDone) config.stepDone(step);
  };
  auto data = DesignerData::Load(config.assetDir, config.soundsDecodedWhenPlayed
                                                      ? engine::AudioDecoding::WhenPlayed
                                                      : engine::AudioDecoding::AtLoad);
  if (!data) return data.Error();
  p.data = std::move(*data);
  // The caller's extra types must be in the registry before Compose reads the scene file, which
  // may name them.
  if (config.registerComponents) config.registerComponents(p.data->Registry());
  done("data");

  // Silent wins over audioAtStart: with both set, the silent device is opened right here.
  // Otherwise audioAtStart hands over a function that opens the device, and StartAudio has to be
  // called later.
  if (config.audioAtStart && !config.silent)
    p.audio = engine::AudioDevice::OpenOnStart([] { return engine::AudioDevice::OpenDefault(); });
  else
    p.audio = engine::AudioDevice::OpenDefault(config.silent);
  done("audio");
  p.store = std::make_unique<engine::SecureStore>(config.dataDir);
  done("store");
  p.remoteSettings = std::make_unique<platform::HttpRemoteSettings>(
      p.http, config.remoteSettingsUrl,
      platform::RemoteSchema{{"UserKey", platform::RemoteValueType::String},
                             {"InterstitialInterval", platform::RemoteValueType::Int32}});

  auto outside = OutsideServices::Create(config.outside, config.assetDir, config.dataDir, p.http,
                                         {config.headless, config.seed, doubles.social});
  if (!outside) return outside.Error();
  p.outside = std::move(*outside);
  done("outside");

  auto scene = std::make_unique<engine::Scene>();
  scene->AddSystem(std::make_unique<HttpPollSystem>(p.http));
  p.outside->Drive(*scene);
  // The returned systems are not needed here; the calls put physics and tweens in place before
  // prepareScene and Compose run.
  engine::PhysicsWorld::Of(*scene);
  engine::TweenSystem::Of(*scene);
  // The interface layer answers the touch input's hit tests, headless too.
  engine::UiSystem::Of(*scene).SetScreenSize(config.viewportSize);
  // Last chance to change the scene before the scene file is built into it; the local pointer is
  // empty once Compose has taken it.
  if (config.prepareScene) config.prepareScene(*scene);
  done("systems");

  OutsideServices& out = *p.outside;
  // Filled by position, so the order must follow the members of GameServices. Each double replaces
  // its own service only: with just doubles.ads set, the browser still comes from the outside
  // services.
  const GameServices services{
      p.display,
      *p.store,
      *p.remoteSettings,
      p.http,
      *p.audio,
      p.haptics,
      p.haptics.Vibrator(),
      doubles.ads ? *doubles.ads : out.Ads(),
      doubles.adIdentifiers ? *doubles.adIdentifiers : out.AdIds(),
      doubles.social ? *doubles.social : out.Social(),
      doubles.browser ? *doubles.browser : out.Browser(),
      doubles.reporting ? doubles.reporting(p.http) : out.ReportingContext()};
  const std::filesystem::path sceneFile =
      config.sceneFile.empty() ? p.data->SceneFile() : config.sceneFile;
  auto game =
      ComposedGame::Compose(std::move(scene), sceneFile, *p.data, services, config.viewportSize);
  if (!game) return game.Error();
  p.game = std::move(*game);
  done("scene");

  // The publisher's reporting package keeps its own root object, outside the game's wiring.
  Tavilo::EveryDay::Instance(p.game->GetScene());
  // Requested last, when the game is already composed. The answer is handled by HttpPollSystem's
  // polling, so it needs running frames to arrive.
  p.remoteSettings->Fetch();
  return {};
}

engine::Scene& AssembledGame::GetScene() {
  return parts_->game->GetScene();
}
engine::Container& AssembledGame::GetContainer() {
  return parts_->game->GetContainer();
}
GameManager& AssembledGame::GetGameManager() {
  return parts_->game->GetGameManager();
}
platform::DesktopHaptics& AssembledGame::GetHaptics() {
  return parts_->haptics;
}
OutsideServices& AssembledGame::GetOutsideServices() {
  return *parts_->outside;
}

void AssembledGame::StartAudio() {
  parts_->audio->Start();
}

bool AssembledGame::DecodeNextSound() {
  return parts_->data->DecodeNextSound();
}

void AssembledGame::SetViewportSize(glm::ivec2 size) {
  parts_->game->SetViewportSize(size);
}

const std::filesystem::path& AssembledGame::AssetDir() const {
  return parts_->data->AssetDir();
}

// The game gets the same DesignerData it was composed from, so the reload works on the instance
// that the accessors here also use.
engine::LoadResult<DesignerReload> AssembledGame::ReloadDesignerData() {
  return parts_->game->ReloadDesignerData(*parts_->data);
}

}  // namespace game
