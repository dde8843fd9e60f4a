#include "engine/render/Drawables.h"

#include <memory>

namespace engine {

Drawables& Drawables::Of(Scene& scene) {
  if (auto* drawables = scene.GetSystem<Drawables>()) return *drawables;
  return scene.AddSystem(std::make_unique<Drawables>(scene));
}

void Drawables::OnComponentEnabled(Component& component) {
  cameras_.Join(component);
  lights_.Join(component);
  meshes_.Join(component);
  sprites_.Join(component);
  trails_.Join(component);
  particles_.Join(component);
}

void Drawables::OnComponentDisabled(Component& component) {
  cameras_.Leave(component);
  lights_.Leave(component);
  meshes_.Leave(component);
  sprites_.Leave(component);
  trails_.Leave(component);
  particles_.Leave(component);
}

Camera* Drawables::MainCamera() {
  const std::vector<Camera*>& cameras = Cameras();
  return cameras.empty() ? nullptr : cameras.front();
}

DirectionalLight* Drawables::MainLight() {
  const std::vector<DirectionalLight*>& lights = lights_.InTreeOrder(scene_);
  return lights.empty() ? nullptr : lights.front();
}

}  // namespace engine
