// The game as it is built to run, in one place for the program and the tests alike: the designer
// data read from the asset folder, the devices and services opened on the data folder, the
// outside services (the desktop stand-ins, OutsideServices.h), the scene given its systems, and the
// game composed on it (ComposedGame.h). The program (app::GameApp) and the tests' fixture
// (testsupport::TestGame) derive from it and differ only by what they hand in: the stand-ins'
// settings, and the doubles that take a stand-in's place in the game.
//
// Ownership: it owns everything it opens and destroys the game first, so that the scene's teardown
// hooks still reach the services, then the services, then the designer data. The doubles belong
// to whoever hands them in and must outlive it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/core/LoadResult.h"
#include "game/compose/OutsideServices.h"

namespace Tavilo {
struct ReportingContext;
}
namespace engine {
class ComponentRegistry;
class Container;
class HttpClient;
class Scene;
}  // namespace engine
namespace platform {
class AdSdk;
class BrowserOpener;
class DesktopHaptics;
class SocialSdk;
}  // namespace platform

namespace game {

class GameManager;
struct DesignerReload;

struct AssemblyConfig {
  std::filesystem::path assetDir;
  std::filesystem::path dataDir;
  // A variant of the scene to compose instead of the asset folder's scene.json, and the caller's
  // own component types it names.
  std::filesystem::path sceneFile;
  std::function<void(engine::ComponentRegistry&)> registerComponents;
  std::string remoteSettingsUrl;  // empty: nothing is fetched
  bool silent = false;            // no sound device at all (headless runs)
  // The sound output opens at StartAudio (a page's first gesture, the only moment a browser lets
  // sound start), not while the game is assembled; until then every sound is dropped.
  bool audioAtStart = false;
  // The Ogg Vorbis sounds decoded when each is first played, not while the game is assembled.
  bool soundsDecodedWhenPlayed = false;
  glm::ivec2 viewportSize{540, 960};  // the window's drawable size, or the headless one
  // Adds the systems of a window (renderer, touch input) once the engine's own are in place and
  // before the scene file is built.
  std::function<void(engine::Scene&)> prepareScene;
  OutsideServices::Settings outside;
  bool headless = false;  // adverts close by themselves; links are only recorded
  uint64_t seed = 1;
  // Told the name of each step of the assembly as it ends ("data", "audio", "store", "outside",
  // "systems", "scene"), for a caller that times its start (the page marks them); may be empty.
  std::function<void(const char* step)> stepDone;
};

// Services that take the stand-ins' place in the game (the stand-ins are still built and driven).
struct OutsideDoubles {
  platform::AdSdk* ads = nullptr;
  platform::AdIdentifiers* adIdentifiers = nullptr;
  platform::SocialSdk* social = nullptr;  // the reporting package asks it too
  platform::BrowserOpener* browser = nullptr;
  // A reporting context of the caller's own, made on the game's HTTP client (which the game's
  // frames poll).
  std::function<Tavilo::ReportingContext&(engine::HttpClient&)> reporting;
};

class AssembledGame {
 public:
  AssembledGame(const AssembledGame&) = delete;
  AssembledGame& operator=(const AssembledGame&) = delete;

  engine::Scene& GetScene();
  engine::Container& GetContainer();
  GameManager& GetGameManager();
  // The outside stand-ins the caller and its tools observe (trace, developer overlay, tests),
  // whether or not a double took their place in the game.
  platform::DesktopHaptics& GetHaptics();
  OutsideServices& GetOutsideServices();
  // Opens the sound output of a game assembled with `audioAtStart`, once; the music and the
  // effects sound from the next frame on. Nothing for any other game.
  void StartAudio();
  // Decodes one sound of a game assembled with `soundsDecodedWhenPlayed` that has not been
  // played yet (DesignerData::DecodeNextSound); false when none is left.
  bool DecodeNextSound();
  // Tells every camera of the scene the new size of the drawable area.
  void SetViewportSize(glm::ivec2 size);

  // Live editing: the designer data read again from the asset folder into the running game (see
  // ComposedGame::ReloadDesignerData); on a fault nothing changes and the one line is returned.
  const std::filesystem::path& AssetDir() const;
  engine::LoadResult<DesignerReload> ReloadDesignerData();

 protected:
  AssembledGame();
  ~AssembledGame();
  // Loads, opens and composes; on a fault of the data or the scene returns the one line the
  // program prints. Called once, by the derived type's own Create.
  engine::LoadResult<void> Assemble(const AssemblyConfig& config,
                                    const OutsideDoubles& doubles = {});

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace game
