// Behaviour attached to a scene object. The scene calls the hooks at fixed moments of the frame;
// a component overrides the ones it needs.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/Handle.h"
#include "engine/tasks/Task.h"

namespace engine {

class Object;
class Scene;
class Container;
struct Contact;

class Component : public Handled {
 public:
  // The physics world reports contacts through these; the hooks themselves stay protected.
  friend void DispatchTriggerEnter(Component& component, const Contact& contact) {
    component.OnTriggerEnter(contact);
  }
  friend void DispatchCollisionEnter(Component& component, const Contact& contact) {
    component.OnCollisionEnter(contact);
  }

  Component() = default;
  ~Component() override = default;

  Object& GetObject() const { return *object_; }
  Scene& GetScene() const;

  bool IsEnabled() const { return enabled_; }
  // Enabling or disabling calls OnEnable / OnDisable when the effective state changes. Running
  // tasks go on: only the object's deactivation ends them.
  void SetEnabled(bool enabled);
  // Enabled, on an object active in the hierarchy, not destroyed.
  bool IsActiveAndEnabled() const;
  bool IsDestroyed() const { return destroyed_; }

  // Adopts a timed task; it ends with this component's object (destruction or deactivation).
  TaskHandle StartTask(Task task);
  void StopAllTasks();

  // Fills the fields the container provides. Runs before OnCreate, for scene and template
  // components alike.
  virtual void Inject(Container&) {}

  // The name this type registered under, as data files and messages call it ("Component" for a
  // type that never registered). It comes from the registration alone: a type does not repeat
  // its name. Virtual only so that old overrides still build; the engine reads the name with
  // Component::TypeName(), past any override, and the registry names an override that disagrees.
  virtual std::string_view TypeName() const;

 protected:
  friend class Scene;
  friend class Object;

  virtual void OnCreate() {}  // once, right after injection (when first active in the hierarchy)
  virtual void OnEnable() {}  // each time it becomes active and enabled
  virtual void OnStart() {}   // once, before its first OnUpdate
  virtual void OnUpdate() {}  // every frame, after the physics steps
  virtual void OnLateUpdate() {}  // every frame, after tasks, tweens and animation
  virtual void OnDisable() {}     // each time it stops being active and enabled
  virtual void OnDestroy() {}     // once, when destroyed (also with its object)
  // Physics contacts, from the physics world after the step that found them and before the next
  // one (never while it steps), in the order PhysicsWorld.h gives. A hook may do what any frame
  // hook may: what it destroys or deactivates is marked at once, takes no further contact and is
  // freed at the end of the frame; what it creates joins the scene at once and the simulation at
  // the next step. The Contact's raw pointers are valid during the call only.
  virtual void OnTriggerEnter(const Contact&) {}
  virtual void OnCollisionEnter(const Contact&) {}

 private:
  friend class TaskScheduler;

  Object* object_ = nullptr;
  uint64_t attachOrder_ = 0;  // orders the components of one object (see Scene::TreeOrderOf)
  bool enabled_ = true;
  bool injected_ = false;
  bool created_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyed_ = false;
  int runningTasks_ = 0;
};

}  // namespace engine
