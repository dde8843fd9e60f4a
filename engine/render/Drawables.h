// The components a frame draws: cameras, directional lights, meshes, sprites, trails and particle
// effects that are active and enabled. They are kept as the scene enables and disables them (see
// ComponentSet), so drawing walks no tree; each list reads in tree order, the order they are
// drawn in, and a component of a type derived from one of these is drawn as its base is.
//
// A scene system of its own, apart from the renderer: whatever draws a scene reads it through
// Drawables::Of(scene), which adds it on first use and then knows every enabled component.
#pragma once

#include <vector>

#include "engine/core/ComponentSet.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

class Drawables final : public SceneSystem {
 public:
  explicit Drawables(Scene& scene) : scene_(scene) {}
  static Drawables& Of(Scene& scene);

  void OnComponentEnabled(Component& component) override;
  void OnComponentDisabled(Component& component) override;

  // The camera the world is drawn from: the first in tree order, or none.
  Camera* MainCamera();
  // The light the world is lit by: the first in tree order, or none.
  DirectionalLight* MainLight();
  const std::vector<Camera*>& Cameras() { return InTreeOrder<Camera>(); }
  const std::vector<MeshRenderer*>& Meshes() { return InTreeOrder<MeshRenderer>(); }
  const std::vector<SpriteRenderer*>& Sprites() { return InTreeOrder<SpriteRenderer>(); }
  const std::vector<TrailRenderer*>& Trails() { return InTreeOrder<TrailRenderer>(); }
  const std::vector<ParticleSystem*>& Particles() { return InTreeOrder<ParticleSystem>(); }

 private:
  template <class T>
  const std::vector<T*>& InTreeOrder() {
    return drawn_.Of<T>().InTreeOrder(scene_);
  }

  Scene& scene_;
  ComponentSets<Camera, DirectionalLight, MeshRenderer, SpriteRenderer, TrailRenderer,
                ParticleSystem>
      drawn_;
};

}  // namespace engine
