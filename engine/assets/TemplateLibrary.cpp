/*
 * Loads a folder of templates as one transaction. Files are listed in sorted order, all are parsed
 * and registered in a staged copy of the asset library, and each is then checked against that
 * copy. Only after the last check do the real library and the id map change, so an early return
 * leaves both as they were. Lookups and copies by id then read the map alone.
 */
#include "engine/assets/TemplateLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/assets/AssetLibrary.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// The *.json files below `folder`, sorted, so that loading (and its first error) never depends
// on the order the file system lists them in.
LoadResult<std::vector<std::filesystem::path>> ListTemplates(const std::filesystem::path& folder) {
  const std::string name = folder.generic_string();
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error))
    return LoadError{name + ": not a folder of templates"};
  std::vector<std::filesystem::path> files;
  std::filesystem::recursive_directory_iterator it(folder, error), end;
  // An error from opening the folder, reading an entry's type or stepping on ends the loop, and is
  // reported once after it.
  for (; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".json" && it->is_regular_file(error))
      files.push_back(it->path());
  }
  if (error) return LoadError{name + ": cannot list: " + error.message()};
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

LoadResult<void> TemplateLibrary::LoadFolder(const std::filesystem::path& folder) {
  LoadResult<std::vector<std::filesystem::path>> files = ListTemplates(folder);
  if (!files) return files.Error();

  // Parsed templates are checked against a copy of the assets that has them all, and only join
  // the real library once every one is sound.
  AssetLibrary staged = assets_;
  std::vector<std::shared_ptr<Template>> parsed;
  for (const std::filesystem::path& file : *files) {
    // Only the last extension is removed: "balloons/basic.json" becomes "balloons/basic", and
    // "a.b.json" becomes "a.b".
    std::string id = file.lexically_relative(folder).replace_extension().generic_string();
    const std::string fileName = file.generic_string();
    // `templates_` does not change until the end, so this finds ids kept from an earlier
    // LoadFolder call.
    if (templates_.contains(id))
      return LoadError{fileName + ": template id \"" + id + "\" is already loaded"};
    LoadResult<Json> document = LoadJsonFile(file);
    if (!document) return document.Error();
    // Parsed with the real `assets_`, because the template stores a pointer to the library for its
    // later copies and `staged` ends with this function.
    LoadResult<std::shared_ptr<Template>> result =
        Template::Parse(*document, fileName, id, registry_, assets_);
    if (!result) return result.Error();
    if (!staged.Register<Template>(id, *result))
      return LoadError{fileName + ": asset id \"" + id + "\" is already taken by another template"};
    parsed.push_back(std::move(*result));
  }
  for (const auto& entry : parsed)
    if (LoadResult<void> checked = entry->Check(staged); !checked) return checked.Error();

  for (auto& entry : parsed) {
    assets_.Register<Template>(entry->Id(), entry);
    // std::move only passes a reference here, so Id() is still valid as the other argument. The
    // asset library already holds its own share from the line above.
    templates_.emplace(entry->Id(), std::move(entry));
  }
  return {};
}

std::shared_ptr<const Template> TemplateLibrary::Find(std::string_view id) const {
  // The map's transparent comparison accepts the string view directly, without building a
  // std::string.
  const auto found = templates_.find(id);
  return found == templates_.end() ? nullptr : found->second;
}

Object& TemplateLibrary::Instantiate(Scene& scene, std::string_view id, Object* parent) const {
  // This share keeps the template alive during the call, even if a creation hook replaces the
  // library's contents.
  const std::shared_ptr<const Template> found = Find(id);
  if (!found) {
    // A string view need not end in a null character, so its length is passed to the format.
    LogF(LogLevel::Error, "no template \"%.*s\"\n", static_cast<int>(id.size()), id.data());
    std::abort();
  }
  return found->Instantiate(scene, parent);
}

std::vector<std::string> TemplateLibrary::Ids() const {
  std::vector<std::string> ids;
  // The map is ordered, so the ids come out sorted.
  for (const auto& [id, entry] : templates_) ids.push_back(id);
  return ids;
}

}  // namespace engine
