// Brings a live scene up to an edited version of its scene file, in place, for live editing of
// designer data: a component whose fields changed in the file reads them again (its loader runs
// on the live component, references resolving into the live scene), so does one that names an
// asset whose own record changed (a material's colour), and an object whose
// placement or active flag changed in the file takes the new ones. Everything the file did not
// change stays as the game has it (a text the game wrote, a panel it opened, a fitted camera).
//
// What cannot change in place is refused with one line, like damage: an object or a component
// added, removed, renamed or reordered, or a layer changed (colliders are filtered by it), since
// the game was composed on the old layout; a restart plays it.
//
// Limits a designer should know: a field taken out of the file keeps its value until a restart
// (a loader leaves an absent field as it is), and a value a component uses once when it is
// created (a body's shape, a clip looked up at start) takes effect at the next start.
#pragma once

#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/ObjectTree.h"
#include "engine/core/Handle.h"
#include "engine/core/Json.h"
#include "engine/core/LoadResult.h"

namespace engine {

class AssetLibrary;
class ComponentRegistry;
class Object;

class SceneRefresh {
 public:
  // Checks `after` as a start would (parsed and built once, thrown away, with `registry` and
  // `assets`), then matches it against `before` (the document the live `roots` were built from,
  // in file order) and the live objects. `changedAssets` are the ids of assets whose records
  // changed: a component naming one (any string field equal to it) reads its fields again too,
  // to take the new asset. Nothing in the live scene changes here.
  static LoadResult<SceneRefresh> Plan(std::span<Object* const> roots, const Json& before,
                                       const Json& after, const std::string& file,
                                       const ComponentRegistry& registry,
                                       const AssetLibrary& assets,
                                       const std::set<std::string>& changedAssets = {});

  // Components and objects that Apply changes.
  size_t ComponentCount() const { return components_.size(); }
  size_t ObjectCount() const { return objects_.size(); }

  // Makes the changes. `assets` resolves the asset ids (the library the game now uses); the
  // objects must be those planned on, still alive. On a failure (a live object gone since the
  // plan) the changes made so far stay.
  LoadResult<void> Apply(const AssetLibrary& assets) const;

 private:
  struct ObjectChange {
    Ref<Object> object;
    ObjectDesc desc;  // placement and active flag only
  };
  struct ComponentChange {
    Ref<Object> object;
    size_t index = 0;  // in the object's components
    ComponentDesc desc;
    std::string displayPath;
  };

  friend struct SceneRefreshMatcher;
  SceneRefresh() = default;

  std::string file_;
  const ComponentRegistry* registry_ = nullptr;
  std::vector<std::pair<std::string, Ref<Object>>> paths_;  // reference path -> live object
  std::vector<ObjectChange> objects_;
  std::vector<ComponentChange> components_;
};

}  // namespace engine
