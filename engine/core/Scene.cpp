/*
 * Carries objects and components from creation through the frame loop to release. Each component's
 * progress is held in flags on the component itself, and the hooks run as those flags change, so a
 * hook that re-enters the scene finds the state already updated. Destroying something marks it and
 * runs its hooks at once, but the memory stays until FreeDestroyed at the end of Frame, which lets
 * the phases hold raw pointers. Loops that run hooks go by index or over a copy, because a hook
 * may grow the lists.
 */
#include "engine/core/Scene.h"

#include <algorithm>

namespace engine {

Scene::Scene() = default;

// Roots are destroyed while the systems still exist, since marking calls into them. GetRoots
// returns a copy, so hooks cannot disturb this loop.
Scene::~Scene() {
  for (Object* root : GetRoots()) Destroy(*root);
  components_.clear();
  objects_.clear();
  systems_.clear();
}

Object& Scene::NewObject(std::string name, Object* parent, bool live) {
  objects_.push_back(std::make_unique<Object>(*this, std::move(name)));
  Object& object = *objects_.back();
  object.live_ = live;
  TreeChanged();
  // Passing false leaves the new object's local transform as it is, so it is placed relative to
  // its parent.
  if (parent) object.SetParent(parent, false);
  return object;
}

Object& Scene::CreateObject(std::string name, Object* parent) {
  return NewObject(std::move(name), parent, true);
}

Object& Scene::CreateDormantObject(std::string name, Object* parent) {
  return NewObject(std::move(name), parent, false);
}

namespace {
// Gathers parents before children and leaves out destroyed subtrees. Live objects are gathered
// too, because dormant ones may hang below them; BringToLife skips the live ones.
void CollectDormant(Object& object, std::vector<Object*>& out) {
  if (object.IsDestroyed()) return;
  out.push_back(&object);
  for (Object* child : object.GetChildren()) CollectDormant(*child, out);
}
}  // namespace

void Scene::BringToLife(Object& root) {
  BringToLife(std::vector<Object*>{&root});
}

// The tree is collected before any outside code runs, so hooks may change the hierarchy freely. A
// component destroyed by an earlier hook stays in pending, where Awaken passes over it.
void Scene::BringToLife(const std::vector<Object*>& roots) {
  std::vector<Object*> tree;
  for (Object* root : roots) CollectDormant(*root, tree);
  std::vector<Component*> pending;
  for (Object* object : tree) {
    if (object->live_) continue;
    object->live_ = true;
    for (const auto& component : object->components_) {
      if (component->destroyed_) continue;
      RegisterComponent(*component);
      pending.push_back(component.get());
    }
  }
  for (Component* component : pending) {
    if (injector_ && !component->injected_) {
      component->injected_ = true;
      injector_(*component);
    }
  }
  for (Component* component : pending) Awaken(*component);
}

void Scene::RegisterComponent(Component& component) {
  components_.push_back(&component);
}

// A component on an inactive object is left uncreated here and comes back through
// OnActiveInHierarchyChanged when the object is first activated.
void Scene::Awaken(Component& component) {
  if (component.created_ || component.destroyed_) return;
  Object& object = *component.object_;
  if (!object.live_ || !object.activeInHierarchy_) return;
  // Set before the hook, so that a nested call returns early and an enabled change made inside
  // OnCreate takes effect at once; the enabledCalled_ test below then prevents a second Enable.
  component.created_ = true;
  component.OnCreate();
  if (component.IsActiveAndEnabled() && !component.enabledCalled_) Enable(component);
}

// Compares the wanted state with the last one announced, so repeated calls do nothing. Before
// creation there is nothing to announce, and Awaken settles the state later.
void Scene::OnComponentEnabledChanged(Component& component) {
  if (!component.created_ || component.destroyed_) return;
  const bool want = component.IsActiveAndEnabled();
  if (want && !component.enabledCalled_) {
    Enable(component);
  } else if (!want && component.enabledCalled_) {
    Disable(component);
  }
}

// The systems hear of the change before the hook runs: a hook that flips the state back makes a
// second, later change, so every system ends with the component's final state. Systems by a
// count taken first: one added meanwhile was introduced to this component already.
void Scene::Enable(Component& component) {
  component.enabledCalled_ = true;
  const size_t count = systems_.size();
  for (size_t i = 0; i < count; ++i) systems_[i]->OnComponentEnabled(component);
  component.OnEnable();
}

void Scene::Disable(Component& component) {
  component.enabledCalled_ = false;
  const size_t count = systems_.size();
  for (size_t i = 0; i < count; ++i) systems_[i]->OnComponentDisabled(component);
  component.OnDisable();
}

void Scene::Introduce(SceneSystem& system) {
  // Destroyed components can still be listed until the frame ends, but Disable has cleared their
  // enabledCalled_, so a new system does not hear of them.
  for (Component* component : components_)
    if (component->enabledCalled_) system.OnComponentEnabled(*component);
}

void Scene::OnActiveInHierarchyChanged(Object& object, bool active) {
  // Index access: a hook may add components to this object.
  for (size_t i = 0; i < object.components_.size(); ++i) {
    Component& component = *object.components_[i];
    if (component.destroyed_) continue;
    if (!active) component.StopAllTasks();
    if (active && !component.created_) {
      Awaken(component);
    } else {
      OnComponentEnabledChanged(component);
    }
    if (object.activeInHierarchy_ != active) return;  // a hook flipped it back
  }
}

void Scene::Destroy(Object& object) {
  MarkDestroyed(object);
}

void Scene::Destroy(Component& component) {
  MarkDestroyed(component);
}

void Scene::MarkDestroyed(Component& component) {
  if (component.destroyed_) return;
  const bool wasEnabled = component.enabledCalled_;
  const bool wasCreated = component.created_;
  // Set before the hooks, so destroying the component again from one of them returns at once.
  component.destroyed_ = true;
  if (wasEnabled) Disable(component);
  // A component that never had OnCreate gets no OnDestroy either.
  if (wasCreated) component.OnDestroy();
  component.StopAllTasks();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnComponentDestroyed(component);
  // Retired after the tasks are stopped: TaskScheduler::Finish lowers the owner's task count only
  // while its handle is alive.
  component.RetireHandle();
  hasDestroyed_ = true;
}

void Scene::MarkDestroyed(Object& object) {
  if (object.destroyed_) return;
  for (size_t i = 0; i < object.components_.size(); ++i) MarkDestroyed(*object.components_[i]);
  // A copy, because the children's hooks may re-parent objects and so change the list.
  const std::vector<Object*> children = object.children_;
  for (Object* child : children) MarkDestroyed(*child);
  object.destroyed_ = true;
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnObjectDestroyed(object);
  object.RetireHandle();
  hasDestroyed_ = true;
}

void Scene::Frame(float realSeconds) {
  clock_.BeginFrame(realSeconds);
  // Systems by index: one added during a phase (a lazily made tween system) joins at once.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnInput(*this);
  const int steps = clock_.TakeFixedSteps();
  for (int step = 0; step < steps; ++step) {
    for (size_t i = 0; i < systems_.size(); ++i)
      systems_[i]->OnFixedStep(*this, clock_.GetFixedStep());
    // Each step's callbacks before the next step: what they stop or destroy takes no part in it.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnAfterFixedStep(*this);
  }
  RunStartAndUpdate();
  tasks_.Tick(clock_.Now());
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnAnimate(*this, clock_.Now());
  RunLateUpdate();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnRender(*this);
  FreeDestroyed();
}

void Scene::RunStartAndUpdate() {
  // Components registered during this phase wait for the next frame.
  const size_t count = components_.size();
  // Two passes, so every OnStart of this frame comes before the first OnUpdate. If component 1's
  // OnStart enables component 0, the first pass is already beyond 0, which then starts and updates
  // next frame.
  for (size_t i = 0; i < count; ++i) {
    Component* component = components_[i];
    if (component->started_ || !component->IsActiveAndEnabled()) continue;
    component->started_ = true;
    component->OnStart();
  }
  for (size_t i = 0; i < count; ++i) {
    Component* component = components_[i];
    if (component->started_ && component->IsActiveAndEnabled()) component->OnUpdate();
  }
}

void Scene::RunLateUpdate() {
  const size_t count = components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* component = components_[i];
    if (component->started_ && component->IsActiveAndEnabled()) component->OnLateUpdate();
  }
}

