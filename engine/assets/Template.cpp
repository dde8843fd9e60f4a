/*
 * Keeps one parsed object tree and builds copies of it on demand. Loading runs in two steps,
 * parsing the structure and then building a trial copy in a scratch scene, and the steps can be
 * called separately when templates refer to each other. Later copies take the same build path as
 * the trial, with the registry and assets stored at parsing, so a failure there is logged and
 * asserted instead of returned.
 */
#include "engine/assets/Template.h"

#include <cassert>
#include <cstdio>

#include "engine/assets/AssetLibrary.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {

LoadResult<std::shared_ptr<const Template>> Template::Load(const std::filesystem::path& file,
                                                           std::string id,
                                                           const ComponentRegistry& registry,
                                                           const AssetLibrary& assets) {
  LoadResult<Json> document = LoadJsonFile(file);
  if (!document) return document.Error();
  return FromJson(*document, file.generic_string(), std::move(id), registry, assets);
}

LoadResult<std::shared_ptr<const Template>> Template::FromJson(const Json& document,
                                                               std::string file, std::string id,
                                                               const ComponentRegistry& registry,
                                                               const AssetLibrary& assets) {
  LoadResult<std::shared_ptr<Template>> parsed =
      Parse(document, std::move(file), std::move(id), registry, assets);
  if (!parsed) return parsed.Error();
  if (LoadResult<void> checked = (*parsed)->Check(assets); !checked) return checked.Error();
  // The template is mutable only up to this point; callers receive it as const once the check has
  // passed.
  return std::shared_ptr<const Template>(std::move(*parsed));
}

LoadResult<std::shared_ptr<Template>> Template::Parse(const Json& document, std::string file,
                                                      std::string id,
                                                      const ComponentRegistry& registry,
                                                      const AssetLibrary& assets) {
  // The constructor is private, which rules out std::make_shared. `file` is moved from here, so
  // the context below takes its name from the stored `file_`.
  std::shared_ptr<Template> result(new Template(std::move(file), std::move(id), registry, assets));
  ReadContext context(result->file_, &assets);
  if (!ParseObject(context, document, "", "(root)", registry, result->root_))
    return *context.Error();
  return result;
}

LoadResult<void> Template::Check(const AssetLibrary& assets) const {
  // The throwaway copy goes with its scene; its components never ran a hook.
  Scene scratch;
  // Uses the library passed in and not the stored `assets_`, so that a caller can check against a
  // staged copy that already holds the other templates.
  ReadContext context(file_, &assets);
  std::vector<Object*> built;
  return engine::BuildDormant(scratch, std::span(&root_, 1), nullptr, ReferenceTop::Root,
                              *registry_, context, built);
}

Object& Template::BuildDormant(Scene& scene, Object* parent) const {
  ReadContext context(file_, assets_);
  std::vector<Object*> built;
  const LoadResult<void> result = engine::BuildDormant(
      scene, std::span(&root_, 1), parent, ReferenceTop::Root, *registry_, context, built);
  if (!result) {
    // Checked at load with the same registry and assets: only a loader that reads differently
    // from one copy to the next gets here. The copy is kept as far as it got.
    LogF(LogLevel::Error, "template %s: %s\n", id_.c_str(), result.Error().message.c_str());
    // With NDEBUG defined the assert disappears, and the function goes on to return the partial
    // copy after the log line.
    assert(false && "a checked template failed to build");
  }
  // One description goes in, so the first entry is the root of the copy.
  return *built.front();
}

Object& Template::Instantiate(Scene& scene, Object* parent) const {
  Object& copy = BuildDormant(scene, parent);
  scene.BringToLife(copy);
  return copy;
}

}  // namespace engine
