/*
 * Binds each interface component type to a type name and a function that fills an instance field
 * by field through a FieldReader. The strings are the names used in the data, so they are a format
 * of their own, separate from the C++ member names.
 */
#include "engine/ui/UiComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

void RegisterUiComponents(ComponentRegistry& registry) {
  registry.Register<Image>("Image", [](Image& c, FieldReader& r) {
    r.Read("sprite", c.sprite);
    r.ReadColor("color", c.color);
    r.Read("raycastTarget", c.raycastTarget);
    r.Read("preserveAspect", c.preserveAspect);
    r.Read("slice", c.slice);
    r.Read("sliceScale", c.sliceScale);
    // SliceCells relies on this: a negative left border would put the inner line outside the
    // rectangle and its sprite coordinate below 0.
    r.Check(c.slice.x >= 0 && c.slice.y >= 0 && c.slice.z >= 0 && c.slice.w >= 0, "slice",
            "borders must not be negative");
  });
  registry.Register<RectTransform>("RectTransform", [](RectTransform& c, FieldReader& r) {
    r.Read("anchor", c.anchor);
    r.Read("pivot", c.pivot);
    r.Read("offset", c.offset);
    r.Read("size", c.size);
    r.Read("anchorMax", c.anchorMax);
  });
  registry.Register<Text>("Text", [](Text& c, FieldReader& r) {
    r.Read("text", c.text);
    r.Read("fontSize", c.fontSize);
    r.ReadColor("color", c.color);
    // The strings are the spellings the data uses. An enumerator can be renamed freely in C++, but
    // changing a string changes which data is understood.
    r.ReadEnum(
        "align", c.align,
        {{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}});
    r.ReadEnum("verticalAlign", c.verticalAlign,
               {{"Top", TextVerticalAlign::Top},
                {"Middle", TextVerticalAlign::Middle},
                {"Bottom", TextVerticalAlign::Bottom}});
    r.Read("bold", c.bold);
    r.Read("lineSpacing", c.lineSpacing);
    r.Read("raycastTarget", c.raycastTarget);
  });
  registry.Register<Canvas>("Canvas", [](Canvas& c, FieldReader& r) {
    r.Read("referenceResolution", c.settings.referenceResolution);
    // CanvasSettings::ScaleFor divides the screen by this. It raises smaller values to 1, so a
    // zero would not fail there but give a huge scale, such as 540 on a screen 540 wide.
    r.Check(c.settings.referenceResolution.x > 0 && c.settings.referenceResolution.y > 0,
            "referenceResolution", "must be greater than 0 on both axes");
    r.ReadEnum("scaleMode", c.settings.scaleMode,
               {{"Expand", CanvasScale::Expand},
                {"MatchWidth", CanvasScale::MatchWidth},
                {"MatchHeight", CanvasScale::MatchHeight}});
    r.Read("sortOrder", c.settings.sortOrder);
  });
  registry.Register<Button>("Button", [](Button& c, FieldReader& r) {
    r.Read("interactable", c.interactable);
    r.Read("onClick", c.onClick);
    r.Read("pressedTint", c.pressedTint);
  });
}

}  // namespace engine
