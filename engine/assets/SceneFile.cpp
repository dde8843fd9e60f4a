/*
 * Turns a JSON array of root objects into dormant scene objects: the document is parsed, each root
 * becomes a description, and all descriptions are built in one call so that references can cross
 * between roots. The first failure ends the work and comes back as the result's error. Waking the
 * objects is a separate, later call that takes the list returned here.
 */
#include "engine/assets/SceneFile.h"

#include <cassert>

#include "engine/assets/AssetLibrary.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/ObjectTree.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {

LoadResult<std::vector<Object*>> LoadScene(Scene& scene, const std::filesystem::path& file,
                                           const ComponentRegistry& registry,
                                           const AssetLibrary& assets) {
  LoadResult<Json> document = LoadJsonFile(file);
  if (!document) return document.Error();
  return BuildScene(scene, *document, file.generic_string(), registry, assets);
}

LoadResult<std::vector<Object*>> BuildScene(Scene& scene, const Json& document,
                                            const std::string& file,
                                            const ComponentRegistry& registry,
                                            const AssetLibrary& assets) {
  ReadContext context(file, &assets);
  if (!document.is_array()) {
    ValueReader(context, "", "", document).Expected("an array of root objects");
    return *context.Error();
  }
  std::vector<ObjectDesc> roots(document.size());
  // Each root is parsed straight into its slot. The third element is called "[2]" in messages when
  // its own name is missing.
  for (size_t i = 0; i < roots.size(); ++i)
    if (!ParseObject(context, document[i], "", "[" + std::to_string(i) + "]", registry, roots[i]))
      return *context.Error();
  std::vector<Object*> built;
  if (LoadResult<void> result =
          BuildDormant(scene, roots, nullptr, ReferenceTop::AboveRoots, registry, context, built);
      !result) {
    // A failed build still lists the roots it got to in `built`, which is how they are found for
    // destruction.
    for (Object* root : built) scene.Destroy(*root);
    return result.Error();
  }
  return built;
}

void BringToLifeTogether(Scene& scene, std::span<Object* const> roots) {
  if (roots.empty()) return;
  if (roots.size() == 1) {
    // One root needs no holder, so it has no parent while its creation hooks run.
    scene.BringToLife(*roots.front());
    return;
  }
  Object& holder = scene.CreateDormantObject("(scene roots)");
  for (Object* root : roots) {
    assert(!root->GetParent() && "BringToLifeTogether takes root objects");
    root->SetParent(&holder, false);
  }
  scene.BringToLife(holder);
  // A creation hook may have destroyed or moved a root; only those still held go back.
  for (Object* root : roots)
    if (!root->IsDestroyed() && root->GetParent() == &holder) root->SetParent(nullptr, false);
  scene.Destroy(holder);
}

}  // namespace engine
