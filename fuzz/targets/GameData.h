// The game's registered component types and its real designer assets (materials, sprites,
// sounds, templates), loaded once per process, for the targets that read designer files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/EngineComponents.h"
#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateLibrary.h"
#include "engine/audio/AudioClip.h"
#include "game/compose/AssetCatalog.h"
#include "game/compose/GameComponents.h"

namespace fuzz {

struct GameData {
  engine::ComponentRegistry registry;
  engine::AssetLibrary assets;
  std::unique_ptr<engine::TemplateLibrary> templates;
};

inline std::filesystem::path AssetDir() {
  return POPFIELD_ASSET_DIR;
}

// The real assets must load: a target fed by broken assets would only ever test the first error.
inline const GameData& LoadedGameData() {
  static const GameData* data = [] {
    auto* loaded = new GameData;  // kept for the life of the process: templates refer into it
    engine::RegisterEngineComponents(loaded->registry);
    game::RegisterGameComponents(loaded->registry);
    const std::filesystem::path dir = AssetDir();
    auto stop = [](const engine::LoadError& e) {
      std::fprintf(stderr, "fuzz: the real assets do not load: %s\n", e.message.c_str());
      std::abort();
    };
    if (auto r = game::LoadMaterials(dir / "materials.json", loaded->assets); !r) stop(r.Error());
    if (auto r = game::LoadSprites(dir / "sprites.json", loaded->assets); !r) stop(r.Error());
    if (auto r = engine::LoadAudioClips(dir / "sounds.json", loaded->assets); !r) stop(r.Error());
    loaded->templates = std::make_unique<engine::TemplateLibrary>(loaded->registry, loaded->assets);
    if (auto r = loaded->templates->LoadFolder(dir / "templates"); !r) stop(r.Error());
    return loaded;
  }();
  return *data;
}

}  // namespace fuzz
