// Fuzz targets: a template file (balloons, darts, carriers, catalogue stages...) and the scene
// file, read against the game's registered components and its real assets. Any bytes give a
// checked tree or one line naming the file, and a failed scene leaves nothing alive behind.
#pragma once

#include <string>

#include "engine/assets/SceneFile.h"
#include "engine/assets/Template.h"
#include "engine/core/Json.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "fuzz/targets/FuzzCheck.h"
#include "fuzz/targets/GameData.h"

namespace fuzz {

inline int TemplateOneInput(const uint8_t* data, size_t size) {
  const GameData& game = LoadedGameData();
  const std::string file = "fuzzed/template.json";
  auto document = engine::ParseJson(AsText(data, size), file);
  if (!document) {
    CheckOneLineAbout(document.Error().message, file);
    return 0;
  }
  auto loaded =
      engine::Template::FromJson(*document, file, "fuzzed/template", game.registry, game.assets);
  if (!loaded) {
    CheckOneLineAbout(loaded.Error().message, file);
    return 0;
  }
  // A checked template builds its copy without a word, and the copy goes with its scene.
  engine::Scene scene;
  engine::Object& copy = (*loaded)->BuildDormant(scene);
  Check(copy.GetName() == (*loaded)->Root().name, "the copy is the template's root");
  scene.Destroy(copy);
  scene.Frame(0.0f);
  return 0;
}

inline int SceneOneInput(const uint8_t* data, size_t size) {
  const GameData& game = LoadedGameData();
  const std::string file = "fuzzed/scene.json";
  auto document = engine::ParseJson(AsText(data, size), file);
  if (!document) {
    CheckOneLineAbout(document.Error().message, file);
    return 0;
  }
  engine::Scene scene;
  auto roots = engine::BuildScene(scene, *document, file, game.registry, game.assets);
  if (!roots) {
    CheckOneLineAbout(roots.Error().message, file);
    scene.Frame(0.0f);  // frees what the failed build destroyed
    Check(scene.GetRoots().empty(), "a scene file that fails leaves no object behind");
    return 0;
  }
  Check(roots->size() == document->size(), "every root of the file is built");
  for (engine::Object* root : *roots) scene.Destroy(*root);
  scene.Frame(0.0f);
  return 0;
}

}  // namespace fuzz
