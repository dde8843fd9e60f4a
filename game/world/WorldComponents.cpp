/*
 * Ties the world's component types to type names and to callbacks that copy fields from a
 * FieldReader into members. The strings are the names the data has to match, so changing one cuts
 * off data written with the old name, while renaming a member does not. Checks follow the reads
 * they depend on, since they judge the values just stored. Some guard rules the components rely on
 * without testing them, such as a tank's starting hit points.
 */
#include "engine/assets/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "game/GameComponents.h"
#include "game/world/AutoDestructParticle.h"
#include "game/world/BalloonDestroyer.h"
#include "game/world/BalloonTypes.h"
#include "game/world/Bomb.h"
#include "game/world/MovePath.h"
#include "game/world/NonTarget.h"
#include "game/world/ObjectAutoDestroy.h"
#include "game/world/Roller.h"
#include "game/world/RollerHead.h"
#include "game/world/SpinObject.h"
#include "game/world/Target.h"
#include "game/world/TargetExplosionParticle.h"
#include "game/world/TargetSplashMask.h"
#include "game/world/Trolly.h"

namespace game {

void RegisterWorldComponents(engine::ComponentRegistry& registry) {
  registry.Register<Target>("Target", [](Target& c, engine::FieldReader& r) {
    // No reference here is checked, because Target tests each one before use and an empty one
    // skips only its own step.
    r.ReadRef("_display", c._display);
    r.ReadRef("_collider", c._collider);
    r.Read("_type", c._type);
    r.ReadRef("_rigidbody", c._rigidbody);
    r.Read("isDownDir", c.isDownDir);
    r.ReadRef("_burstFlash", c._burstFlash);
  });
  registry.Register<Trolly>("Trolly", [](Trolly& c, engine::FieldReader& r) {
    r.ReadRef("_rigidbody", c._rigidbody);
    // May stay empty, but if set it must pass the check below: RollerHead looks for a Trolly only
    // on the touched object itself, not on its parents.
    r.ReadRef("_collider", c._collider);
    r.ReadRef("_targetParent", c._targetParent);
    r.Read("_type", c._type);
    r.ReadRef("_meshRenderer", c._meshRenderer);
    r.Read("_hp", c._hp);
    r.Read("_deadMaterial", c._deadMaterial);
    r.ReadRef("_spinObject", c._spinObject);
    // Darts, blasts and the roller find the carrier through the collider they touch.
    r.Check(!c._collider || &c._collider->GetObject() == &c.GetObject(), "_collider",
            "must be on the carrier's own object");
    // A hit lowers _hp first and acts only at exactly 0, so a tank starting at 0 would go to -1
    // and never explode. With 1, the first hit does it. A trolly is exempt because its hits never
    // touch _hp.
    r.Check(c._type == TrollyTypes::trolly || c._hp >= 1, "_hp",
            "a tank or aeroplane needs at least 1 hit point");
  });
  registry.Register<SpinObject>("SpinObject", [](SpinObject& c, engine::FieldReader& r) {
    r.Read("_rotateSpeed", c._rotateSpeed);
    r.Read("_rotateAxis", c._rotateAxis);
  });
  registry.Register<MovePath>("MovePath", [](MovePath& c, engine::FieldReader& r) {
    r.Require("waypoints", c.waypoints);
    r.Read("durations", c.durations);
    r.Read("closed", c.closed);
    r.Read("faceTravel", c.faceTravel);
    r.Check(c.waypoints.size() >= 2, "waypoints", "needs at least 2 waypoints");
    r.Check(!c.durations.empty(), "durations", "needs at least one duration");
    // Stops at the first bad value, so durations of 1, 0 and -2 give one message, not two. Zero is
    // refused as well as negatives.
    for (float seconds : c.durations)
      if (!r.Check(seconds > 0, "durations", "every duration must be greater than 0")) break;
  });
  registry.Register<NonTarget>("NonTarget", [](NonTarget& c, engine::FieldReader& r) {
    r.ReadRef("_rigidbody", c._rigidbody);
  });
  registry.Register<Bomb>("Bomb", [](Bomb& c, engine::FieldReader& r) {
    r.ReadRef("_destroyer", c._destroyer);
    r.ReadRef("_explosionParticle", c._explosionParticle);
  });
  registry.Register<BalloonDestroyer>(
      "BalloonDestroyer",
      [](BalloonDestroyer& c, engine::FieldReader& r) { r.ReadRef("_collider", c._collider); });
  registry.Register<TargetSplashMask>("TargetSplashMask",
                                      [](TargetSplashMask& c, engine::FieldReader& r) {
                                        // Without a renderer, Draw still places and grows the
                                        // object, but Disappear does nothing.
                                        r.ReadRef("_spriteRenderer", c._spriteRenderer);
                                      });
  registry.Register<TargetExplosionParticle>(
      "TargetExplosionParticle", [](TargetExplosionParticle& c, engine::FieldReader& r) {
        // Either effect may be left empty; Draw tints whichever is set.
        r.ReadRef("mainParticle", c.mainParticle);
        r.ReadRef("subParticle", c.subParticle);
      });
  registry.Register<Roller>("Roller",
                            [](Roller& c, engine::FieldReader& r) { r.ReadRef("_head", c._head); });
  registry.Register<RollerHead>("RollerHead", [](RollerHead& c, engine::FieldReader& r) {
    r.ReadRef("meshRenderer", c.meshRenderer);
  });
  registry.Register<ObjectAutoDestroy>("ObjectAutoDestroy",
                                       [](ObjectAutoDestroy& c, engine::FieldReader& r) {
                                         r.Read("_time", c._time);
                                         // Zero is allowed here, unlike in the durations of a
                                         // MovePath.
                                         r.Check(c._time >= 0, "_time", "must not be negative");
                                       });
  registry.Register<AutoDestructParticle>("AutoDestructParticle",
                                          [](AutoDestructParticle& c, engine::FieldReader& r) {
                                            r.Read("OnlyDeactivate", c.OnlyDeactivate);
                                          });
}

}  // namespace game
