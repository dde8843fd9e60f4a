// Base of components the game holds one instance of: Instance(scene) finds it in the scene or
// creates it on an object named after the type. The instance is not a binding of the game's
// container (nothing resolves it); like any component, it is injected when it is added.
//
//   class EveryDay : public Singleton<EveryDay> {
//     friend class Singleton<EveryDay>;
//     static constexpr std::string_view kShortName = "EveryDay";
//     static constexpr std::string_view kFullName = "Tavilo.EveryDay";
//   };
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "game/reporting/ReportingLog.h"

namespace Tavilo {

template <class T>
class Singleton : public engine::Component {
 public:
  // The cached instance when it still lives in `scene`; otherwise the first active T found in
  // the scene (an error line when there are several), otherwise a new T on the object named
  // T::kFullName (created when missing).
  static T& Instance(engine::Scene& scene) {
    if (T* cached = instance.Get(); cached && &cached->GetScene() == &scene) return *cached;
    instance.Reset();
    std::vector<T*> found;
    for (engine::Object* root : scene.GetRoots()) root->GetComponentsInChildren(found);
    std::erase_if(found, [](T* t) { return !t->IsActiveAndEnabled(); });
    if (!found.empty()) {
      if (found.size() >= 2) {
        LogError("There is more than one " + std::string(T::kShortName) + " in the scene.");
      }
      instance = found.front();
      return *found.front();
    }
    const std::string name(T::kFullName);
    engine::Object* object = scene.Find(name);
    // Find takes a path; a name holding '/' could resolve elsewhere, so check it is the root.
    if (object == nullptr || object->GetName() != name) object = &scene.CreateObject(name);
    T& created = object->template AddComponent<T>();
    instance = &created;
    return created;
  }

  // Forgets the cached instance (tests start each case afresh).
  static void ResetInstance() { instance.Reset(); }

 protected:
  Singleton() = default;

 private:
  // Weak: reads empty once the component is destroyed. Per thread, like the handles it holds.
  static inline thread_local engine::Ref<T> instance;
};

}  // namespace Tavilo
