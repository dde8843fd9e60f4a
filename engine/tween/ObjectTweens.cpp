/*
 * Builds the tweens that drive an object's transform. Each builder wraps the object's address in a
 * small accessor, which Make puts into a ValueTween and hands to the TweenSystem of the object's
 * scene, along with the object. From then on the node works alone: it reads the start through Get
 * when its first pass begins, and writes through Set on each update. Single-axis tweens put Axis
 * around one of the vector accessors and animate a plain float.
 */
#include "engine/tween/ObjectTweens.h"

#include "engine/tween/TweenNode.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

namespace {

// Accessors used only while the object is alive (the object is the tween's liveness target).
// Plain calls rather than std::function: these are the tweens that run by the thousand.
struct LocalPosition {
  // Not owned, so it does not keep the object alive; the node tests its liveness target before it
  // begins, seeks or undoes.
  Object* object;
  glm::vec3 Get() const { return object->GetLocalPosition(); }
  void Set(const glm::vec3& v) const { object->SetLocalPosition(v); }
  // ValueTween::Release calls this on whatever accessor it holds. A raw pointer leaves nothing to
  // drop, unlike the std::function members of FunctionAccess.
  void Release() {}
};

struct WorldPosition {
  Object* object;
  glm::vec3 Get() const { return object->GetWorldPosition(); }
  void Set(const glm::vec3& v) const { object->SetWorldPosition(v); }
  void Release() {}
};

struct LocalScale {
  Object* object;
  glm::vec3 Get() const { return object->GetLocalScale(); }
  void Set(const glm::vec3& v) const { object->SetLocalScale(v); }
  void Release() {}
};

struct LocalRotation {
  Object* object;
  glm::quat Get() const { return object->GetLocalRotation(); }
  void Set(const glm::quat& q) const { object->SetLocalRotation(q); }
  void Release() {}
};

struct WorldRotation {
  Object* object;
  glm::quat Get() const { return object->GetWorldRotation(); }
  void Set(const glm::quat& q) const { object->SetWorldRotation(q); }
  void Release() {}
};

// One axis of a vector property; the other axes keep whatever else writes them.
template <class Whole>
struct Axis {
  Whole whole;
  int axis;
  float Get() const { return whole.Get()[axis]; }
  // Reads the whole vector again at each write, so tweens on different axes can overlap: with axis
  // 1 and value 5, a current (1, 2, 3) becomes (1, 5, 3). A vector kept from the start would undo
  // what others wrote to x and z.
  void Set(float value) const {
    glm::vec3 v = whole.Get();
    v[axis] = value;
    whole.Set(v);
  }
  void Release() {}
};

// `given` is the end value, an offset once SetRelative is chained, or the swing in Punch mode.
// Callers spell out T, and Access is deduced.
template <class T, class Access>
Tween Make(Object& object, Access access, const T& given, float duration,
           detail::ValueMode mode = detail::ValueMode::To, int vibrato = 10, float elasticity = 1) {
  auto node = std::make_shared<detail::ValueTween<T, Access>>(access, given, duration, mode);
  // Set on ordinary tweens too, where it has no effect: only Punch mode reads these two.
  node->SetPunch(vibrato, elasticity);
  return TweenSystem::Of(object.GetScene()).Adopt(std::move(node), &object);
}

template <class Whole>
Tween MakeAxis(Object& object, int axis, float end, float duration) {
  return Make<float>(object, Axis<Whole>{Whole{&object}, axis}, end, duration);
}

}  // namespace

Tween DoLocalMove(Object& object, const glm::vec3& end, float duration) {
  return Make<glm::vec3>(object, LocalPosition{&object}, end, duration);
}
// The axis index follows glm: 0 is x, 1 is y, 2 is z.
Tween DoLocalMoveX(Object& object, float end, float duration) {
  return MakeAxis<LocalPosition>(object, 0, end, duration);
}
Tween DoLocalMoveY(Object& object, float end, float duration) {
  return MakeAxis<LocalPosition>(object, 1, end, duration);
}
Tween DoLocalMoveZ(Object& object, float end, float duration) {
  return MakeAxis<LocalPosition>(object, 2, end, duration);
}

// Start and end are both world positions, so a parent that moves meanwhile does not bend the path;
// each update writes the world point anew.
Tween DoMove(Object& object, const glm::vec3& end, float duration) {
  return Make<glm::vec3>(object, WorldPosition{&object}, end, duration);
}
Tween DoMoveX(Object& object, float end, float duration) {
  return MakeAxis<WorldPosition>(object, 0, end, duration);
}
Tween DoMoveY(Object& object, float end, float duration) {
  return MakeAxis<WorldPosition>(object, 1, end, duration);
}
Tween DoMoveZ(Object& object, float end, float duration) {
  return MakeAxis<WorldPosition>(object, 2, end, duration);
}

Tween DoScale(Object& object, const glm::vec3& end, float duration) {
  return Make<glm::vec3>(object, LocalScale{&object}, end, duration);
}
// Sets all three axes to the same end, so a start of (1, 2, 1) with 3 ends at (3, 3, 3). When
// relative, the number is added rather than multiplied: 2 with 0.5 ends at 2.5.
Tween DoScale(Object& object, float uniformEnd, float duration) {
  return DoScale(object, glm::vec3(uniformEnd), duration);
}
Tween DoScaleX(Object& object, float end, float duration) {
  return MakeAxis<LocalScale>(object, 0, end, duration);
}
Tween DoScaleY(Object& object, float end, float duration) {
  return MakeAxis<LocalScale>(object, 1, end, duration);
}
Tween DoScaleZ(Object& object, float end, float duration) {
  return MakeAxis<LocalScale>(object, 2, end, duration);
}

Tween DoLocalRotate(Object& object, const glm::quat& end, float duration) {
  return Make<glm::quat>(object, LocalRotation{&object}, end, duration);
}
Tween DoRotate(Object& object, const glm::quat& end, float duration) {
  return Make<glm::quat>(object, WorldRotation{&object}, end, duration);
}

// The punch is an offset from the start position, scaled by EvaluatePunch; ease and relative
// settings play no part. The last update writes the stored start value itself, so no rounding
// remains.
Tween DoPunchPosition(Object& object, const glm::vec3& punch, float duration, int vibrato,
                      float elasticity) {
  return Make<glm::vec3>(object, LocalPosition{&object}, punch, duration, detail::ValueMode::Punch,
                         vibrato, elasticity);
}
// The punch is added to the scale: 0.2 swings a scale of 1 out to 1.2, and a scale of 2 to 2.2.
Tween DoPunchScale(Object& object, const glm::vec3& punch, float duration, int vibrato,
                   float elasticity) {
  return Make<glm::vec3>(object, LocalScale{&object}, punch, duration, detail::ValueMode::Punch,
                         vibrato, elasticity);
}

}  // namespace engine
