/*
 * Turns a test's GameConfig into the game's own assembly settings, always silent and headless,
 * runs the assembly with the test's doubles, and gives typed access to the outside services it
 * holds.
 */
#include "GameFixture.h"

#include "platform/browser/BrowserOpener.h"

namespace testsupport {

namespace {

// Well-formed identifiers, as the build settings give them.
platform::AdIdentifiers BuildAdIdentifiers() {
  return {std::string(86, 'k'), "d91540b392bd28d3", "da55e068ff3b527a", "66d73a1d091df697"};
}

}  // namespace

std::unique_ptr<TestGame> TestGame::Create(const GameConfig& config, std::string& error) {
  game::AssemblyConfig assembly;
  assembly.assetDir = config.assetDir;
  assembly.dataDir = config.dataDir;
  assembly.sceneFile = config.sceneFile;
  assembly.registerComponents = config.registerComponents;
  assembly.remoteSettingsUrl = config.remoteSettingsUrl;
  assembly.silent = true;
  assembly.viewportSize = config.viewportSize;
  assembly.outside = {BuildAdIdentifiers(), config.ads, config.social, "com.popfield.game",
                      config.reportingServer};
  assembly.headless = true;
  assembly.seed = config.seed;
  // Filled by position, so the order must follow the members of OutsideDoubles; pointers the test
  // leaves unset go in as null.
  const game::OutsideDoubles doubles{config.adSdk, config.adIdentifiers, config.socialSdk,
                                     config.browser, config.reportingContext};
  // The constructor is private, which std::make_unique could not call.
  std::unique_ptr<TestGame> game(new TestGame());
  // On failure only the message is kept and the partly assembled game is destroyed on return; on
  // success `error` stays untouched.
  if (auto assembled = game->Assemble(assembly, doubles); !assembled) {
    error = assembled.Error().message;
    return nullptr;
  }
  return game;
}

platform::DesktopAdSdk& TestGame::Ads() {
  return GetOutsideServices().Ads();
}
platform::DesktopSocialSdk& TestGame::Social() {
  return GetOutsideServices().Social();
}
// The downcast is unchecked, so it relies on Create always setting `headless`.
platform::RecordingBrowserOpener& TestGame::Browser() {
  // A headless assembly only records links.
  return static_cast<platform::RecordingBrowserOpener&>(GetOutsideServices().Browser());
}

}  // namespace testsupport
