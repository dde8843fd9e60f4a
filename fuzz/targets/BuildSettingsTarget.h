// Fuzz target: the build settings overlay a player or a tester passes with --config. Any bytes
// give the values or one line naming the file.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "app/BuildSettings.h"
#include "fuzz/targets/FuzzCheck.h"
#include "fuzz/targets/GameData.h"
#include "fuzz/targets/MemoryFile.h"

namespace fuzz {

inline int BuildSettingsOneInput(const uint8_t* data, size_t size) {
  // The base is read once, so that the run does not depend on the file in the work tree.
  static MemoryFile base;
  static const bool baseRead = [] {
    std::ifstream in(AssetDir() / "build.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    base.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return true;
  }();
  (void)baseRead;
  static MemoryFile overlay;
  overlay.Write(data, size);
  app::BuildSettings settings;
  std::string error;
  if (!app::LoadBuildSettings(base.Path(), overlay.Path(), settings, error)) {
    CheckOneLineAbout(error, overlay.Path());
    return 0;
  }
  Check(error.empty(), "a loaded overlay leaves no message");
  Check(settings.ads.fillRate >= 0 && settings.ads.fillRate <= 1 &&
            settings.ads.displayFailureRate >= 0 && settings.ads.displayFailureRate <= 1,
        "the stand-in's rates are fractions");
  return 0;
}

}  // namespace fuzz
