/*
 * Maps the keys of scene and template files onto the fields of the drawing components.
 * RegisterRenderComponents hands the registry one loader per component type, and each loader reads
 * straight into the component it is given, holding no state of its own. A check follows the read
 * it belongs to and tests the field itself, so it judges whatever value the component holds at
 * that point. The helpers before it cover values with a structure of their own: ranges, gradient
 * keys and bursts.
 */
#include "engine/render/RenderComponents.h"

#include <string_view>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

namespace {

// A per-particle range: a number (a constant) or [min, max].
void ReadRange(FieldReader& r, std::string_view key, FloatRange& out) {
  auto value = r.TakeValue(key);
  // With no value for the key the range keeps the bounds it came with, so startSpeed stays at 5 to
  // 5.
  if (!value) return;
  const Json& node = value->Node();
  if (node.is_number()) {
    FieldType<float>::Read(*value, out.min);
    // A lone number fills both bounds: 3 becomes {3, 3}, which Sample returns without drawing from
    // the random generator.
    out.max = out.min;
  } else if (node.is_array() && node.size() == 2 && node[0].is_number() && node[1].is_number()) {
    FieldType<float>::Read(value->Element(0), out.min);
    FieldType<float>::Read(value->Element(1), out.max);
    // Equal bounds pass, so [2, 2] is a constant. Both bounds are already stored when [5, 2] is
    // reported.
    if (out.max < out.min) value->Fail("needs min <= max");
  } else {
    value->Expected("a number or [min, max]");
  }
}

void LoadColorKey(FieldReader& r, GradientColorKey& key) {
  // The colour reader works on four components while a key holds three. The alpha put in here is
  // dropped again below, since opacity comes from the separate alpha keys.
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
  // The gradient exposes its lists read-only, so they are copied, read into and handed back. Going
  // through the setters keeps each list sorted by time, whatever order the file gives.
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

}  // namespace

void RegisterRenderComponents(ComponentRegistry& registry) {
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
    // Both ends are excluded because a perspective projection scales by 1 / tan(half the angle),
    // which is infinite at 0 and zero at 180 degrees.
    r.Check(c.fieldOfView > 0 && c.fieldOfView < 180, "fieldOfView",
            "must be between 0 and 180 degrees");
    // One check covers both planes, so a farClip that is too small is also reported under
    // nearClip.
    r.Check(c.nearClip > 0 && c.farClip > c.nearClip, "nearClip", "needs 0 < nearClip < farClip");
  });
  registry.Register<MeshRenderer>("MeshRenderer", [](MeshRenderer& c, FieldReader& r) {
    // The name is tested only when the read succeeds. Renderer::FindMesh merely logs an unknown
    // name once and skips the mesh, so this is where a misspelling becomes a load error.
    if (r.Read("mesh", c.mesh) && !MeshRenderer::IsBuiltInMesh(c.mesh))
      r.Fail("mesh",
             "\"" + c.mesh + "\" is not one of sphere, box, cylinder, cone, plane, capsule");
    r.Read("material", c.material);
    r.Read("castShadows", c.castShadows);
    r.Read("sheen", c.sheen);
    r.Check(c.sheen >= 0 && c.sheen <= 1, "sheen", "must be between 0 and 1");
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
    // The gradient is read whatever the switch above says, so an effect can carry one that is
    // turned off.
    r.ReadRecord("colorOverLifetime", c.colorOverLifetime, LoadGradient);
    r.Read("material", c.material);
    // The seed goes through a signed int so that a negative number is seen before the cast; -1
    // would otherwise turn into 4294967295. The component's seed changes only when both the read
    // and the check succeed.
    int seed = 0;
    if (r.Read("seed", seed) && r.Check(seed >= 0, "seed", "must not be negative"))
      c.seed = static_cast<uint32_t>(seed);
  });
}

}  // namespace engine
