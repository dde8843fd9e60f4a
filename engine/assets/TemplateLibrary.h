// Every template of a folder, loaded and checked at start so that a malformed one stops the game
// at once with its one-line message, never at first use; copies are then made by id.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/core/LoadResult.h"

namespace engine {

class AssetLibrary;
class ComponentRegistry;
class Object;
class Scene;

// A template's id is its file's path under the folder, without ".json", with "/" between folder
// names: templates/balloons/basic.json is "balloons/basic". Each template is also registered in
// the asset library under its id as a `Template`, so that data files may refer to templates
// (a `std::shared_ptr<const Template>` field holding "balloons/basic"), templates included.
// The registry and the asset library must outlive the library and every template it hands out.
class TemplateLibrary {
 public:
  TemplateLibrary(const ComponentRegistry& registry, AssetLibrary& assets)
      : registry_(registry), assets_(assets) {}

  // Loads every *.json below `folder`, in path order: all are parsed first, then all are checked
  // (so that they may refer to each other). On any error nothing is added, to the library or to
  // the assets, and the error is the first one found.
  LoadResult<void> LoadFolder(const std::filesystem::path& folder);

  // nullptr for an unknown id.
  std::shared_ptr<const Template> Find(std::string_view id) const;
  // Instantiates the template `id` (see Template::Instantiate). An unknown id is a programmer
  // error: ids come from checked data or from code.
  Object& Instantiate(Scene& scene, std::string_view id, Object* parent = nullptr) const;

  // Takes the templates of `newer` in place of every one held here, for designer data read again
  // while the game runs. Those templates build their copies with `newer`'s registry and assets,
  // which must therefore outlive this library; the asset library's own entries are the caller's.
  void ReplaceWith(const TemplateLibrary& newer) { templates_ = newer.templates_; }

  std::vector<std::string> Ids() const;
  size_t Size() const { return templates_.size(); }

 private:
  const ComponentRegistry& registry_;
  AssetLibrary& assets_;
  std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates_;
};

}  // namespace engine
