// The scene: owns every object, runs the frame in a fixed order, and defers freeing destroyed
// objects to the end of the frame so that no iteration ever meets freed memory.
//
// Frame order: input → fixed physics steps, each followed by the callbacks it held back (contacts)
// → start and per-frame hooks → timed tasks → animation (tweens, animators) → late hooks →
// render → removal of the objects destroyed during the frame.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/TaskScheduler.h"

namespace engine {

class Scene;

// An engine subsystem that takes part in the frame (input, physics, tweens, rendering, audio).
// Systems run in the order they were added within each of their phases.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void OnInput(Scene&) {}
  virtual void OnFixedStep(Scene&, float /*step*/) {}
  // After every system's OnFixedStep of the same step, before the next step: where a system
  // hands out what its step found (the physics world's contact hooks). No system is inside its
  // step here, so what runs from it may create, destroy, move and query as any frame hook may.
  virtual void OnAfterFixedStep(Scene&) {}
  virtual void OnAnimate(Scene&, const FrameTime&) {}
  virtual void OnRender(Scene&) {}
  // Called the moment an object is marked destroyed (its components already are), so that a
  // system drops it from contacts, queries and drawing at once.
  virtual void OnObjectDestroyed(Object&) {}
  virtual void OnComponentDestroyed(Component&) {}
  // A component became active and enabled (called just before its OnEnable), or stopped being so
  // (just before its OnDisable: disabled, its object deactivated, or destroyed). Each change
  // reaches each system once, and a system added to a scene is first told of every component
  // enabled at that moment: so a system keeps the set of components it works on as they come
  // and go (see ComponentSet) and never searches the scene for them. These run inside the
  // scene's bookkeeping: a system must not create, destroy, enable or disable anything here.
  virtual void OnComponentEnabled(Component&) {}
  virtual void OnComponentDisabled(Component&) {}
};

// Where a component stands in the tree: roots in creation order, each object's components (in the
// order they were added) before its children, children in their order; the order a depth-first
// walk of the scene meets them, which is the order things are drawn and hit in.
struct TreeKey {
  uint64_t object = 0;
  uint64_t component = 0;
  friend auto operator<=>(const TreeKey&, const TreeKey&) = default;
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // A live object: components added to it run their creation hooks at once.
  Object& CreateObject(std::string name, Object* parent = nullptr);
  // An object under construction (a template copy): its components wait for BringToLife.
  Object& CreateDormantObject(std::string name, Object* parent = nullptr);
  // Injects every component of a dormant tree, then runs the creation hooks: no creation hook of
  // the tree runs before every component of it is injected.
  void BringToLife(Object& root);
  // The same over several trees (a whole scene file): every component of every tree is injected
  // before the first creation hook of any of them.
  void BringToLife(const std::vector<Object*>& roots);

  // Marks at once (hooks OnDisable/OnDestroy run now, handles read empty, tasks end); frees at
  // the end of the frame. Destroying an object destroys its children.
  void Destroy(Object& object);
  void Destroy(Component& component);

  // Runs one frame that lasted `realSeconds` of wall-clock time.
  void Frame(float realSeconds);

  Clock& GetClock() { return clock_; }
  const FrameTime& Time() const { return clock_.Now(); }
  TaskScheduler& Tasks() { return tasks_; }

  // The container's injection, applied to every component before its creation hook.
  void SetInjector(std::function<void(Component&)> injector) { injector_ = std::move(injector); }

  // The system is told at once of every component enabled so far (OnComponentEnabled).
  template <class T>
  T& AddSystem(std::unique_ptr<T> system) {
    T& ref = *system;
    systems_.push_back(std::move(system));
    Introduce(ref);
    return ref;
  }
  template <class T>
  T* GetSystem() const {
    for (const auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // Root objects in creation order, destroyed ones left out.
  std::vector<Object*> GetRoots() const;
  // Finds an object by a path from a root ("Stage/Balloons/B1").
  Object* Find(std::string_view path) const;
  size_t ObjectCount() const { return objects_.size(); }

  // Tree order (see TreeKey). Keys compare correctly until the tree changes: TreeVersion() moves
  // on whenever an object is created or re-parented (not when one is destroyed, which leaves the
  // order of the rest as it was). A system that keeps its components sorted sorts again only
  // then; the keys are numbered anew on the first request after a change.
  uint64_t TreeVersion() const { return treeVersion_; }
  TreeKey TreeOrderOf(const Component& component);
  uint64_t TreeOrderOf(const Object& object);

 private:
  friend class Object;
  friend class Component;

  Object& NewObject(std::string name, Object* parent, bool live);
  void RegisterComponent(Component& component);
  void Awaken(Component& component);
  void OnActiveInHierarchyChanged(Object& object, bool active);
  void OnComponentEnabledChanged(Component& component);
  // Flip the component's enabled-hook state and tell the systems, before the hook runs.
  void Enable(Component& component);
  void Disable(Component& component);
  void Introduce(SceneSystem& system);
  void TreeChanged() { ++treeVersion_; }
  void NumberTree();
  void MarkDestroyed(Object& object);
  void MarkDestroyed(Component& component);
  void RunStartAndUpdate();
  void RunLateUpdate();
  void FreeDestroyed();

  Clock clock_;
  TaskScheduler tasks_;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Component*> components_;  // live components in registration order
  std::function<void(Component&)> injector_;
  bool hasDestroyed_ = false;
  uint64_t treeVersion_ = 1;
  uint64_t numberedVersion_ = 0;  // the tree version the objects' tree indices were given at
  uint64_t nextAttachOrder_ = 0;
};

}  // namespace engine
