// Reads the ad stand-in's own settings file (assets/ad_stand_in.json): the house adverts it
// shows, the countdown before the close control, the reward it reports and the banner's size.
// The network's behaviour (delays, rates, closeAfter) comes from the build settings instead.
//
//   {"countdown": 5, "reward": {"label": "skip", "amount": 1},
//    "banner": {"width": 320, "height": 50},
//    "houseAds": [{"picture": "videos/promo_orbit.png", "clip": "videos/promo_orbit.webm"}]}
//
// Picture and clip paths are relative to the settings file's folder and come back resolved.
#pragma once

#include <filesystem>

#include "engine/core/LoadResult.h"
#include "platform/ads/DesktopAdSdk.h"

namespace platform {

// Fills the fields the file names into `config`, leaving the others as they are. On a fault,
// one line naming the file and the field, and `config` unchanged.
engine::LoadResult<void> LoadDesktopAdSettings(const std::filesystem::path& file,
                                               DesktopAdSdkConfig& config);

}  // namespace platform
