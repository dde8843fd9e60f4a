// Fuzz target: the asset lists that other designer data refers to by id (materials, sprites).
// Any bytes give the assets or one line naming the file.
#pragma once

#include "engine/assets/AssetLibrary.h"
#include "fuzz/targets/FuzzCheck.h"
#include "fuzz/targets/MemoryFile.h"
#include "game/compose/AssetCatalog.h"

namespace fuzz {

// The first byte picks the list: even, materials; odd, sprites.
inline int AssetListsOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static MemoryFile file;
  file.Write(data + 1, size - 1);
  engine::AssetLibrary assets;
  auto loaded = data[0] % 2 == 0 ? game::LoadMaterials(file.Path(), assets)
                                 : game::LoadSprites(file.Path(), assets);
  if (!loaded) CheckOneLineAbout(loaded.Error().message, file.Path());
  return 0;
}

}  // namespace fuzz
