// Build settings: the outside services' identifiers and addresses and the stand-ins' behaviour,
// read from assets/build.json with an optional --config overlay, key by key.
#pragma once

#include <filesystem>
#include <string>

#include "engine/render/ShadowKind.h"

namespace app {

struct AdStandInSettings {
  double initDelay = 0.5;
  double loadLatency = 1.0;
  double fillRate = 1.0;
  double displayFailureRate = 0.0;
  double closeAfter = 3.0;
};

struct SocialStandInSettings {
  double initDelay = 0.5;
  std::string deferredAppLink;
};

struct BuildSettings {
  std::string remoteSettingsUrl;  // empty: no remote settings are fetched
  std::string reportingServer;    // scheme, host and port; empty: no access report is sent
  std::string packageName;
  std::string adSdkKey;
  std::string interstitialAdUnitId;
  std::string rewardAdUnitId;
  std::string bannerAdUnitId;
  AdStandInSettings ads;
  SocialStandInSettings social;
  // How the key light's shadows are drawn, "map", "blob" or "off": the quality the build can
  // afford (the blob kind keeps the drawn frame within a few per cent of no shadows).
  engine::ShadowKind shadows = engine::ShadowKind::Blob;
};

// Reads `baseFile`, then overlays `overlayFile` (if not empty) on it. On failure returns false
// with one line naming the file and the key.
bool LoadBuildSettings(const std::filesystem::path& baseFile,
                       const std::filesystem::path& overlayFile, BuildSettings& out,
                       std::string& error);

}  // namespace app
