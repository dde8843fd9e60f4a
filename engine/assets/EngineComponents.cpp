/*
 * Registers interface, scene, audio, physics, rendering and animation components in one function,
 * each with a loader that pulls its designer fields from a FieldReader. Public fields are usually
 * read in place, and a check can then look at the stored value, whether the file or the default
 * supplied it. Values behind setters go through locals first, and a component's setter runs only
 * after the read, and the check if there is one, has succeeded. The helpers turn less regular
 * shapes, such as ranges, gradients and constraint lists, into the components' own types.
 */
#include "engine/assets/EngineComponents.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/Light.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// A per-particle range: a number (a constant) or [min, max].
void ReadRange(FieldReader& r, std::string_view key, FloatRange& out) {
  auto value = r.TakeValue(key);
  if (!value) return;
  const Json& node = value->Node();
  // A bare number sets both ends, so 2 becomes min 2 and max 2.
  if (node.is_number()) {
    FieldType<float>::Read(*value, out.min);
    out.max = out.min;
  } else if (node.is_array() && node.size() == 2 && node[0].is_number() && node[1].is_number()) {
    // [1, 3] gives min 1 and max 3. Equal ends such as [2, 2] pass, since only max < min is
    // reported.
    FieldType<float>::Read(value->Element(0), out.min);
    FieldType<float>::Read(value->Element(1), out.max);
    if (out.max < out.min) value->Fail("needs min <= max");
  } else {
    value->Expected("a number or [min, max]");
  }
}

void LoadColorKey(FieldReader& r, GradientColorKey& key) {
  // The reader fills four numbers but a colour key holds three. The alpha of 1 only completes the
  // vector and is dropped below, because a gradient keeps its alpha in separate keys.
  glm::vec4 color{key.color, 1};
  r.RequireColor("color", color);
  key.color = glm::vec3(color);
  r.Require("time", key.time);
}

void LoadAlphaKey(FieldReader& r, GradientAlphaKey& key) {
  r.Require("alpha", key.alpha);
  r.Require("time", key.time);
}

// {"colorKeys": [{"color": [r, g, b], "time": 0}], "alphaKeys": [{"alpha": 1, "time": 0}]}
void LoadGradient(FieldReader& r, Gradient& gradient) {
  // Both lists are written back at the end, whether or not the file gave them. Starting from the
  // present keys instead of empty lists keeps a file that sets only one list from wiping the
  // other.
  std::vector<GradientColorKey> colors = gradient.ColorKeys();
  std::vector<GradientAlphaKey> alphas = gradient.AlphaKeys();
  r.ReadList("colorKeys", colors, LoadColorKey);
  r.ReadList("alphaKeys", alphas, LoadAlphaKey);
  gradient.SetColorKeys(std::move(colors));
  gradient.SetAlphaKeys(std::move(alphas));
}

void LoadBurst(FieldReader& r, ParticleBurst& burst) {
  r.Require("time", burst.time);
  r.Require("count", burst.count);
  r.Check(burst.count >= 0, "count", "must not be negative");
}

// Rigid-body constraints as a list of names: ["FreezePositionY", "FreezeRotation"].
void ReadConstraints(FieldReader& r, RigidBody& body) {
  std::vector<std::string> names;
  // Without a list the body keeps the constraints it has.
  if (!r.Read("constraints", names)) return;
  static constexpr EnumName<uint32_t> kNames[] = {
      {"FreezePositionX", RigidBody::kFreezePositionX}, {"FreezePositionY", RigidBody::kFreezePositionY},
      {"FreezePositionZ", RigidBody::kFreezePositionZ}, {"FreezeRotationX", RigidBody::kFreezeRotationX},
      {"FreezeRotationY", RigidBody::kFreezeRotationY}, {"FreezeRotationZ", RigidBody::kFreezeRotationZ},
      {"FreezePosition", RigidBody::kFreezePosition},   {"FreezeRotation", RigidBody::kFreezeRotation},
      {"FreezeAll", RigidBody::kFreezeAll}};
  uint32_t constraints = RigidBody::kFreezeNone;
  for (const std::string& name : names) {
    const auto* found = std::find_if(std::begin(kNames), std::end(kNames),
                                     [&](const auto& entry) { return entry.name == name; });
    if (found == std::end(kNames)) {
      // One unknown name abandons the whole list: SetConstraints is not reached, so the body never
      // gets a half-built mask.
      r.Fail("constraints", "unknown constraint \"" + name + "\"");
      return;
    }
    // The masks are combined by OR, so order and repeats do not matter, and a group name such as
    // FreezeRotation can stand beside single axes.
    constraints |= found->value;
  }
  body.SetConstraints(constraints);
}

// The part shared by the sphere, box and capsule loaders, which each call it before reading their
// own shape.
void ReadColliderBase(FieldReader& r, Collider& c) {
  bool trigger = c.IsTrigger();
  glm::vec3 center = c.GetCenter();
  if (r.Read("isTrigger", trigger)) c.SetTrigger(trigger);
  if (r.Read("center", center)) c.SetCenter(center);
}

}  // namespace

