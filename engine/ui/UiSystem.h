// The 2D interface layer's logic: lays out every interface element of the scene in screen
// pixels, finds the element under a finger (the hit test that touch input asks), and turns a
// finger's down and up on the same button into a click. It draws nothing: the renderer draws the
// elements this layout gives, and headless runs use the same layout for touches.
//
// An object is an element when it carries an active and enabled RectTransform, Image, Text or
// Button (or a component of a type derived from one); a Canvas starts a new interface tree. The
// system keeps these components as the scene enables and disables them (see ComponentSet), so
// laying out visits the interface's objects and their parents only, never the rest of the scene.
// Layout runs down the hierarchy: a RectTransform places the element in its parent's rectangle;
// an object without one fills its parent's rectangle (an Image with a sprite and no
// RectTransform sits centred at the sprite's pixel size). Every object's local position
// (reference pixels, y down), scale and rotation about z apply on top, so object tweens move,
// scale and turn elements. Drawing order is depth-first in child order; canvases with a higher
// sort order come later. A VideoPlayer beside a RectTransform makes the element a screen: the
// clip's current picture is drawn in the rectangle (before the element's own image, which may
// tint or flash over it).
#pragma once

#include <array>
#include <glm/glm.hpp>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/ComponentSet.h"
#include "engine/core/Handle.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"

namespace engine {

class Button;
class Image;
class Object;
class RectTransform;
class Text;
class VideoPlayer;

// One laid-out element. Own space: reference pixels, y down, origin at the pivot.
struct UiElement {
  Object* object = nullptr;
  RectTransform* rect = nullptr;  // null for an element placed by the defaults
  Image* image = nullptr;         // the first enabled one, if any
  Text* text = nullptr;
  Button* button = nullptr;
  VideoPlayer* video = nullptr;  // a playing clip's picture fills the rectangle, under an image
  glm::vec2 min{0}, max{0};      // the rectangle in own space
  glm::mat3 toScreen{1};         // own space to screen pixels (2D affine)
  glm::mat3 parentToScreen{1};   // the parent's own space to screen pixels
  float canvasScale = 1;         // screen pixels per reference pixel of its canvas
  int sortOrder = 0;

  // Corners in screen pixels: top-left, top-right, bottom-right, bottom-left (of own space).
  std::array<glm::vec2, 4> ScreenCorners() const;
  glm::vec2 ScreenPivot() const { return glm::vec2(toScreen[2]); }
  bool Contains(glm::vec2 screen) const;
  // Whether a finger here counts as on the interface: a visible raycast-target image or text,
  // or an interactable button.
  bool IsHitTarget() const;
};

// The edges of the screen that the interface keeps clear of, in screen pixels: a phone's notch,
// rounded corners and gesture bar. The 3D view still fills the whole screen.
struct SafeInsets {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const SafeInsets&) const = default;
};

class UiSystem : public SceneSystem {
 public:
  explicit UiSystem(Scene& scene) : scene_(scene) {}
  // The scene's UI system, made on first use.
  static UiSystem& Of(Scene& scene);

  // The screen in pixels; 540 x 960 until the window says otherwise (headless keeps it).
  void SetScreenSize(glm::ivec2 size) { screenSize_ = glm::max(size, glm::ivec2(1)); }
  glm::ivec2 ScreenSize() const { return screenSize_; }
  // Every canvas covers the screen less these insets, and fits its reference resolution into
  // that rectangle (none until a page or a window says otherwise). Negative insets count as 0;
  // on an axis whose insets would leave less than a pixel, the whole screen is kept.
  void SetSafeInsets(const SafeInsets& insets) { safeInsets_ = insets; }
  const SafeInsets& GetSafeInsets() const { return safeInsets_; }
  // For elements that are under no Canvas.
  CanvasSettings& DefaultCanvas() { return defaultCanvas_; }

  // Lays out the scene now and returns the elements in drawing order. Valid until the next call
  // or the end of the frame (it holds raw pointers to this frame's objects).
  const std::vector<UiElement>& Layout();

  // The top-most hit-target element under `screen` pixels, or nothing.
  std::optional<UiElement> HitTest(glm::vec2 screen);
  bool IsOverInterface(glm::vec2 screen) { return HitTest(screen).has_value(); }

  // Fingers, by id. A click is a down and an up on the same interactable button; the button
  // is found from the hit element up through its parents.
  void PointerDown(int pointer, glm::vec2 screen);
  void PointerUp(int pointer, glm::vec2 screen);
  // The finger left without a click (its object went away, the input was reset).
  void PointerCancel(int pointer);

  void OnComponentEnabled(Component& component) override;
  void OnComponentDisabled(Component& component) override;

  // The pivot of `object`'s element in screen pixels, when it is laid out (active, under UI).
  std::optional<glm::vec2> ScreenPositionOf(const Object& object);
  // Moves the element so that its pivot lands on `screen` pixels, by changing its offset (or
  // its local position when it has no RectTransform). False when it is not laid out.
  bool SetScreenPosition(Object& object, glm::vec2 screen);

 private:
  // The interface parts of one object: the first active and enabled one of each kind.
  struct Parts {
    RectTransform* rect = nullptr;
    Image* image = nullptr;
    Text* text = nullptr;
    Button* button = nullptr;
    VideoPlayer* video = nullptr;
    Canvas* canvas = nullptr;
    bool IsElement() const { return rect || image || text || button; }
  };
  struct Node {
    Object* object = nullptr;
    Parts parts;
  };
  // One object on the way down to the node being laid out, with the placement it passes on.
  struct Level {
    const Object* object = nullptr;
    UiElement placed;
  };

  // Gathers the objects with interface parts, in tree order, when the parts or the tree changed.
  void GatherNodes();
  UiElement Place(Object& object, const Parts& parts, const UiElement& parent) const;
  const UiElement* FindLaidOut(const Object& object);

  Scene& scene_;
  // The rectangle canvases cover: the screen less the safe insets. Screen pixels.
  glm::vec2 SafeOrigin() const;
  glm::vec2 SafeSize() const;

  glm::ivec2 screenSize_{540, 960};
  SafeInsets safeInsets_;
  CanvasSettings defaultCanvas_;
  ComponentSets<RectTransform, Image, Text, Button, VideoPlayer, Canvas> pieces_;
  bool partsChanged_ = true;
  uint64_t gatheredAt_ = 0;  // the scene's tree version when the nodes were gathered
  std::vector<Node> nodes_;
  std::vector<Level> levels_;
  std::vector<Object*> chain_;
  std::vector<UiElement> elements_;
  struct Press {
    Ref<Button> button;
    unsigned hideCount = 0;  // the button's at the press
  };
  std::unordered_map<int, Press> pressed_;
};

}  // namespace engine
