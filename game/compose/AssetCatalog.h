// Loads the designer assets that other data refers to by id: materials and sprites, each from one
// list file, into the asset library.
#pragma once

#include <filesystem>

#include "engine/core/LoadResult.h"

namespace engine {
class AssetLibrary;
}

namespace game {

engine::LoadResult<void> LoadMaterials(const std::filesystem::path& file,
                                       engine::AssetLibrary& assets);
engine::LoadResult<void> LoadSprites(const std::filesystem::path& file,
                                     engine::AssetLibrary& assets);

}  // namespace game
