// A perspective camera on its scene object: vertical field of view, clip planes and the viewport
// it draws into, with the conversions between screen pixels and world points that input needs.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// A half-line in world space; `direction` has unit length.
struct CameraRay {
  glm::vec3 origin{0};
  glm::vec3 direction{0, 0, 1};
  glm::vec3 PointAt(float distance) const { return origin + direction * distance; }
};

// The camera looks along its object's forward (+z) axis, with the object's right (+x) to the
// right of the screen and its up (+y) to the top. Screen points are in pixels of the viewport,
// origin at the top-left corner, y down (as window and touch events give them). Depth is the
// distance in front of the camera along its forward axis, not along the ray.
//
// The viewport size belongs to whoever owns the window: set it before the scene comes to life
// (components may read the aspect in their creation hooks) and again when the window resizes.
class Camera : public Component {
 public:
  // Designer-set.
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;

  // A size below one pixel on either axis counts as one pixel, so the aspect stays finite.
  void SetViewportSize(glm::ivec2 size);
  glm::ivec2 ViewportSize() const { return viewportSize_; }
  // Width over height.
  float Aspect() const;

  // World to camera space. Camera space is right-handed with the view along -z, as the clip
  // matrix expects; since the world's forward is +z, this matrix mirrors the z axis.
  glm::mat4 ViewMatrix() const;
  // Camera space to OpenGL clip space (depth -1..1).
  glm::mat4 ProjectionMatrix() const;
  glm::mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }

  // The world point under `screen` pixels, `depth` in front of the camera.
  glm::vec3 ScreenToWorldPoint(glm::vec2 screen, float depth) const;
  // (x, y) in screen pixels and z the depth in front of the camera (negative behind it).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // The ray from the near plane through `screen` pixels, away from the camera.
  CameraRay ScreenPointToRay(glm::vec2 screen) const;

 private:
  // Camera-space direction (z = -1 plane) through `screen`, scaled for a depth of 1.
  glm::vec2 ViewSlopeAt(glm::vec2 screen) const;

  glm::ivec2 viewportSize_{540, 960};
};

}  // namespace engine
