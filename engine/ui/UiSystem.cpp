#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"

namespace engine {

namespace {

constexpr float kVisibleAlpha = 1e-3f;

glm::mat3 Translation(glm::vec2 t) {
  glm::mat3 m(1);
  m[2] = glm::vec3(t, 1);
  return m;
}

glm::mat3 Scaling(glm::vec2 s) {
  glm::mat3 m(1);
  m[0][0] = s.x;
  m[1][1] = s.y;
  return m;
}

// The turn about z of a rotation, as it looks on a y-down screen: a positive angle about z turns
// x towards y in the world (anticlockwise seen from the front), which is towards -y on screen.
glm::mat3 ScreenRotation(const glm::quat& rotation) {
  const glm::vec3 x = rotation * glm::vec3(1, 0, 0);
  glm::mat3 m(1);
  if (std::abs(x.x) < 1e-6f && std::abs(x.y) < 1e-6f) return m;
  const float angle = std::atan2(x.y, x.x);
  const float c = std::cos(angle), s = std::sin(angle);
  m[0] = glm::vec3(c, -s, 0);
  m[1] = glm::vec3(s, c, 0);
  return m;
}

glm::vec2 Apply(const glm::mat3& m, glm::vec2 p) {
  return glm::vec2(m * glm::vec3(p, 1));
}

struct UiParts {
  RectTransform* rect = nullptr;
  Image* image = nullptr;
  Text* text = nullptr;
  Button* button = nullptr;
  VideoPlayer* video = nullptr;
  Canvas* canvas = nullptr;
  bool any = false;
};

// Layout walks the whole scene every time it runs, so components are told apart by their type
// names first (a cheap compare) and cast only when the name matches.
template <class T>
T* As(Component& c, std::string_view typeName, std::string_view wanted) {
  return typeName == wanted ? dynamic_cast<T*>(&c) : nullptr;
}

UiParts PartsOf(const Object& object) {
  UiParts parts;
  for (const auto& component : object.GetComponents()) {
    Component& c = *component;
    if (c.IsDestroyed()) continue;
    const std::string_view name = c.TypeName();
    if (auto* r = As<RectTransform>(c, name, "RectTransform")) {
      if (!parts.rect) parts.rect = r;
      parts.any = true;
    } else if (auto* i = As<Image>(c, name, "Image")) {
      if (!parts.image && i->IsEnabled()) parts.image = i;
      parts.any = true;
    } else if (auto* t = As<Text>(c, name, "Text")) {
      if (!parts.text && t->IsEnabled()) parts.text = t;
      parts.any = true;
    } else if (auto* b = As<Button>(c, name, "Button")) {
      if (!parts.button && b->IsEnabled()) parts.button = b;
      parts.any = true;
    } else if (auto* v = As<VideoPlayer>(c, name, "VideoPlayer")) {
      if (!parts.video && v->IsEnabled()) parts.video = v;
    } else if (auto* cv = As<Canvas>(c, name, "Canvas")) {
      if (!parts.canvas && cv->IsEnabled()) parts.canvas = cv;
    }
  }
  return parts;
}

Button* ButtonAt(Object* object) {
  for (; object; object = object->GetParent())
    if (auto* button = object->GetComponent<Button>())
      if (button->interactable && button->IsActiveAndEnabled()) return button;
  return nullptr;
}

}  // namespace

float CanvasSettings::ScaleFor(glm::vec2 screen) const {
  const glm::vec2 reference = glm::max(referenceResolution, glm::vec2(1));
  const glm::vec2 ratio = screen / reference;
  switch (scaleMode) {
    case CanvasScale::MatchWidth:
      return ratio.x;
    case CanvasScale::MatchHeight:
      return ratio.y;
    case CanvasScale::Expand:
      break;
  }
  return std::min(ratio.x, ratio.y);
}

std::array<glm::vec2, 4> UiElement::ScreenCorners() const {
  return {Apply(toScreen, min), Apply(toScreen, {max.x, min.y}), Apply(toScreen, max),
          Apply(toScreen, {min.x, max.y})};
}

bool UiElement::Contains(glm::vec2 screen) const {
  const glm::mat2 linear(toScreen);
  const float det = glm::determinant(linear);
  if (std::abs(det) < 1e-9f) return false;  // scaled to nothing: nothing to touch
  const glm::vec2 local = glm::inverse(linear) * (screen - ScreenPivot());
  return local.x >= min.x && local.x <= max.x && local.y >= min.y && local.y <= max.y;
}

bool UiElement::IsHitTarget() const {
  if (image && image->raycastTarget && image->color.a > kVisibleAlpha) return true;
  if (text && text->raycastTarget && text->color.a > kVisibleAlpha && !text->text.empty())
    return true;
  return button && button->interactable;
}

UiSystem& UiSystem::Of(Scene& scene) {
  if (auto* system = scene.GetSystem<UiSystem>()) return *system;
  return scene.AddSystem(std::make_unique<UiSystem>(scene));
}

const std::vector<UiElement>& UiSystem::Layout() {
  elements_.clear();
  const glm::vec2 screen(screenSize_);
  const float scale = defaultCanvas_.ScaleFor(screen);
  for (Object* root : scene_.GetRoots())
    LayOut(*root, Scaling(glm::vec2(scale)), glm::vec2(0), screen / scale, scale,
           defaultCanvas_.sortOrder);
  if (std::any_of(elements_.begin(), elements_.end(),
                  [this](const UiElement& e) { return e.sortOrder != elements_[0].sortOrder; }))
    std::stable_sort(
        elements_.begin(), elements_.end(),
        [](const UiElement& a, const UiElement& b) { return a.sortOrder < b.sortOrder; });
  return elements_;
}

void UiSystem::LayOut(Object& object, const glm::mat3& parentToScreen, glm::vec2 parentMin,
                      glm::vec2 parentMax, float canvasScale, int sortOrder) {
  if (object.IsDestroyed() || !object.IsActiveInHierarchy()) return;
  const UiParts parts = PartsOf(object);
  UiElement element;
  element.object = &object;
  element.rect = parts.rect;
  element.image = parts.image;
  element.text = parts.text;
  element.button = parts.button;
  element.video = parts.rect ? parts.video : nullptr;
  element.parentToScreen = parentToScreen;

  if (parts.canvas) {
    // A canvas starts over: the whole screen, its own scale and order.
    const glm::vec2 screen(screenSize_);
    canvasScale = parts.canvas->settings.ScaleFor(screen);
    sortOrder = parts.canvas->settings.sortOrder;
    element.min = glm::vec2(0);
    element.max = screen / canvasScale;
    element.toScreen = Scaling(glm::vec2(canvasScale));
  } else {
    const glm::vec2 parentSize = parentMax - parentMin;
    glm::vec2 size = parentSize;
    glm::vec2 pivot(0.5f);
    glm::vec2 pivotAt = parentMin + parentSize * 0.5f;
    if (const RectTransform* rect = parts.rect) {
      const glm::vec2 anchorMin = rect->anchor;
      const glm::vec2 anchorMax = rect->anchorMax.value_or(rect->anchor);
      pivot = rect->pivot;
      size = (anchorMax - anchorMin) * parentSize + rect->size;
      pivotAt = parentMin + parentSize * glm::mix(anchorMin, anchorMax, pivot) + rect->offset;
    } else if (parts.image && parts.image->sprite && parts.image->sprite->width > 0) {
      size = glm::vec2(parts.image->sprite->width, parts.image->sprite->height);
    }
    pivotAt += glm::vec2(object.GetLocalPosition());
    element.min = -pivot * size;
    element.max = (glm::vec2(1) - pivot) * size;
    element.toScreen = parentToScreen * Translation(pivotAt) *
                       ScreenRotation(object.GetLocalRotation()) *
                       Scaling(glm::vec2(object.GetLocalScale()));
  }
  element.canvasScale = canvasScale;
  element.sortOrder = sortOrder;
  if (parts.any) elements_.push_back(element);
  // Copies, not references into elements_: the children grow it.
  const glm::mat3 toScreen = element.toScreen;
  const glm::vec2 min = element.min, max = element.max;
  for (Object* child : object.GetChildren())
    LayOut(*child, toScreen, min, max, canvasScale, sortOrder);
}

std::optional<UiElement> UiSystem::HitTest(glm::vec2 screen) {
  const std::vector<UiElement>& elements = Layout();
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (it->IsHitTarget() && it->Contains(screen)) return *it;
  return std::nullopt;
}

void UiSystem::PointerDown(int pointer, glm::vec2 screen) {
  PointerCancel(pointer);
  const std::optional<UiElement> hit = HitTest(screen);
  if (!hit) return;
  if (Button* button = ButtonAt(hit->object)) {
    ++button->pressCount_;
    pressed_[pointer] = {Ref<Button>(button), button->hideCount_};
  }
}

void UiSystem::PointerUp(int pointer, glm::vec2 screen) {
  const auto it = pressed_.find(pointer);
  if (it == pressed_.end()) return;
  Button* pressed = it->second.button.Get();
  const bool hiddenSince = pressed && pressed->hideCount_ != it->second.hideCount;
  pressed_.erase(it);
  if (!pressed || hiddenSince) return;
  if (pressed->pressCount_ > 0) --pressed->pressCount_;
  const std::optional<UiElement> hit = HitTest(screen);
  if (hit && ButtonAt(hit->object) == pressed) pressed->Click();
}

void UiSystem::PointerCancel(int pointer) {
  const auto it = pressed_.find(pointer);
  if (it == pressed_.end()) return;
  if (Button* button = it->second.button.Get())
    if (button->hideCount_ == it->second.hideCount && button->pressCount_ > 0)
      --button->pressCount_;
  pressed_.erase(it);
}

const UiElement* UiSystem::FindLaidOut(const Object& object) {
  for (const UiElement& element : Layout())
    if (element.object == &object) return &element;
  return nullptr;
}

std::optional<glm::vec2> UiSystem::ScreenPositionOf(const Object& object) {
  if (const UiElement* element = FindLaidOut(object)) return element->ScreenPivot();
  return std::nullopt;
}

bool UiSystem::SetScreenPosition(Object& object, glm::vec2 screen) {
  const UiElement* element = FindLaidOut(object);
  if (!element) return false;
  const glm::mat2 parentLinear(element->parentToScreen);
  if (std::abs(glm::determinant(parentLinear)) < 1e-9f) return false;
  const glm::vec2 delta = glm::inverse(parentLinear) * (screen - element->ScreenPivot());
  if (RectTransform* rect = element->rect) {
    rect->offset += delta;
  } else {
    object.SetLocalPosition(object.GetLocalPosition() + glm::vec3(delta, 0));
  }
  return true;
}

}  // namespace engine
