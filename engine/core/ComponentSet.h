// The components of one kind that a scene system works on, kept as they come and go instead of
// looked for every frame. The system joins a component when the scene tells it that the
// component became active and enabled, and drops it when it stopped (disabled, deactivated or
// destroyed: destruction tells at once, long before the free at the end of the frame, so a
// member is never a freed component). A component of a type derived from T belongs like a T.
//
//   void OnComponentEnabled(Component& c) override { meshes_.Join(c); }
//   void OnComponentDisabled(Component& c) override { meshes_.Leave(c); }
//   for (MeshRenderer* mesh : meshes_.InTreeOrder(scene)) ...
#pragma once

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"

namespace engine {

template <class T>
class ComponentSet {
 public:
  // Each joins or leaves `component` when it is a T, and says whether it is one. The scene calls
  // the hooks that call these once per change, so a member never joins twice.
  bool Join(Component& component) {
    T* member = dynamic_cast<T*>(&component);
    if (!member) return false;
    members_.push_back(member);
    sorted_ = false;
    return true;
  }
  bool Leave(Component& component) {
    T* member = dynamic_cast<T*>(&component);
    if (!member) return false;
    // Erasing keeps the others in order, so a sorted set stays sorted.
    if (const auto it = std::find(members_.begin(), members_.end(), member); it != members_.end())
      members_.erase(it);
    return true;
  }

  // The members in the order they joined (for a set never read in tree order).
  const std::vector<T*>& Members() const { return members_; }
  // The members in tree order (see TreeKey), sorted again only when one joined or the tree
  // changed since the last call.
  const std::vector<T*>& InTreeOrder(Scene& scene) {
    if (!sorted_ || sortedAt_ != scene.TreeVersion()) {
      std::sort(members_.begin(), members_.end(), [&scene](const T* a, const T* b) {
        return scene.TreeOrderOf(*a) < scene.TreeOrderOf(*b);
      });
      sorted_ = true;
      sortedAt_ = scene.TreeVersion();
    }
    return members_;
  }
  size_t Size() const { return members_.size(); }
  bool Empty() const { return members_.empty(); }

 private:
  std::vector<T*> members_;
  bool sorted_ = true;
  uint64_t sortedAt_ = 0;  // the scene's tree version at the last sort
};

// Which of the kinds T... a component is, found with dynamic_cast once per concrete type and then
// looked up: a system told of every component the scene enables pays one look-up for each, not
// one cast per kind (a cast that fails walks the whole of a deep game type).
template <class... T>
class ComponentKinds {
  static_assert(sizeof...(T) <= 32, "one bit per kind");

 public:
  // Bit i is set when the component is a T_i (or derived from it).
  uint32_t Of(const Component& component) {
    const std::type_info* type = &typeid(component);
    if (const auto found = kinds_.find(type); found != kinds_.end()) return found->second;
    uint32_t kinds = 0;
    uint32_t bit = 1;
    ((kinds |= dynamic_cast<const T*>(&component) ? bit : 0u, bit <<= 1), ...);
    kinds_.emplace(type, kinds);
    return kinds;
  }

 private:
  std::unordered_map<const std::type_info*, uint32_t> kinds_;
};

// A system's sets of several kinds, joined and left together.
template <class... T>
class ComponentSets {
 public:
  // Joins or leaves every set whose kind `component` is; false when it is none of them.
  bool Join(Component& component) {
    return ForEachKindOf(component, [&component](auto& set) { set.Join(component); });
  }
  bool Leave(Component& component) {
    return ForEachKindOf(component, [&component](auto& set) { set.Leave(component); });
  }
  template <class U>
  ComponentSet<U>& Of() {
    return std::get<ComponentSet<U>>(sets_);
  }

 private:
  template <class F>
  bool ForEachKindOf(Component& component, F&& apply) {
    const uint32_t kinds = kinds_.Of(component);
    if (kinds == 0) return false;
    uint32_t bit = 1;
    ((kinds & bit ? apply(std::get<ComponentSet<T>>(sets_)) : void(), bit <<= 1), ...);
    return true;
  }

  ComponentKinds<T...> kinds_;
  std::tuple<ComponentSet<T>...> sets_;
};

}  // namespace engine
