// A scene object: a name, a layer, an active flag, a place in the hierarchy, a local transform,
// and the components that give it behaviour. Owned by its Scene; observe it with Ref<Object>.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {

class Scene;

class Object : public Handled {
 public:
  Object(Scene& scene, std::string name);
  ~Object() override;

  Scene& GetScene() const { return *scene_; }
  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int GetLayer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  bool IsDestroyed() const { return destroyed_; }

  // Activation: an object is active in the hierarchy when it and all its parents are active.
  bool IsActiveSelf() const { return activeSelf_; }
  bool IsActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Hierarchy. Re-parenting keeps the world placement unless asked not to.
  Object* GetParent() const { return parent_; }
  const std::vector<Object*>& GetChildren() const { return children_; }
  void SetParent(Object* parent, bool keepWorldPlacement = true);
  // Finds a descendant by a path of names ("Body/Tip"); empty path is this object.
  Object* Find(std::string_view path) const;
  Object* Root();

  // Local transform, relative to the parent.
  const glm::vec3& GetLocalPosition() const { return localPosition_; }
  const glm::quat& GetLocalRotation() const { return localRotation_; }
  const glm::vec3& GetLocalScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& position) {
    localPosition_ = position;
    Moved();
  }
  void SetLocalRotation(const glm::quat& rotation) {
    localRotation_ = rotation;
    Moved();
  }
  void SetLocalScale(const glm::vec3& scale) {
    localScale_ = scale;
    Moved();
  }
  glm::mat4 GetLocalMatrix() const;

  // World transform, derived through the parents. Kept until this object or one of its parents
  // moves, so that reading an unmoved placement (every static collider, every step) is cheap.
  glm::mat4 GetWorldMatrix() const;
  glm::vec3 GetWorldPosition() const;
  glm::quat GetWorldRotation() const;
  // The product of the scales up the hierarchy (exact without rotated, non-uniform parents).
  glm::vec3 GetWorldScale() const;
  void SetWorldPosition(const glm::vec3& position);
  void SetWorldRotation(const glm::quat& rotation);
  void SetWorldScale(const glm::vec3& scale);
  // Turns the object so that its forward (+z) axis points at `target`.
  void LookAt(const glm::vec3& target, const glm::vec3& up = {0, 1, 0});
  glm::vec3 Forward() const { return GetWorldRotation() * glm::vec3(0, 0, 1); }
  glm::vec3 Right() const { return GetWorldRotation() * glm::vec3(1, 0, 0); }
  glm::vec3 Up() const { return GetWorldRotation() * glm::vec3(0, 1, 0); }
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;

  // Components. AddComponent runs the creation hooks at once on a live object; on an object still
  // being built (a template copy) they wait until the scene brings the tree to life.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  Component& AddComponent(std::unique_ptr<Component> component) {
    return Attach(std::move(component));
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (Object* child : children_)
      if (!child->IsDestroyed())
        if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Object* child : children_)
      if (!child->IsDestroyed()) child->GetComponentsInChildren(out);
  }
  const std::vector<std::unique_ptr<Component>>& GetComponents() const { return components_; }

 private:
  friend class Scene;
  Component& Attach(std::unique_ptr<Component> component);
  void RefreshActiveInHierarchy();
  // Forgets the kept world transform of this object and everything below it.
  void Moved();
  void UpdateWorld() const;

  Scene* scene_;
  std::string name_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool live_ = true;  // false while a template copy is being built
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  glm::vec3 localPosition_{0};
  glm::quat localRotation_{1, 0, 0, 0};
  glm::vec3 localScale_{1};
  // The world transform as last derived; valid only while worldKnown_. A child's is never known
  // while its parent's is not (deriving it derives the parent's first), so forgetting can stop at
  // an object that has already forgotten.
  mutable glm::mat4 worldMatrix_{1};
  mutable glm::quat worldRotation_{1, 0, 0, 0};
  mutable glm::vec3 worldScale_{1};
  mutable bool worldKnown_ = false;
  uint64_t treeIndex_ = 0;  // place in a depth-first walk, numbered by the scene on demand
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
