// A template: a checked object tree read from one JSON file (see ObjectTree.h for the format),
// from which any number of independent copies are made in a scene.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ObjectTree.h"
#include "engine/core/Json.h"
#include "engine/core/LoadResult.h"

namespace engine {

class AssetLibrary;
class Object;
class Scene;

// Immutable once loaded. The registry and asset library it was loaded with must outlive it: its
// copies are built with them.
class Template {
 public:
  // Reads, parses and checks a template file: its structure, its component types, and (by
  // building one throwaway copy) every component field, reference and asset id.
  static LoadResult<std::shared_ptr<const Template>> Load(const std::filesystem::path& file,
                                                          std::string id,
                                                          const ComponentRegistry& registry,
                                                          const AssetLibrary& assets);
  // As Load, for a document already parsed; `file` names it in messages.
  static LoadResult<std::shared_ptr<const Template>> FromJson(const Json& document,
                                                              std::string file, std::string id,
                                                              const ComponentRegistry& registry,
                                                              const AssetLibrary& assets);
  // The structure and component types only; Check() does the rest. For templates that refer to
  // each other, which must all be known before any is checked.
  static LoadResult<std::shared_ptr<Template>> Parse(const Json& document, std::string file,
                                                     std::string id,
                                                     const ComponentRegistry& registry,
                                                     const AssetLibrary& assets);
  // Builds a copy in a scene of its own and throws it away, to find what only the components'
  // loaders can: their fields, references and asset ids (looked up in `assets`).
  LoadResult<void> Check(const AssetLibrary& assets) const;

  // Builds a copy under `parent` (none: a new root) with the template's own local position,
  // rotation and scale, its components' fields and references loaded (references point into this
  // copy), but dormant: nothing injected, no hook run, until scene.BringToLife(copy).
  Object& BuildDormant(Scene& scene, Object* parent = nullptr) const;
  // BuildDormant, then scene.BringToLife: the scene's injector runs on every component of the
  // copy, and only then their creation hooks.
  Object& Instantiate(Scene& scene, Object* parent = nullptr) const;

  const std::string& Id() const { return id_; }
  const std::string& File() const { return file_; }
  const ObjectDesc& Root() const { return root_; }

 private:
  Template(std::string file, std::string id, const ComponentRegistry& registry,
           const AssetLibrary& assets)
      : file_(std::move(file)), id_(std::move(id)), registry_(&registry), assets_(&assets) {}

  std::string file_;
  std::string id_;
  const ComponentRegistry* registry_;
  const AssetLibrary* assets_;
  ObjectDesc root_;
};

}  // namespace engine
