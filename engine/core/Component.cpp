#include "engine/core/Component.h"

#include <typeinfo>

#include "engine/core/ComponentNames.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {

Scene& Component::GetScene() const {
  return object_->GetScene();
}

std::string_view Component::TypeName() const {
  const std::string_view name = RecordedComponentName(typeid(*this));
  return name.empty() ? "Component" : name;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  GetScene().OnComponentEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const {
  return !destroyed_ && created_ && enabled_ && object_->IsActiveInHierarchy();
}

TaskHandle Component::StartTask(Task task) {
  // A task started by an owner that is already gone or inactive would never be cancelled by the
  // owner's deactivation; it is dropped instead, like a task started on a disabled owner.
  if (destroyed_ || !object_->IsActiveInHierarchy()) return {};
  Scene& scene = GetScene();
  return scene.Tasks().Start(*this, std::move(task), scene.Time().frame);
}

void Component::StopAllTasks() {
  if (runningTasks_ > 0) GetScene().Tasks().CancelOwner(*this);
}

}  // namespace engine
