/*
 * Turns the scene's interface components into a flat list of placed elements and answers touches
 * from it. Enabling or disabling a component only marks the gathered nodes stale; Layout gathers
 * them again when needed, places each node from its parent's placement and orders the result for
 * drawing. Hit tests and position queries run Layout first, so they see the scene as it is now,
 * and each run overwrites the shared element list. A press is remembered per finger id until its
 * release or cancel.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"

namespace engine {

namespace {

// Fading tweens may stop just short of zero, so an alpha up to 0.001 counts as invisible and takes
// no touch.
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
  // Only the turned x axis is used. A quarter turn about z sends it to (0, 1), so c = 0 and s = 1,
  // and the first column becomes (0, -1): the element's x axis points up the screen.
  const glm::vec3 x = rotation * glm::vec3(1, 0, 0);
  glm::mat3 m(1);
  // The x axis points along the depth and has no direction on the screen. An angle taken from what
  // is left would be rounding noise, so the element stays unturned.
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

// A button that is not interactable or not active does not end the climb, so a press on it can
// still reach a usable button among its parents.
Button* ButtonAt(Object* object) {
  for (; object; object = object->GetParent())
    if (auto* button = object->GetComponent<Button>())
      if (button->interactable && button->IsActiveAndEnabled()) return button;
  return nullptr;
}

}  // namespace

float CanvasSettings::ScaleFor(glm::vec2 screen) const {
  // Keeps the division below from meeting a zero or negative reference size.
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
  // The smaller ratio lets the whole reference area fit. A 500 x 800 screen with a 1000 x 1000
  // reference has ratios 0.5 and 0.8; 0.5 wins, and the canvas then measures 1000 x 1600 reference
  // pixels.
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
  // Own space has its origin at the pivot, so subtracting the pivot's screen position removes the
  // translation and only the 2 x 2 part needs inverting.
  const glm::vec2 local = glm::inverse(linear) * (screen - ScreenPivot());
  // The edges count as inside. A rectangle whose size came out negative has min above max and
  // contains no point.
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

void UiSystem::OnComponentEnabled(Component& component) {
  if (pieces_.Join(component)) partsChanged_ = true;
}

void UiSystem::OnComponentDisabled(Component& component) {
  if (pieces_.Leave(component)) partsChanged_ = true;
}

void UiSystem::GatherNodes() {
  nodes_.clear();
  // Maps an object to an index, not a pointer, because nodes_ moves its entries as it grows. For
  // the same reason the reference partsOf returns holds only until its next call.
  std::unordered_map<const Object*, size_t> at;
  auto partsOf = [&](Component& component) -> Parts& {
    Object& object = component.GetObject();
    const auto [found, added] = at.try_emplace(&object, nodes_.size());
    if (added) nodes_.push_back({&object, {}});
    return nodes_[found->second].parts;
  };
  // Each set reads in tree order, so the first of a kind met on an object is its first one.
  for (RectTransform* rect : pieces_.Of<RectTransform>().InTreeOrder(scene_))
    if (Parts& parts = partsOf(*rect); !parts.rect) parts.rect = rect;
  for (Image* image : pieces_.Of<Image>().InTreeOrder(scene_))
    if (Parts& parts = partsOf(*image); !parts.image) parts.image = image;
  for (Text* text : pieces_.Of<Text>().InTreeOrder(scene_))
    if (Parts& parts = partsOf(*text); !parts.text) parts.text = text;
  for (Button* button : pieces_.Of<Button>().InTreeOrder(scene_))
    if (Parts& parts = partsOf(*button); !parts.button) parts.button = button;
  // A canvas alone still makes a node, because Layout must restart placement there, although it
  // adds no element to the result.
  for (Canvas* canvas : pieces_.Of<Canvas>().InTreeOrder(scene_))
    if (Parts& parts = partsOf(*canvas); !parts.canvas) parts.canvas = canvas;
  // A clip shows only on an element: a player makes no node of its own.
  for (VideoPlayer* video : pieces_.Of<VideoPlayer>().InTreeOrder(scene_))
    if (const auto found = at.find(&video->GetObject()); found != at.end())
      if (Parts& parts = nodes_[found->second].parts; !parts.video) parts.video = video;
  // The nodes were added kind by kind. Layout needs tree order, both to meet parents before their
  // children and to get the depth-first drawing order.
  std::sort(nodes_.begin(), nodes_.end(), [this](const Node& a, const Node& b) {
    return scene_.TreeOrderOf(*a.object) < scene_.TreeOrderOf(*b.object);
  });
  partsChanged_ = false;
  gatheredAt_ = scene_.TreeVersion();
}

// Per axis: the insets, unless together they leave less than a pixel (a bad report from the
// device), when that axis keeps the whole screen.
glm::vec2 UiSystem::SafeOrigin() const {
  const glm::vec2 screen(screenSize_);
  const glm::vec2 near(std::max(0.0f, safeInsets_.left), std::max(0.0f, safeInsets_.top));
  const glm::vec2 far(std::max(0.0f, safeInsets_.right), std::max(0.0f, safeInsets_.bottom));
  const glm::bvec2 fits = glm::greaterThanEqual(screen - near - far, glm::vec2(1));
  return {fits.x ? near.x : 0.0f, fits.y ? near.y : 0.0f};
}

// Must decide each axis by the same test as SafeOrigin: an axis that falls back to origin 0 there
// has to get the whole screen's size here.
glm::vec2 UiSystem::SafeSize() const {
  const glm::vec2 screen(screenSize_);
  const glm::vec2 near(std::max(0.0f, safeInsets_.left), std::max(0.0f, safeInsets_.top));
  const glm::vec2 far(std::max(0.0f, safeInsets_.right), std::max(0.0f, safeInsets_.bottom));
  const glm::vec2 room = screen - near - far;
  return {room.x >= 1 ? room.x : screen.x, room.y >= 1 ? room.y : screen.y};
}

const std::vector<UiElement>& UiSystem::Layout() {
  // Only the gathering is cached. Placements are computed on every call, so a changed offset,
  // size, scale or screen size needs no flag.
  if (partsChanged_ || gatheredAt_ != scene_.TreeVersion()) GatherNodes();
  elements_.clear();
  const glm::vec2 safe = SafeSize();
  const float scale = defaultCanvas_.ScaleFor(safe);
  UiElement whole;  // the safe part of the screen, as the default canvas measures it
  whole.toScreen = Translation(SafeOrigin()) * Scaling(glm::vec2(scale));
  whole.max = safe / scale;
  whole.canvasScale = scale;
  whole.sortOrder = defaultCanvas_.sortOrder;
  // Entry 0 is the root with no object. A node whose climb meets no placed object keeps reached at
  // 0 and so lands on the default canvas.
  levels_.assign(1, Level{nullptr, whole});
  static const Parts kNoParts;
  for (const Node& node : nodes_) {
    // Up from the node to the nearest object already placed. Nodes come in tree order, so the
    // node's ancestors that are nodes themselves were placed before it and are still there: the
    // objects climbed through here carry no interface parts of their own.
    chain_.clear();
    size_t reached = 0;
    for (Object* object = node.object; object; object = object->GetParent()) {
      const auto placed = std::find_if(levels_.begin() + 1, levels_.end(),
                                       [object](const Level& l) { return l.object == object; });
      if (placed != levels_.end()) {
        reached = static_cast<size_t>(placed - levels_.begin());
        break;
      }
      chain_.push_back(object);
    }
    // Drops the branch of the previous node. With root, A and B placed, a next node C under A
    // finds A at index 1, the list shrinks to two entries, and C goes in at index 2.
    levels_.resize(reached + 1);
    // The climb collected children first; walking it backwards places each parent before the child
    // that needs it.
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
      const Parts& parts = *it == node.object ? node.parts : kNoParts;
      levels_.push_back({*it, Place(**it, parts, levels_.back().placed)});
    }
    if (node.parts.IsElement()) elements_.push_back(levels_.back().placed);
  }
  // Skips the sort when all orders are equal. The sort must be stable to keep tree order within
  // one sort order. With no elements the test never runs, so elements_[0] is not read.
  if (std::any_of(elements_.begin(), elements_.end(),
                  [this](const UiElement& e) { return e.sortOrder != elements_[0].sortOrder; }))
    std::stable_sort(
        elements_.begin(), elements_.end(),
        [](const UiElement& a, const UiElement& b) { return a.sortOrder < b.sortOrder; });
  return elements_;
}

// One object's placement from its parent's: its own rectangle in its own space, and the way
// from that space to the screen.
UiElement UiSystem::Place(Object& object, const Parts& parts, const UiElement& parent) const {
  UiElement element;
  element.object = &object;
  element.rect = parts.rect;
  element.image = parts.image;
  element.text = parts.text;
  element.button = parts.button;
  element.video = parts.rect ? parts.video : nullptr;
  element.parentToScreen = parent.toScreen;
  element.canvasScale = parent.canvasScale;
  element.sortOrder = parent.sortOrder;

  if (parts.canvas) {
    // A canvas starts over: the safe part of the screen, its own scale and order.
    const glm::vec2 safe = SafeSize();
    element.canvasScale = parts.canvas->settings.ScaleFor(safe);
    element.sortOrder = parts.canvas->settings.sortOrder;
    element.min = glm::vec2(0);
    element.max = safe / element.canvasScale;
    element.toScreen = Translation(SafeOrigin()) * Scaling(glm::vec2(element.canvasScale));
    // Leaves before the rectangle and the local transform are applied, so neither moves a canvas.
    // Its own space starts at the top left of the safe area, not at a pivot.
    return element;
  }
  const glm::vec2 parentSize = parent.max - parent.min;
  glm::vec2 size = parentSize;
  glm::vec2 pivot(0.5f);
  glm::vec2 pivotAt = parent.min + parentSize * 0.5f;
  if (const RectTransform* rect = parts.rect) {
    const glm::vec2 anchorMin = rect->anchor;
    const glm::vec2 anchorMax = rect->anchorMax.value_or(rect->anchor);
    pivot = rect->pivot;
    // In a parent 200 wide, anchors 0 and 1 with size -20 give 200 - 20 = 180. With pivot 0.5 and
    // no offset the element is centred, leaving a margin of 10 on each side.
    size = (anchorMax - anchorMin) * parentSize + rect->size;
    // Without stretching both anchors are equal and the mix is just the anchor. parent.min is
    // added because the parent's origin is its pivot, not its corner.
    pivotAt = parent.min + parentSize * glm::mix(anchorMin, anchorMax, pivot) + rect->offset;
  } else if (parts.image && parts.image->sprite && parts.image->sprite->width > 0) {
    size = glm::vec2(parts.image->sprite->width, parts.image->sprite->height);
  }
  pivotAt += glm::vec2(object.GetLocalPosition());
  element.min = -pivot * size;
  element.max = (glm::vec2(1) - pivot) * size;
  // Read from right to left: scale and turn happen about the origin, which is the pivot, and only
  // then is the pivot moved into the parent's space. Moving first would scale and turn the offset
  // too.
  element.toScreen = parent.toScreen * Translation(pivotAt) *
                     ScreenRotation(object.GetLocalRotation()) *
                     Scaling(glm::vec2(object.GetLocalScale()));
  return element;
}

std::optional<UiElement> UiSystem::HitTest(glm::vec2 screen) {
  const std::vector<UiElement>& elements = Layout();
  // Backwards through the drawing order, so what is drawn last is hit first. The element is
  // returned as a copy, which outlives the next Layout.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (it->IsHitTarget() && it->Contains(screen)) return *it;
  return std::nullopt;
}

void UiSystem::PointerDown(int pointer, glm::vec2 screen) {
  // A second down with the same id, without an up between, would otherwise overwrite the record
  // and leave the first button's press count raised.
  PointerCancel(pointer);
  const std::optional<UiElement> hit = HitTest(screen);
  if (!hit) return;
  if (Button* button = ButtonAt(hit->object)) {
    // A count rather than a flag, since several fingers can hold one button.
    ++button->pressCount_;
    pressed_[pointer] = {Ref<Button>(button), button->hideCount_};
  }
}

void UiSystem::PointerUp(int pointer, glm::vec2 screen) {
  const auto it = pressed_.find(pointer);
  if (it == pressed_.end()) return;
  Button* pressed = it->second.button.Get();
  // A changed hide count means this press no longer belongs to the button's present count, so the
  // release neither lowers it nor clicks.
  const bool hiddenSince = pressed && pressed->hideCount_ != it->second.hideCount;
  // Erased before Click runs, so code called from the click finds this finger already released.
  pressed_.erase(it);
  if (!pressed || hiddenSince) return;
  if (pressed->pressCount_ > 0) --pressed->pressCount_;
  // Tested afresh at the release point: a finger that slid off gives no click, and neither does a
  // button now covered by another hit target.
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
  // With the parent scaled to nothing on an axis, no offset could reach the wanted point, and the
  // inverse would not exist.
  if (std::abs(glm::determinant(parentLinear)) < 1e-9f) return false;
  // Brings the screen distance into the parent's space, where offsets are measured. Under a plain
  // scale of 0.5, moving 10 pixels right adds 20 to the offset.
  const glm::vec2 delta = glm::inverse(parentLinear) * (screen - element->ScreenPivot());
  if (RectTransform* rect = element->rect) {
    rect->offset += delta;
  } else {
    // Place adds the local position to the pivot just as it adds the offset, so the same delta
    // works here; z is kept.
    object.SetLocalPosition(object.GetLocalPosition() + glm::vec3(delta, 0));
  }
  return true;
}

}  // namespace engine
