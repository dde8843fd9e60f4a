/*
 * Turns JSON objects into descriptions and descriptions into dormant scene objects. ParseObject
 * checks an object's own fields, then its components and children, recursively, and leaves the
 * component fields unread. BuildDormant works in two passes: CreateObjects makes every object and
 * component and records them in BuiltTrees, then each component loads its fields with BuiltTrees
 * as the context's reference resolver. Because everything exists before the first load, a
 * component can refer to an object that comes later in the file.
 */
#include "engine/assets/ObjectTree.h"

#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

// The empty parent avoids a leading slash. Below a template's root, whose reference path is empty,
// a child "Arm" is "Arm" and its child "Hand" is "Arm/Hand".
std::string JoinPath(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

// Names make reference paths, so the characters that separate a path may not appear in them.
bool CheckName(FieldReader& r, const std::string& name) {
  if (name.empty()) return r.Fail("name", "must not be empty");
  if (name == ".") return r.Fail("name", "\".\" is reserved for the root in reference paths");
  if (name.find_first_of("/#") != std::string::npos)
    return r.Fail(
        "name",
        "must not contain \"/\" or \"#\" (they separate reference paths), got \"" + name + "\"");
  return true;
}

// Accepts one number for all three axes, so 2 becomes (2, 2, 2), or an array. Without the field,
// scale keeps the value it came with.
bool ReadScale(FieldReader& r, glm::vec3& scale) {
  const std::optional<ValueReader> value = r.TakeValue("scale");
  if (!value) return true;
  if (value->Node().is_number()) {
    float uniform = 1;
    if (!FieldType<float>::Read(*value, uniform)) return false;
    scale = glm::vec3(uniform);
    return true;
  }
  if (!value->Node().is_array()) return value->Expected("a number or an array of 3 numbers");
  return FieldType<glm::vec3>::Read(*value, scale);
}

bool ParseComponent(ReadContext& context, const std::string& path, const std::string& label,
                    const Json& node, const ComponentRegistry& registry, ComponentDesc& out) {
  FieldReader r(context, path, label, node);
  r.AllowUnknownFields();  // the component's loader checks its own fields when it is built
  std::string type;
  if (!r.Require("type", type)) return false;
  out.type = registry.Find(type);
  if (!out.type) return r.Fail("type", "unknown component type \"" + type + "\"");
  r.Read("enabled", out.enabled);
  // Keeps the whole node, "type" and "enabled" included, which is why BuildDormant skips those two
  // before loading.
  out.fields = node;
  return r.Ok();
}

// One object as built: where it sits, what it is made of, and its components in file order.
struct BuiltObject {
  Object* object;
  // Points into the caller's descriptions, which must stay in place until BuildDormant returns.
  const ObjectDesc* desc;
  std::string referencePath;
  std::string displayPath;
  std::vector<Component*> components;  // parallel to desc->components
};

class BuiltTrees final : public ReferenceResolver {
 public:
  BuiltTrees(const ComponentRegistry& registry, ReferenceTop top)
      : registry_(registry), top_(top) {}

  void Add(BuiltObject built) {
    // The maps hold indices, not pointers, because objects_ may move its elements as it grows.
    const size_t index = objects_.size();
    // With two siblings of one name, a path names the first, as Object::Find does.
    byPath_.emplace(built.referencePath, index);
    byObject_.emplace(built.object, index);
    objects_.push_back(std::move(built));
  }
  std::vector<BuiltObject>& Objects() { return objects_; }

  Object* FindObject(std::string_view path, std::string& why) const override {
    // "." and the empty path both mean the root. Only a template's root is stored under the empty
    // path; in a scene file several roots may stand side by side, so there the path is refused.
    if (path == ".") path = "";
    if (path.empty() && top_ == ReferenceTop::AboveRoots) {
      why = "an empty path names no object here: a scene file's paths start with a root's name";
      return nullptr;
    }
    const auto found = byPath_.find(std::string(path));
    if (found != byPath_.end()) return objects_[found->second].object;
    why = "no object at \"" + std::string(path) + "\" (paths run from " +
          (top_ == ReferenceTop::Root ? "the template's root" : "the scene's roots") +
          ", names joined by \"/\")";
    return nullptr;
  }

  Component* FindComponent(const Object& object, std::string_view typeName) const override {
    const auto found = byObject_.find(&object);
    if (found == byObject_.end()) return nullptr;
    const BuiltObject& built = objects_[found->second];
    // Goes in file order, so of two components of one type the first that is not destroyed wins.
    // The type name must match exactly.
    for (size_t i = 0; i < built.components.size(); ++i)
      if (built.desc->components[i].type->name == typeName && !built.components[i]->IsDestroyed())
        return built.components[i];
    return nullptr;
  }

  std::string NameOfType(const std::type_info& type) const override {
    const std::string_view name = registry_.NameOf(type);
    return name.empty() ? detail::TypeDisplayName(type) : std::string(name);
  }

 private:
  const ComponentRegistry& registry_;
  ReferenceTop top_;
  std::vector<BuiltObject> objects_;
  std::unordered_map<std::string, size_t> byPath_;
  std::unordered_map<const Object*, size_t> byObject_;
};

Object& CreateObjects(Scene& scene, const ObjectDesc& desc, Object* parent,
                      const std::string& parentReference, const std::string& parentDisplay,
                      bool isTop, BuiltTrees& built) {
  Object& object = scene.CreateDormantObject(desc.name, parent);
  object.SetLayer(desc.layer);
  object.SetLocalPosition(desc.position);
  object.SetLocalRotation(desc.rotation);
  object.SetLocalScale(desc.scale);
  if (!desc.active) object.SetActive(false);
  BuiltObject entry{&object,
                    &desc,
                    isTop ? "" : JoinPath(parentReference, desc.name),
                    JoinPath(parentDisplay, desc.name),
                    {}};
  for (const ComponentDesc& component : desc.components) {
    Component& added = object.AddComponent(component.type->create());
    if (!component.enabled) added.SetEnabled(false);
    entry.components.push_back(&added);
  }
  // Copied before the move below empties the entry, since the children still need both paths.
  // Adding the parent first also keeps objects_ in file order, parents ahead of their children.
  const std::string reference = entry.referencePath;
  const std::string display = entry.displayPath;
  built.Add(std::move(entry));
  for (const ObjectDesc& child : desc.children)
    CreateObjects(scene, child, &object, reference, display, false, built);
  return object;
}

}  // namespace

