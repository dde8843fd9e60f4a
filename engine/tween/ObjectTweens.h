// Tween builders for the transform of a scene object: position (local or world, whole or one
// axis), scale, rotation and punches. Each tween lives as long as its object and runs on the
// object's scene; chain settings on the returned handle.
//
//   DoLocalMove(dart, {0, 0, 2.5f}, 1.0f).SetEase(Ease::InOutSine);
//   DoScaleX(dartEnd, 6.0f, 0.1f).OnComplete([&] { ... });
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

Tween DoLocalMove(Object& object, const glm::vec3& end, float duration);
Tween DoLocalMoveX(Object& object, float end, float duration);
Tween DoLocalMoveY(Object& object, float end, float duration);
Tween DoLocalMoveZ(Object& object, float end, float duration);
// World position, written through the parents as they stand at each update.
Tween DoMove(Object& object, const glm::vec3& end, float duration);
Tween DoMoveX(Object& object, float end, float duration);
Tween DoMoveY(Object& object, float end, float duration);
Tween DoMoveZ(Object& object, float end, float duration);

// Local scale.
Tween DoScale(Object& object, const glm::vec3& end, float duration);
Tween DoScale(Object& object, float uniformEnd, float duration);
Tween DoScaleX(Object& object, float end, float duration);
Tween DoScaleY(Object& object, float end, float duration);
Tween DoScaleZ(Object& object, float end, float duration);

// Rotation along the shortest arc; relative means end = start * given rotation.
Tween DoLocalRotate(Object& object, const glm::quat& end, float duration);
Tween DoRotate(Object& object, const glm::quat& end, float duration);

// Punches of the local position or scale: out by `punch` and back, ending exactly where they
// started (see TweenSystem::DoPunchVec3).
Tween DoPunchPosition(Object& object, const glm::vec3& punch, float duration, int vibrato = 10,
                      float elasticity = 1);
Tween DoPunchScale(Object& object, const glm::vec3& punch, float duration, int vibrato = 10,
                   float elasticity = 1);

}  // namespace engine
