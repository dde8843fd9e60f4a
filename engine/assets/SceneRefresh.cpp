/*
 * Carries edits of a scene file into a running game without rebuilding its objects. Plan walks the
 * old document, the new one and the live roots side by side: a change of structure refuses the
 * whole refresh, while changed placements, active flags and component fields are collected. Apply
 * then sets those placements and runs the loaders again on the collected components, finding
 * references through the paths gathered in the walk. Plan sets nothing on the live objects; Apply
 * stops at its first failure and leaves in place what it has already set.
 */
#include "engine/assets/SceneRefresh.h"

#include <unordered_map>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/assets/SceneFile.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

// Builds the same paths that references in the file use: "Stage" and "Lamp" give "Stage/Lamp", and
// a name without a parent stands alone.
std::string Join(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

// Checks the objects but leaves the components' own fields unread, since only their loaders know
// them. A root without a name is reported by its index, the third as "[2]".
LoadResult<std::vector<ObjectDesc>> ParseRoots(const Json& document, const std::string& file,
                                               const ComponentRegistry& registry,
                                               const AssetLibrary* assets) {
  ReadContext context(file, assets);
  if (!document.is_array()) {
    ValueReader(context, "", "", document).Expected("an array of root objects");
    return *context.Error();
  }
  std::vector<ObjectDesc> roots(document.size());
  for (size_t i = 0; i < roots.size(); ++i)
    if (!ParseObject(context, document[i], "", "[" + std::to_string(i) + "]", registry, roots[i]))
      return *context.Error();
  return roots;
}

// Whether any string inside `value` is one of `ids`.
bool NamesAny(const Json& value, const std::set<std::string>& ids) {
  // With no changed assets the fields need not be searched at all.
  if (ids.empty()) return false;
  if (value.is_string()) return ids.contains(value.get_ref<const std::string&>());
  // Goes through arrays and the values of objects at every depth; the keys of an object are not
  // compared.
  if (value.is_structured())
    for (const Json& element : value)
      if (NamesAny(element, ids)) return true;
  return false;
}

// The live objects of the scene by reference path, for the loaders run on live components.
class LiveTrees final : public ReferenceResolver {
 public:
  LiveTrees(const ComponentRegistry& registry,
            const std::vector<std::pair<std::string, Ref<Object>>>& paths)
      : registry_(registry) {
    // With two siblings of one name, a path names the first, as at load.
    for (const auto& [path, object] : paths) byPath_.emplace(path, object);
  }

  Object* FindObject(std::string_view path, std::string& why) const override {
    const auto found = byPath_.find(std::string(path));
    // A known path whose object has since gone fails just like an unknown one.
    if (found != byPath_.end() && found->second) return found->second.Get();
    why = "no object at \"" + std::string(path) + "\" in the running scene";
    return nullptr;
  }

  // By the registered names, past any override of TypeName(), as the scene was built.
  Component* FindComponent(const Object& object, std::string_view typeName) const override {
    for (const auto& component : object.GetComponents())
      if (!component->IsDestroyed() && component->Component::TypeName() == typeName)
        return component.get();
    return nullptr;
  }

  std::string NameOfType(const std::type_info& type) const override {
    const std::string_view name = registry_.NameOf(type);
    return name.empty() ? detail::TypeDisplayName(type) : std::string(name);
  }

 private:
  const ComponentRegistry& registry_;
  std::unordered_map<std::string, Ref<Object>> byPath_;
};

}  // namespace

// Walks the old description, the new one and the live objects together.
struct SceneRefreshMatcher {
  SceneRefresh& plan;
  const std::string& file;
  const std::set<std::string>& changedAssets;
  std::string error;

  // Always returns false, so that a check can set the message and leave Match in one statement.
  bool Fail(const std::string& path, const std::string& what) {
    error = file + ": " + path + ": " + what +
            "; the running game keeps its layout, restart popfield to play the new one";
    return false;
  }

  // The child of `live` made from the description `index` of `children` (the k-th of its name).
  static Object* LiveChild(const Object& live, const std::vector<ObjectDesc>& children,
                           size_t index) {
    // Siblings may share a name, so the match is by rank among them. For the second "Lamp"
    // `before` is 1: the first live "Lamp" lowers it to 0 and the next one is returned. The count
    // drops only at living children of that name, because the tests before it cut the condition
    // short.
    size_t before = 0;
    for (size_t i = 0; i < index; ++i)
      if (children[i].name == children[index].name) ++before;
    for (Object* child : live.GetChildren())
      if (!child->IsDestroyed() && child->GetName() == children[index].name && before-- == 0)
        return child;
    return nullptr;
  }

