#include "game/darts/LandingPreview.h"

#include <string>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"

namespace game {

namespace {
// The mark floats this high over what it lies on, so that the surface never shows through it.
constexpr float kMarkLift = 0.02f;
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

void LandingPreview::Show(const ThrowModel::Flight& flight, const ThrowModel::Landing& landing) {
  shown_ = true;
  landingPoint_ = landing.point;
  if (engine::Object* marker = _marker.Get()) {
    marker->SetActive(true);
    marker->SetWorldPosition(landing.point + glm::vec3(0, kMarkLift, 0));
  }
  // Evenly in time between the release and the landing, the ends left out; the dots grow
  // towards the landing so that the arc reads as coming down towards the mark.
  const float count = static_cast<float>(dots_.size());
  for (size_t i = 0; i < dots_.size(); ++i) {
    engine::Object* dot = dots_[i].Get();
    if (!dot) continue;
    const float along = (static_cast<float>(i) + 1) / (count + 1);
    dot->SetActive(true);
    dot->SetWorldPosition(flight.At(landing.seconds * along));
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
  if (engine::Object* marker = _marker.Get()) marker->SetActive(false);
  for (const engine::Ref<engine::Object>& ref : dots_)
    if (engine::Object* dot = ref.Get()) dot->SetActive(false);
}

}  // namespace game
