#include "game/darts/LandingPreview.h"

#include <algorithm>
#include <glm/gtx/quaternion.hpp>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"

namespace game {

namespace {
// The mark floats this high over what it lies on, so that the surface never shows through it.
constexpr float kMarkLift = 0.02f;

// The turn that takes the y axis onto `direction` (of unit length).
glm::quat TurnUpTo(const glm::vec3& direction) {
  return glm::rotation(glm::vec3(0, 1, 0), direction);
}

// How wide a balloon is in the world: its sphere collider's diameter at its scale, or its scale
// alone when it has none.
float WidthOf(const engine::Object& balloon) {
  const glm::vec3 scale = glm::abs(balloon.GetWorldScale());
  const float largest = std::max({scale.x, scale.y, scale.z});
  const auto* sphere = balloon.GetComponent<engine::SphereCollider>();
  return largest * (sphere ? sphere->GetRadius() * 2 : 1.0f);
}
}  // namespace

void LandingPreview::OnCreate() {
  for (int i = 0; i < _dotCount; ++i) {
    engine::Object& dot = GetScene().CreateObject("Arc Dot " + std::to_string(i), &GetObject());
    auto& renderer = dot.AddComponent<engine::MeshRenderer>();
    renderer.mesh = "sphere";
    renderer.material = _dotMaterial;
    renderer.castShadows = false;
    dot.SetActive(false);
    dots_.emplace_back(dot);
  }
  Hide();
}

void LandingPreview::Show(const ThrowModel::Flight& flight,
                          const std::optional<ThrowModel::Landing>& landing, const glm::vec3& eye) {
  engine::Object* met = flight.first ? flight.first->object.Get() : nullptr;
  if (!met && !landing) {
    Hide();
    return;
  }
  shown_ = true;
  if (engine::Object* ring = _ring.Get()) ring->SetActive(false);
  if (engine::Object* marker = _marker.Get()) marker->SetActive(false);
  marked_ = {};
  if (landing) landingPoint_ = landing->point;
  if (met) {
    marked_ = engine::Ref<engine::Object>(*met);
    if (flight.first->balloon)
      ShowRing(*met, eye);
    else
      ShowMarker(flight.first->point, flight.first->normal);
    ShowDots(flight, flight.first->seconds);
    return;
  }
  ShowMarker(landing->point, glm::vec3(0, 1, 0));
  ShowDots(flight, landing->seconds);
}

void LandingPreview::ShowRing(engine::Object& balloon, const glm::vec3& eye) {
  markPoint_ = balloon.GetWorldPosition();
  engine::Object* ring = _ring.Get();
  if (!ring) return;
  ring->SetActive(true);
  ring->SetWorldPosition(markPoint_);
  const glm::vec3 toEye = eye - markPoint_;
  if (glm::dot(toEye, toEye) > 1e-8f) ring->SetWorldRotation(TurnUpTo(glm::normalize(toEye)));
  ring->SetWorldScale(glm::vec3(WidthOf(balloon) * _ringSize));
}

void LandingPreview::ShowMarker(const glm::vec3& point, const glm::vec3& normal) {
  const glm::vec3 up =
      glm::dot(normal, normal) > 1e-8f ? glm::normalize(normal) : glm::vec3(0, 1, 0);
  markPoint_ = point + up * kMarkLift;
  if (engine::Object* marker = _marker.Get()) {
    marker->SetActive(true);
    marker->SetWorldPosition(markPoint_);
    marker->SetWorldRotation(TurnUpTo(up));
  }
}

void LandingPreview::ShowDots(const ThrowModel::Flight& flight, float seconds) {
  // Evenly in time between the release and the mark, the ends left out; the dots grow towards
  // the mark so that the arc reads as coming down towards it.
  const float count = static_cast<float>(dots_.size());
  for (size_t i = 0; i < dots_.size(); ++i) {
    engine::Object* dot = dots_[i].Get();
    if (!dot) continue;
    const float along = (static_cast<float>(i) + 1) / (count + 1);
    dot->SetActive(true);
    dot->SetWorldPosition(flight.At(seconds * along));
    dot->SetLocalScale(glm::vec3(_dotSize * (0.6f + 0.6f * along)));
  }
}

std::vector<glm::vec3> LandingPreview::DotPositions() const {
  std::vector<glm::vec3> shown;
  for (const engine::Ref<engine::Object>& ref : dots_)
    if (const engine::Object* dot = ref.Get(); dot && dot->IsActiveSelf())
      shown.push_back(dot->GetWorldPosition());
  return shown;
}

void LandingPreview::Hide() {
  shown_ = false;
  marked_ = {};
  if (engine::Object* marker = _marker.Get()) marker->SetActive(false);
  if (engine::Object* ring = _ring.Get()) ring->SetActive(false);
  for (const engine::Ref<engine::Object>& ref : dots_)
    if (engine::Object* dot = ref.Get()) dot->SetActive(false);
}

}  // namespace game
