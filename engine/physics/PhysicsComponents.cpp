/*
 * Registers the physics components by name, each with a function that copies fields from a
 * FieldReader into the component. Each local starts from the component's present value, and its
 * setter runs only when the read succeeds and, where there is a range check, that passes too. A
 * refused value skips just its own setter; the fields after it are still read. The three colliders
 * share ReadColliderBase for their common fields.
 */
#include "engine/physics/PhysicsComponents.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"

namespace engine {

namespace {

// Rigid-body constraints as a list of names: ["FreezePositionY", "FreezeRotation"].
void ReadConstraints(FieldReader& r, RigidBody& body) {
  std::vector<std::string> names;
  // Without a successful read the body keeps its constraints, whereas an empty list that is read
  // clears them all.
  if (!r.Read("constraints", names)) return;
  static constexpr EnumName<uint32_t> kNames[] = {{"FreezePositionX", RigidBody::kFreezePositionX},
                                                  {"FreezePositionY", RigidBody::kFreezePositionY},
                                                  {"FreezePositionZ", RigidBody::kFreezePositionZ},
                                                  {"FreezeRotationX", RigidBody::kFreezeRotationX},
                                                  {"FreezeRotationY", RigidBody::kFreezeRotationY},
                                                  {"FreezeRotationZ", RigidBody::kFreezeRotationZ},
                                                  {"FreezePosition", RigidBody::kFreezePosition},
                                                  {"FreezeRotation", RigidBody::kFreezeRotation},
                                                  {"FreezeAll", RigidBody::kFreezeAll}};
  // Starts from none, not from the body's present flags, so the list replaces them.
  uint32_t constraints = RigidBody::kFreezeNone;
  for (const std::string& name : names) {
    const auto* found = std::find_if(std::begin(kNames), std::end(kNames),
                                     [&](const auto& entry) { return entry.name == name; });
    if (found == std::end(kNames)) {
      // Returning before SetConstraints means a list with one unknown name changes nothing, even
      // if the names before it were valid.
      r.Fail("constraints", "unknown constraint \"" + name + "\"");
      return;
    }
    // Combining with OR makes order and repeats harmless: "FreezePositionY" listed twice sets the
    // same flag once.
    constraints |= found->value;
  }
  body.SetConstraints(constraints);
}

void ReadColliderBase(FieldReader& r, Collider& c) {
  bool trigger = c.IsTrigger();
  glm::vec3 center = c.GetCenter();
  if (r.Read("isTrigger", trigger)) c.SetTrigger(trigger);
  // SetCenter also bumps the shape version, which tells the world to resize the shape; SetTrigger
  // does not.
  if (r.Read("center", center)) c.SetCenter(center);
}

}  // namespace

void RegisterPhysicsComponents(ComponentRegistry& registry) {
  registry.Register<RigidBody>("RigidBody", [](RigidBody& c, FieldReader& r) {
    float mass = c.GetMass(), drag = c.GetDrag(), angularDrag = c.GetAngularDrag();
    bool kinematic = c.IsKinematic(), gravity = c.UsesGravity();
    bool continuous = c.IsContinuous(), sleeping = c.IsSleepingAllowed();
    // Zero is refused for mass, while drag below accepts both of its ends, 0 and 1.
    if (r.Read("mass", mass) && r.Check(mass > 0, "mass", "must be greater than 0"))
      c.SetMass(mass);
    if (r.Read("drag", drag) && r.Check(drag >= 0 && drag <= 1, "drag", "must be between 0 and 1"))
      c.SetDrag(drag);
    if (r.Read("angularDrag", angularDrag)) c.SetAngularDrag(angularDrag);
    if (r.Read("isKinematic", kinematic)) c.SetKinematic(kinematic);
    if (r.Read("useGravity", gravity)) c.SetUseGravity(gravity);
    if (r.Read("continuous", continuous)) c.SetContinuous(continuous);
    if (r.Read("sleepingAllowed", sleeping)) c.SetSleepingAllowed(sleeping);
    ReadConstraints(r, c);
  });
  registry.Register<SphereCollider>("SphereCollider", [](SphereCollider& c, FieldReader& r) {
    ReadColliderBase(r, c);
    float radius = c.GetRadius();
    // Checked before the setter because SetRadius clamps: -1 would quietly become 0, where here it
    // is refused and the old radius stays.
    if (r.Read("radius", radius) && r.Check(radius >= 0, "radius", "must not be negative"))
      c.SetRadius(radius);
  });
  registry.Register<BoxCollider>("BoxCollider", [](BoxCollider& c, FieldReader& r) {
    ReadColliderBase(r, c);
    glm::vec3 size = c.GetSize();
    // One negative edge refuses the whole size: (1, -1, 1) leaves the old box, not one clamped to
    // (1, 0, 1).
    if (r.Read("size", size) &&
        r.Check(size.x >= 0 && size.y >= 0 && size.z >= 0, "size", "must not be negative"))
      c.SetSize(size);
  });
  registry.Register<CapsuleCollider>("CapsuleCollider", [](CapsuleCollider& c, FieldReader& r) {
    ReadColliderBase(r, c);
    float radius = c.GetRadius(), height = c.GetHeight();
    CapsuleCollider::Axis axis = c.GetAxis();
    // Radius and height are checked separately, not against each other: radius 1 with height 1 is
    // accepted and gives a sphere.
    if (r.Read("radius", radius) && r.Check(radius >= 0, "radius", "must not be negative"))
      c.SetRadius(radius);
    if (r.Read("height", height) && r.Check(height >= 0, "height", "must not be negative"))
      c.SetHeight(height);
    if (r.ReadEnum("axis", axis,
                   {{"X", CapsuleCollider::Axis::kX},
                    {"Y", CapsuleCollider::Axis::kY},
                    {"Z", CapsuleCollider::Axis::kZ}}))
      c.SetAxis(axis);
  });
}

}  // namespace engine