  // Compares one object and then its children, depth first, and ends at the first difference it
  // cannot carry over. The counts are compared before the loops, which index the old and new lists
  // together.
  bool Match(const ObjectDesc& old, const ObjectDesc& now, Object* live,
             const std::string& referencePath) {
    const std::string& path = referencePath;
    if (old.name != now.name) return Fail(path, "an object was renamed or replaced");
    if (!live || live->IsDestroyed()) return Fail(path, "the object is gone from the running game");
    if (old.layer != now.layer) return Fail(path, "its layer changed");
    if (old.components.size() != now.components.size())
      return Fail(path, "a component was added or removed");
    if (old.children.size() != now.children.size())
      return Fail(path, "a child object was added or removed");
    // Only fewer components are refused: the game may have added some, as long as the file's own
    // still come first and in order.
    if (live->GetComponents().size() < now.components.size())
      return Fail(path, "the running object has lost a component");
    // Recorded for unchanged objects too, since a reloaded component may refer to any of them.
    // Parents and earlier siblings go in first, which lets the first of two equal paths win in
    // LiveTrees.
    plan.paths_.emplace_back(path, Ref<Object>(live));

    // The file's old values are compared, not the live ones, so an object the game has moved stays
    // where it is if its entry is unchanged. One differing value sends all four: editing only the
    // scale also puts the position back to the file's.
    if (old.position != now.position || old.rotation != now.rotation || old.scale != now.scale ||
        old.active != now.active) {
      ObjectDesc placement;
      placement.position = now.position;
      placement.rotation = now.rotation;
      placement.scale = now.scale;
      placement.active = now.active;
      plan.objects_.push_back({Ref<Object>(live), std::move(placement)});
    }
    for (size_t i = 0; i < now.components.size(); ++i) {
      const ComponentDesc& a = old.components[i];
      const ComponentDesc& b = now.components[i];
      if (a.type != b.type) return Fail(path, "a component was replaced or moved");
      if (live->GetComponents()[i]->Component::TypeName() != b.type->name)
        return Fail(path, "the running object's components differ from the file's");
      // Unchanged fields are loaded again when they name a changed asset, as what the component
      // took from it may be out of date.
      if (a.fields != b.fields || NamesAny(b.fields, changedAssets))
        plan.components_.push_back({Ref<Object>(live), i, b, path});
    }
    for (size_t i = 0; i < now.children.size(); ++i)
      if (!Match(old.children[i], now.children[i], LiveChild(*live, now.children, i),
                 Join(path, now.children[i].name)))
        return false;
    return true;
  }
};

LoadResult<SceneRefresh> SceneRefresh::Plan(std::span<Object* const> roots, const Json& before,
                                            const Json& after, const std::string& file,
                                            const ComponentRegistry& registry,
                                            const AssetLibrary& assets,
                                            const std::set<std::string>& changedAssets) {
  // Everything a start would find wrong, found the same way and named in the same words.
  {
    // ParseRoots does not read component fields, so this trial build is what finds errors in them
    // before the live scene is touched. The scratch scene ends with the block.
    Scene scratch;
    LoadResult<std::vector<Object*>> built = BuildScene(scratch, after, file, registry, assets);
    if (!built) return built.Error();
  }
  LoadResult<std::vector<ObjectDesc>> old = ParseRoots(before, file, registry, nullptr);
  if (!old) return old.Error();
  LoadResult<std::vector<ObjectDesc>> now = ParseRoots(after, file, registry, &assets);
  if (!now) return now.Error();

  SceneRefresh plan;
  plan.file_ = file;
  // Kept by address and used again in Apply, so the registry must outlive the plan.
  plan.registry_ = &registry;
  SceneRefreshMatcher matcher{plan, file, changedAssets, {}};
  // The three lists are walked by one index below, so `roots` must be in file order and as long as
  // both documents.
  if (old->size() != now->size() || roots.size() != now->size()) {
    matcher.Fail("(roots)", "a root object was added or removed");
    return LoadError{matcher.error};
  }
  for (size_t i = 0; i < now->size(); ++i)
    if (!matcher.Match((*old)[i], (*now)[i], roots[i], (*now)[i].name))
      return LoadError{matcher.error};
  return plan;
}

LoadResult<void> SceneRefresh::Apply(const AssetLibrary& assets) const {
  for (const ObjectChange& change : objects_) {
    // The game may have run since Plan, so each object is looked up again before use.
    Object* object = change.object.Get();
    if (!object) return LoadError{file_ + ": an object is gone from the running game"};
    object->SetLocalPosition(change.desc.position);
    object->SetLocalRotation(change.desc.rotation);
    object->SetLocalScale(change.desc.scale);
    object->SetActive(change.desc.active);
  }
  LiveTrees trees(*registry_, paths_);
  ReadContext context(file_, &assets, &trees);
  for (const ComponentChange& change : components_) {
    Object* object = change.object.Get();
    if (!object || change.index >= object->GetComponents().size())
      return LoadError{file_ + ": " + change.displayPath + ": gone from the running game"};
    // The reader gets the component's whole new object, not just the edited keys, so its loader
    // runs as it would at a start.
    FieldReader fields(context, change.displayPath, change.desc.type->name, change.desc.fields);
    fields.Skip("type");
    // Whether a component is enabled is the game's to decide once it runs.
    fields.Skip("enabled");
    change.desc.type->load(*object->GetComponents()[change.index], fields);
    fields.Finish();
    if (context.Failed()) break;
  }
  return context.Result();
}

}  // namespace engine