void Scene::FreeDestroyed() {
  if (!hasDestroyed_) return;
  hasDestroyed_ = false;
  // The raw pointers go first, because the test reads the components and their owners free them
  // below.
  std::erase_if(components_, [](Component* c) { return c->destroyed_; });
  for (const auto& object : objects_) {
    if (object->destroyed_) {
      // A destroyed parent takes its child list with it, so only a surviving parent needs the
      // entry removed. Reading the parent is valid because objects are erased last.
      if (object->parent_ && !object->parent_->destroyed_)
        std::erase(object->parent_->children_, object.get());
    } else {
      std::erase_if(object->components_, [](const auto& c) { return c->destroyed_; });
    }
  }
  std::erase_if(objects_, [](const auto& o) { return o->destroyed_; });
}

// The object's index decides first: component 7 of object 2 sorts before component 1 of object 3.
TreeKey Scene::TreeOrderOf(const Component& component) {
  return {TreeOrderOf(*component.object_), component.attachOrder_};
}

uint64_t Scene::TreeOrderOf(const Object& object) {
  // Any number of tree changes costs one walk, made at the next request. The versions start at 0
  // and 1, so the first request always numbers.
  if (numberedVersion_ != treeVersion_) NumberTree();
  return object.treeIndex_;
}

// Depth-first, pre-order: an object before its children, roots in creation order (as GetRoots).
void Scene::NumberTree() {
  uint64_t next = 0;
  std::vector<Object*> pending;  // objects still to number, the next one last
  for (const auto& root : objects_) {
    if (root->parent_) continue;
    pending.push_back(root.get());
    while (!pending.empty()) {
      Object* object = pending.back();
      pending.pop_back();
      object->treeIndex_ = next++;
      const std::vector<Object*>& children = object->children_;
      // Pushed in reverse so that the first child is popped next. With root A, children B and C,
      // and D under B, the indices are A 0, B 1, D 2, C 3.
      pending.insert(pending.end(), children.rbegin(), children.rend());
    }
  }
  numberedVersion_ = treeVersion_;
}

std::vector<Object*> Scene::GetRoots() const {
  std::vector<Object*> roots;
  for (const auto& object : objects_)
    if (!object->parent_ && !object->destroyed_) roots.push_back(object.get());
  return roots;
}

Object* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (const auto& object : objects_) {
    if (object->parent_ || object->destroyed_ || object->name_ != rootName) continue;
    // The first living root with a matching name settles the result, even when the rest of the
    // path is not found below it. "Stage/Balloons/B1" picks root "Stage" and passes on
    // "Balloons/B1".
    return slash == std::string_view::npos ? object.get() : object->Find(path.substr(slash + 1));
  }
  return nullptr;
}

}  // namespace engine
