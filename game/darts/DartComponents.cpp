/*
 * Registers the dart components by type name, each with a reader that fills its designer-set
 * fields from stored data. References to other objects and components go through ReadRef, plain
 * values and assets through Read. Runtime state, such as a dart's flight state, is not read and
 * starts from its member initialisers.
 */
#include "engine/animation/AnimationClip.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/TrailRenderer.h"
#include "game/GameComponents.h"
#include "game/darts/Aim.h"
#include "game/darts/Dart.h"
#include "game/darts/DartDisplay.h"
#include "game/darts/DartStoper.h"
#include "game/darts/LandingPreview.h"
#include "game/darts/LineThrowGauge.h"
#include "game/darts/UserInputHandler.h"

namespace game {

void RegisterDartComponents(engine::ComponentRegistry& registry) {
  registry.Register<Dart>("Dart", [](Dart& c, engine::FieldReader& r) {
    // The keys are strings, so renaming a member leaves the stored name as it was.
    r.ReadRef("_dartDisplay", c._dartDisplay);
    r.ReadRef("_flyTrail", c._flyTrail);
    r.ReadRef("_dartEnd", c._dartEnd);
  });
  registry.Register<DartDisplay>("DartDisplay", [](DartDisplay& c, engine::FieldReader& r) {
    r.ReadRef("_rigidbody", c._rigidbody);
    r.ReadRef("_dartModel", c._dartModel);
  });
  registry.Register<DartStoper>(
      "DartStoper", [](DartStoper& c, engine::FieldReader& r) { r.ReadRef("_dart", c._dart); });
  registry.Register<Aim>(
      "Aim", [](Aim& c, engine::FieldReader& r) { r.ReadRef("_rigidbody", c._rigidbody); });
  registry.Register<UserInputHandler>("UserInputHandler",
                                      [](UserInputHandler& c, engine::FieldReader& r) {
                                        r.Read("_flyClip", c._flyClip);
                                        r.ReadRef("_lineThrowGauge", c._lineThrowGauge);
                                        r.ReadRef("_landingPreview", c._landingPreview);
                                      });
  registry.Register<LineThrowGauge>("LineThrowGauge",
                                    [](LineThrowGauge& c, engine::FieldReader& r) {
                                      r.ReadRef("_trailRenderer", c._trailRenderer);
                                    });
  registry.Register<LandingPreview>(
      "LandingPreview", [](LandingPreview& c, engine::FieldReader& r) {
        r.ReadRef("_marker", c._marker);
        r.ReadRef("_ring", c._ring);
        // A multiple of the balloon's width, not a world size: 1.3 on a balloon 0.5 wide scales
        // the ring to 0.65.
        r.Read("_ringSize", c._ringSize);
        r.Check(c._ringSize > 0 && c._ringSize <= 4, "_ringSize", "must be above 0 and at most 4");
        r.Read("_dotCount", c._dotCount);
        // Zero is valid and leaves the arc without dots; the upper bound also limits the objects
        // LandingPreview::OnCreate makes, one per dot. The count is used only there, so changing
        // it later adds or removes none.
        r.Check(c._dotCount >= 0 && c._dotCount <= 64, "_dotCount", "must be between 0 and 64");
        // The base scale, which ShowDots varies along the arc: with 8 dots of 0.08, the first is
        // about 0.053 and the last about 0.091.
        r.Read("_dotSize", c._dotSize);
        r.Read("_dotMaterial", c._dotMaterial);
      });
}

}  // namespace game