// A name may be added to a registry only once, as ComponentRegistry::Add logs an error and aborts
// on a repeat.
void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Register<Image>("Image", [](Image& c, FieldReader& r) {
    r.Read("sprite", c.sprite);
    r.ReadColor("color", c.color);
    r.Read("raycastTarget", c.raycastTarget);
    r.Read("preserveAspect", c.preserveAspect);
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
    r.ReadEnum("align", c.align, {{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}});
    r.ReadEnum("verticalAlign", c.verticalAlign,
               {{"Top", TextVerticalAlign::Top}, {"Middle", TextVerticalAlign::Middle},
                {"Bottom", TextVerticalAlign::Bottom}});
    r.Read("bold", c.bold);
    r.Read("lineSpacing", c.lineSpacing);
    r.Read("raycastTarget", c.raycastTarget);
  });
  // The interface layer's canvases and buttons, and the scene's light and background.
  registry.Register<Canvas>("Canvas", [](Canvas& c, FieldReader& r) {
    r.Read("referenceResolution", c.settings.referenceResolution);
    // Looks at the stored value, so a default is checked as well. Both axes must be positive: 1920
    // by 0 fails.
    r.Check(c.settings.referenceResolution.x > 0 && c.settings.referenceResolution.y > 0,
            "referenceResolution", "must be greater than 0 on both axes");
    r.ReadEnum("scaleMode", c.settings.scaleMode,
               {{"Expand", CanvasScale::Expand}, {"MatchWidth", CanvasScale::MatchWidth},
                {"MatchHeight", CanvasScale::MatchHeight}});
    r.Read("sortOrder", c.settings.sortOrder);
  });
  registry.Register<Button>("Button", [](Button& c, FieldReader& r) {
    r.Read("interactable", c.interactable);
    r.Read("onClick", c.onClick);
    r.Read("pressedTint", c.pressedTint);
  });
  registry.Register<DirectionalLight>("DirectionalLight", [](DirectionalLight& c, FieldReader& r) {
    r.ReadColor("color", c.color);
    r.Read("intensity", c.intensity);
    r.ReadColor("ambient", c.ambient);
  });
  registry.Register<CameraBackground>("CameraBackground", [](CameraBackground& c, FieldReader& r) {
    r.ReadColor("color", c.color);
  });
  registry.Register<Camera>("Camera", [](Camera& c, FieldReader& r) {
    r.Read("fieldOfView", c.fieldOfView);
    r.Read("nearClip", c.nearClip);
    r.Read("farClip", c.farClip);
    // Both ends are excluded. The tangent of half the angle, on which a perspective view rests, is
    // 0 at 0 degrees and has no finite value at 180.
    r.Check(c.fieldOfView > 0 && c.fieldOfView < 180, "fieldOfView", "must be between 0 and 180 degrees");
    // Compares the two distances, so it has to follow both reads. Equal distances fail, and a bad
    // pair is reported under nearClip even if farClip is the one to change.
    r.Check(c.nearClip > 0 && c.farClip > c.nearClip, "nearClip", "needs 0 < nearClip < farClip");
  });
  registry.Register<AudioSource>("AudioSource", [](AudioSource& c, FieldReader& r) {
    float volume = c.Volume();
    float pitch = c.Pitch();
    if (r.Read("volume", volume)) c.SetVolume(volume);
    if (r.Read("pitch", pitch)) c.SetPitch(pitch);
  });
  // Physics bodies and colliders.
  registry.Register<RigidBody>("RigidBody", [](RigidBody& c, FieldReader& r) {
    // The locals start from the body's current state, and each setter below is called only for a
    // field that was read.
    float mass = c.GetMass(), drag = c.GetDrag(), angularDrag = c.GetAngularDrag();
    bool kinematic = c.IsKinematic(), gravity = c.UsesGravity();
    bool continuous = c.IsContinuous(), sleeping = c.IsSleepingAllowed();
    // The && order matters: the check runs only on a value that was read, and the setter only on
    // one that passed. A mass of 0 is reported and the body keeps its former mass.
    if (r.Read("mass", mass) && r.Check(mass > 0, "mass", "must be greater than 0")) c.SetMass(mass);
    // Both limits are allowed here, so 0 and 1 pass while 1.5 is reported and not set.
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
    if (r.Read("radius", radius) && r.Check(radius >= 0, "radius", "must not be negative"))
      c.SetRadius(radius);
  });
  registry.Register<BoxCollider>("BoxCollider", [](BoxCollider& c, FieldReader& r) {
    ReadColliderBase(r, c);
    glm::vec3 size = c.GetSize();
    // One negative axis refuses the whole vector: [1, -1, 1] leaves the size as it was, while a
    // flat [1, 0, 1] is accepted.
    if (r.Read("size", size) &&
        r.Check(size.x >= 0 && size.y >= 0 && size.z >= 0, "size", "must not be negative"))
      c.SetSize(size);
  });
  registry.Register<CapsuleCollider>("CapsuleCollider", [](CapsuleCollider& c, FieldReader& r) {
    ReadColliderBase(r, c);
    float radius = c.GetRadius(), height = c.GetHeight();
    CapsuleCollider::Axis axis = c.GetAxis();
    // Radius and height are judged separately, so a refused height does not stop a good radius
    // from being set.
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

  // Renderers: data and headless simulation; the window draws them.
  registry.Register<MeshRenderer>("MeshRenderer", [](MeshRenderer& c, FieldReader& r) {
    // Only a mesh name read from the file is tested, not the default. The message spells out the
    // built-in names by hand, so it has to change together with the set that IsBuiltInMesh
    // accepts.
    if (r.Read("mesh", c.mesh) && !MeshRenderer::IsBuiltInMesh(c.mesh))
      r.Fail("mesh", "\"" + c.mesh + "\" is not one of sphere, box, cylinder, cone, plane, capsule");
    r.Read("material", c.material);
    r.Read("castShadows", c.castShadows);
  });
  registry.Register<SpriteRenderer>("SpriteRenderer", [](SpriteRenderer& c, FieldReader& r) {
    r.Read("sprite", c.sprite);
    r.ReadColor("color", c.color);
    r.Read("pixelsPerUnit", c.pixelsPerUnit);
    r.Check(c.pixelsPerUnit > 0, "pixelsPerUnit", "must be greater than 0");
    r.Read("sortingOrder", c.sortingOrder);
  });
  registry.Register<TrailRenderer>("TrailRenderer", [](TrailRenderer& c, FieldReader& r) {
    r.Read("time", c.time);
    // Zero is allowed here, unlike a particle system's duration.
    r.Check(c.time >= 0, "time", "must not be negative");
    r.Read("minVertexDistance", c.minVertexDistance);
    r.Read("startWidth", c.startWidth);
    r.Read("endWidth", c.endWidth);
    r.ReadColor("startColor", c.startColor);
    r.ReadColor("endColor", c.endColor);
    r.Read("material", c.material);
    r.Read("emitting", c.emitting);
  });
  registry.Register<ParticleSystem>("ParticleSystem", [](ParticleSystem& c, FieldReader& r) {
    r.Read("duration", c.duration);
    r.Check(c.duration > 0, "duration", "must be greater than 0");
    r.Read("looping", c.looping);
    r.Read("playOnAwake", c.playOnAwake);
    ReadRange(r, "startLifetime", c.startLifetime);
    ReadRange(r, "startSpeed", c.startSpeed);
    ReadRange(r, "startSize", c.startSize);
    r.ReadColor("startColor", c.startColor);
    r.Read("gravityModifier", c.gravityModifier);
    r.Read("maxParticles", c.maxParticles);
    // Zero passes for both this limit and the rate below; only negative numbers are reported.
    r.Check(c.maxParticles >= 0, "maxParticles", "must not be negative");
    r.Read("rateOverTime", c.rateOverTime);
    r.Check(c.rateOverTime >= 0, "rateOverTime", "must not be negative");
    r.ReadList("bursts", c.bursts, LoadBurst);
    r.ReadEnum("shape", c.shape,
               {{"Sphere", ParticleShape::Sphere},
                {"Hemisphere", ParticleShape::Hemisphere},
                {"Cone", ParticleShape::Cone}});
    r.Read("radius", c.radius);
    r.Read("angle", c.angle);
    r.Read("colorOverLifetimeEnabled", c.colorOverLifetimeEnabled);
    r.ReadRecord("colorOverLifetime", c.colorOverLifetime, LoadGradient);
    r.Read("material", c.material);
    // Read as a signed number so that a negative one can be caught before the cast; -1 cast to
    // uint32_t would become 4294967295. The 0 is only a place to read into: c.seed changes only
    // when the file gives a seed that passes.
    int seed = 0;
    if (r.Read("seed", seed) && r.Check(seed >= 0, "seed", "must not be negative"))
      c.seed = static_cast<uint32_t>(seed);
  });
  // Animators: clips of keyed values played by trigger.
  registry.Register<Animator>("Animator", [](Animator& c, FieldReader& r) {
    // The clips have to be loaded before the checks below, because FindClip searches c.clips.
    r.Read("clips", c.clips);
    r.Read("triggers", c.triggers);
    r.Read("defaultClip", c.defaultClip);
    float speed = c.GetSpeed();
    // SetSpeed turns a negative speed into 0 without a word, so the check comes first to report
    // the mistake in the file.
    if (r.Read("speed", speed) && r.Check(speed >= 0, "speed", "must not be negative"))
      c.SetSpeed(speed);
    if (!c.defaultClip.empty())
      r.Check(c.FindClip(c.defaultClip) != nullptr, "defaultClip", "names no clip of this animator");
    // Stops at the first trigger whose clip is not found, so a list with several bad triggers
    // reports just one.
    for (const AnimatorTrigger& trigger : c.triggers)
      if (!r.Check(c.FindClip(trigger.clip) != nullptr, "triggers",
                   "\"" + trigger.trigger + "\" names no clip of this animator"))
        break;
  });
}

}  // namespace engine
