// One promoted game of the cross promotion: its video, its store addresses and its analytics key;
// and the reading of the designer's list of them (assets/cross_promotion.json):
//
//   {"entries": [{"clip": "videos/promo_orbit.webm", "gameKey": "orbit_pebble",
//                 "aos_downloadURL": "https://...", "ios_downloadURL": "https://..."}]}
//
// Clip paths are relative to the list file's folder and must stay inside it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/LoadResult.h"
#include "engine/video/VideoDecoder.h"

namespace game {

struct CPInfo {
  engine::VideoClip clip;
  std::string aos_downloadURL;  // opened on a tap
  std::string ios_downloadURL;  // not read by this build
  std::string gameKey;
};

// The entries in file order, or one line naming the file, the entry and the field. Every entry
// needs a clip, an Android address of http or https and a game key; the list at least one entry.
engine::LoadResult<std::vector<CPInfo>> LoadCPList(const std::filesystem::path& file);

}  // namespace game