bool ParseObject(ReadContext& context, const Json& node, const std::string& parentPath,
                 const std::string& placeholder, const ComponentRegistry& registry, ObjectDesc& out,
                 int depth) {
  // The name is looked up ahead of the reader so that errors can already carry it. An object
  // without a usable name goes by its placeholder, as in "Ship/children[2]". The contains test
  // must come first, as operator[] on a const node requires the key to exist.
  const bool named = node.is_object() && node.contains("name") && node["name"].is_string();
  const std::string path =
      JoinPath(parentPath, named ? node["name"].get<std::string>() : placeholder);
  FieldReader r(context, path, "", node);
  if (r.Require("name", out.name)) CheckName(r, out.name);
  r.Read("layer", out.layer);
  r.Check(out.layer >= 0 && out.layer <= 31, "layer",
          "must be 0..31, got " + std::to_string(out.layer));
  r.Read("active", out.active);
  r.Read("position", out.position);
  r.Read("rotation", out.rotation);
  ReadScale(r, out.scale);
  const std::optional<ValueReader> components = r.TakeValue("components");
  const std::optional<ValueReader> children = r.TakeValue("children");
  // A fault in the object's own fields ends the parse here, before any component or child is
  // looked at.
  if (!r.Finish()) return false;

  if (components) {
    if (!components->Node().is_array()) return components->Expected("an array of components");
    // Sized once up front, so each element is filled in place and file order is kept.
    out.components.resize(components->Node().size());
    for (size_t i = 0; i < out.components.size(); ++i) {
      const std::string label = "components[" + std::to_string(i) + "]";
      if (!ParseComponent(context, path, label, components->Node()[i], registry, out.components[i]))
        return false;
    }
  }
  if (children) {
    if (!children->Node().is_array()) return children->Expected("an array of objects");
    // Counted from depth 0, the deepest object allowed sits at kMaxObjectDepth - 1. With a limit
    // of 4, an object at depth 3 may have an empty "children" array but no child. This also bounds
    // the recursion here and in CreateObjects.
    if (depth + 1 >= kMaxObjectDepth && !children->Node().empty())
      return children->Fail("objects nested deeper than " + std::to_string(kMaxObjectDepth) +
                            " levels");
    out.children.resize(children->Node().size());
    for (size_t i = 0; i < out.children.size(); ++i) {
      const std::string label = "children[" + std::to_string(i) + "]";
      if (!ParseObject(context, children->Node()[i], path, label, registry, out.children[i],
                       depth + 1))
        return false;
    }
  }
  return true;
}

// The new roots are appended to `built` before any field is loaded, so the caller has them even
// when the result is an error.
LoadResult<void> BuildDormant(Scene& scene, std::span<const ObjectDesc> roots, Object* parent,
                              ReferenceTop top, const ComponentRegistry& registry,
                              ReadContext& context, std::vector<Object*>& built) {
  BuiltTrees trees(registry, top);
  for (const ObjectDesc& root : roots)
    built.push_back(&CreateObjects(scene, root, parent, "", "", top == ReferenceTop::Root, trees));

  // The earlier resolver is put back at the end, because `trees` is local and the context would
  // otherwise keep a pointer to a dead object.
  const ReferenceResolver* previous = context.References();
  context.SetReferences(&trees);
  for (BuiltObject& object : trees.Objects()) {
    // After the first failure this condition keeps the remaining components, of this object and
    // the later ones, from loading.
    for (size_t i = 0; i < object.components.size() && !context.Failed(); ++i) {
      const ComponentDesc& desc = object.desc->components[i];
      // Messages use the display path, which includes the root's name even where the reference
      // path leaves it out.
      FieldReader fields(context, object.displayPath, desc.type->name, desc.fields);
      fields.Skip("type");
      fields.Skip("enabled");
      desc.type->load(*object.components[i], fields);
      fields.Finish();
    }
  }
  context.SetReferences(previous);
  return context.Result();
}

}  // namespace engine
