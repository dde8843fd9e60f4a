/*
 * Keeps the object tree, its active flags and its lazily derived world transforms in step. Setters
 * store local values and call Moved, which drops the kept world values down the tree; the next
 * world read derives them again, parents first. Re-parenting and activation change links and flags
 * before the scene runs component hooks, since those hooks may change the tree again.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <cassert>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/Scene.h"

namespace engine {

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

Object::~Object() = default;

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

void Object::RefreshActiveInHierarchy() {
  // Reads the parent's stored flag, so a parent must be refreshed before its children.
  const bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (now == activeInHierarchy_ || destroyed_) return;
  activeInHierarchy_ = now;
  if (live_) scene_->OnActiveInHierarchyChanged(*this, now);
  const std::vector<Object*> children = children_;  // hooks may re-parent
  for (Object* child : children) child->RefreshActiveInHierarchy();
}

void Object::SetParent(Object* parent, bool keepWorldPlacement) {
  if (parent == parent_) return;
  // The walk starts at the new parent itself, so it also catches an object given itself as parent.
  // With asserts compiled out the call leaves the tree unchanged.
  for (Object* p = parent; p; p = p->parent_) {
    assert(p != this && "an object cannot become its own descendant");
    if (p == this) return;
  }
  // Read before the links change, because these values derive through the old parent.
  const glm::vec3 position = GetWorldPosition();
  const glm::quat rotation = GetWorldRotation();
  const glm::vec3 scale = GetWorldScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  scene_->TreeChanged();
  Moved();
  if (keepWorldPlacement) {
    SetWorldPosition(position);
    SetWorldRotation(rotation);
    SetWorldScale(scale);
  }
  // Comes last so that hooks run by an activation change see the final parent and placement.
  RefreshActiveInHierarchy();
}

Object* Object::Find(std::string_view path) const {
  const Object* current = this;
  while (!path.empty() && current) {
    const size_t slash = path.find('/');
    // Without a slash the whole rest is the name. "Body/Tip" looks for Body, then for Tip below
    // it; the first child of that name is taken and no later namesake is tried.
    const std::string_view name = path.substr(0, slash);
    const Object* next = nullptr;
    for (const Object* child : current->children_) {
      if (!child->destroyed_ && child->name_ == name) {
        next = child;
        break;
      }
    }
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Object*>(current);
}

Object* Object::Root() {
  Object* root = this;
  while (root->parent_) root = root->parent_;
  return root;
}

glm::mat4 Object::GetLocalMatrix() const {
  return glm::translate(glm::mat4(1), localPosition_) * glm::toMat4(localRotation_) *
         glm::scale(glm::mat4(1), localScale_);
}

void Object::Moved() {
  if (!worldKnown_) return;
  worldKnown_ = false;
  for (Object* child : children_) child->Moved();
}

void Object::UpdateWorld() const {
  if (worldKnown_) return;
  if (parent_) {
    parent_->UpdateWorld();
    worldMatrix_ = parent_->worldMatrix_ * GetLocalMatrix();
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    worldScale_ = parent_->worldScale_ * localScale_;
  } else {
    worldMatrix_ = GetLocalMatrix();
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  worldKnown_ = true;
}

glm::mat4 Object::GetWorldMatrix() const {
  UpdateWorld();
  return worldMatrix_;
}

glm::vec3 Object::GetWorldPosition() const {
  // Needs only the parent's matrix, so this object's own world values are not derived for it.
  return parent_ ? glm::vec3(parent_->GetWorldMatrix() * glm::vec4(localPosition_, 1))
                 : localPosition_;
}

glm::quat Object::GetWorldRotation() const {
  UpdateWorld();
  return worldRotation_;
}

glm::vec3 Object::GetWorldScale() const {
  UpdateWorld();
  return worldScale_;
}

void Object::SetWorldPosition(const glm::vec3& position) {
  localPosition_ = parent_
                       ? glm::vec3(glm::inverse(parent_->GetWorldMatrix()) * glm::vec4(position, 1))
                       : position;
  Moved();
}

void Object::SetWorldRotation(const glm::quat& rotation) {
  // World rotation is parent times local, so the parent's inverse goes on the left. Normalizing
  // keeps rounding errors from building up over repeated calls.
  localRotation_ =
      parent_ ? glm::normalize(glm::inverse(parent_->GetWorldRotation()) * rotation) : rotation;
  Moved();
}

void Object::SetWorldScale(const glm::vec3& scale) {
  if (!parent_) {
    localScale_ = scale;
  } else {
    // A parent scale of 2 and a wanted 6 give a local 3. Under a parent scale of 0 no local value
    // can reach the wanted one, so 0 is stored instead of dividing by zero.
    const glm::vec3 parentScale = parent_->GetWorldScale();
    for (int i = 0; i < 3; ++i)
      localScale_[i] = parentScale[i] != 0 ? scale[i] / parentScale[i] : 0;
  }
  Moved();
}

void Object::LookAt(const glm::vec3& target, const glm::vec3& up) {
  const glm::vec3 direction = target - GetWorldPosition();
  // A target at the object's own position gives no direction, and normalizing it would divide by
  // zero; the rotation stays as it was.
  if (glm::length(direction) < 1e-6f) return;
  const glm::vec3 forward = glm::normalize(direction);
  // Looking straight along `up` has no defined roll: pick another up for that case.
  const glm::vec3 safeUp =
      std::abs(glm::dot(forward, glm::normalize(up))) > 0.9999f ? glm::vec3(0, 0, 1) : up;
  SetWorldRotation(glm::quatLookAtLH(forward, safeUp));
}

glm::vec3 Object::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(GetWorldMatrix() * glm::vec4(local, 1));
}

glm::vec3 Object::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(GetWorldMatrix()) * glm::vec4(world, 1));
}

Component& Object::Attach(std::unique_ptr<Component> component) {
  Component& ref = *component;
  ref.object_ = this;
  ref.attachOrder_ = scene_->nextAttachOrder_++;
  components_.push_back(std::move(component));
  // On a dormant object the component is only stored, and Scene::BringToLife takes it through
  // these steps later. The order is the same there: registered, injected, awakened, so OnCreate
  // can rely on what the injector supplied.
  if (live_ && !destroyed_) {
    scene_->RegisterComponent(ref);
    if (scene_->injector_ && !ref.injected_) {
      ref.injected_ = true;
      scene_->injector_(ref);
    }
    scene_->Awaken(ref);
  }
  return ref;
}

}  // namespace engine
