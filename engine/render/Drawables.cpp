/*
 * Passes the scene's enable and disable calls on to one component set, whose ordered lists then
 * answer which camera and light come first.
 */
#include "engine/render/Drawables.h"

#include <memory>

namespace engine {

Drawables& Drawables::Of(Scene& scene) {
  // Looks before adding, so callers share one set instead of each starting an empty one.
  if (auto* drawables = scene.GetSystem<Drawables>()) return *drawables;
  return scene.AddSystem(std::make_unique<Drawables>(scene));
}

void Drawables::OnComponentEnabled(Component& component) {
  drawn_.Join(component);
}

void Drawables::OnComponentDisabled(Component& component) {
  drawn_.Leave(component);
}

Camera* Drawables::MainCamera() {
  const std::vector<Camera*>& cameras = Cameras();
  return cameras.empty() ? nullptr : cameras.front();
}

DirectionalLight* Drawables::MainLight() {
  const std::vector<DirectionalLight*>& lights = InTreeOrder<DirectionalLight>();
  return lights.empty() ? nullptr : lights.front();
}

}  // namespace engine
