/*
 * Works out the view, the projection and the pixel-to-world conversions from the object's world
 * position and rotation, read afresh on each call, so no result is cached that could go stale. The
 * point and ray conversions skip the matrices but use the same axes, clamped field of view and
 * aspect, which keeps input in line with the picture. The object's scale takes no part.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Object.h"

namespace engine {

namespace {

// Keeps the tangent of half the angle finite and positive whatever the designer typed.
float ClampedFovRadians(float degrees) {
  // Written as a negation so that NaN, which fails the comparison, also becomes 0.01.
  if (!(degrees > 0.01f)) degrees = 0.01f;
  return glm::radians(std::min(degrees, 179.0f));
}

struct Frame {
  glm::vec3 eye, right, up, forward;
};

Frame FrameOf(const Object& object) {
  const glm::quat rotation = object.GetWorldRotation();
  return {object.GetWorldPosition(), rotation * glm::vec3(1, 0, 0), rotation * glm::vec3(0, 1, 0),
          rotation * glm::vec3(0, 0, 1)};
}

}  // namespace

void Camera::SetViewportSize(glm::ivec2 size) {
  viewportSize_ = glm::max(size, glm::ivec2(1));
}

float Camera::Aspect() const {
  return static_cast<float>(viewportSize_.x) / static_cast<float>(viewportSize_.y);
}

glm::mat4 Camera::ViewMatrix() const {
  const Frame f = FrameOf(GetObject());
  glm::mat4 view(1.0f);
  const glm::vec3 rows[3] = {f.right, f.up, -f.forward};
  for (int row = 0; row < 3; ++row) {
    // glm indexes by column first, so the camera's axes become rows here: the transpose of a
    // rotation is its inverse. A point 5 ahead comes out at z = -5.
    for (int col = 0; col < 3; ++col) view[col][row] = rows[row][col];
    view[3][row] = -glm::dot(rows[row], f.eye);
  }
  return view;
}

glm::mat4 Camera::ProjectionMatrix() const {
  const float nearPlane = std::max(nearClip, 1e-4f);
  // Keeps far beyond near: nearClip 0.3 with farClip 0.1 gives 0.3003, so the depth range cannot
  // be empty or reversed.
  const float farPlane = std::max(farClip, nearPlane * 1.001f);
  return glm::perspective(ClampedFovRadians(fieldOfView), Aspect(), nearPlane, farPlane);
}

glm::vec2 Camera::ViewSlopeAt(glm::vec2 screen) const {
  const glm::vec2 size(viewportSize_);
  // On a 540 x 960 viewport, pixel (0, 0) gives (-1, 1) and (270, 480) gives (0, 0).
  const glm::vec2 ndc(2.0f * screen.x / size.x - 1.0f, 1.0f - 2.0f * screen.y / size.y);
  const float tanHalf = std::tan(ClampedFovRadians(fieldOfView) * 0.5f);
  return {ndc.x * tanHalf * Aspect(), ndc.y * tanHalf};
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec2 screen, float depth) const {
  const Frame f = FrameOf(GetObject());
  const glm::vec2 slope = ViewSlopeAt(screen);
  return f.eye + (f.right * slope.x + f.up * slope.y + f.forward) * depth;
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const Frame f = FrameOf(GetObject());
  const glm::vec3 relative = world - f.eye;
  const float depth = glm::dot(relative, f.forward);
  // A point in the camera's own plane has no screen position; push it a hair off the plane.
  const float divisor = std::abs(depth) < 1e-6f ? std::copysign(1e-6f, depth) : depth;
  const float tanHalf = std::tan(ClampedFovRadians(fieldOfView) * 0.5f);
  // Undoes ViewSlopeAt. Behind the camera the divisor is negative and mirrors x and y, so check
  // the returned z before using them.
  const glm::vec2 ndc(glm::dot(relative, f.right) / divisor / (tanHalf * Aspect()),
                      glm::dot(relative, f.up) / divisor / tanHalf);
  const glm::vec2 size(viewportSize_);
  return {(ndc.x + 1.0f) * 0.5f * size.x, (1.0f - ndc.y) * 0.5f * size.y, depth};
}

CameraRay Camera::ScreenPointToRay(glm::vec2 screen) const {
  const Frame f = FrameOf(GetObject());
  const glm::vec2 slope = ViewSlopeAt(screen);
  const glm::vec3 through = f.right * slope.x + f.up * slope.y + f.forward;
  // `through` advances exactly 1 along forward, so scaling it before normalizing puts the origin
  // on the near plane at the screen's edges too.
  return {f.eye + through * std::max(nearClip, 0.0f), glm::normalize(through)};
}

}  // namespace engine
