/*
 * Builds the game from its configuration: the settings are copied into the assembly's own
 * structures, and the assembly then does the loading. It also picks the folder for saved data from
 * the environment.
 */
#include "app/GameApp.h"

#include <cstdlib>

namespace app {

namespace {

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

std::filesystem::path DefaultDataDir() {
  // A variable that is set but empty counts as not set; otherwise the path would come out as a
  // bare "popfield" relative to the working folder.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "popfield";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "popfield";
  return std::filesystem::current_path() / "popfield-data";
}

std::unique_ptr<GameApp> GameApp::Create(const GameAppConfig& config, std::string& error) {
  game::AssemblyConfig assembly;
  assembly.assetDir = config.assetDir;
  assembly.dataDir = config.dataDir;
  assembly.remoteSettingsUrl = config.build.remoteSettingsUrl;
  assembly.silent = config.silent;
  assembly.audioAtStart = config.audioAtStart;
  assembly.soundsDecodedWhenPlayed = config.soundsDecodedWhenPlayed;
  assembly.viewportSize = config.viewportSize;
  assembly.prepareScene = config.prepareScene;
  assembly.outside = OutsideSettings(config.build);
  // One switch feeds both fields, so a silent game is also assembled as a headless one.
  assembly.headless = config.silent;
  assembly.seed = config.seed;
  assembly.stepDone = config.stepDone;
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  std::unique_ptr<GameApp> game(new GameApp());
  // On failure the partly assembled game is destroyed as `game` goes out of scope.
  if (auto assembled = game->Assemble(assembly); !assembled) {
    error = assembled.Error().message;
    return nullptr;
  }
  return game;
}

}  // namespace app
