/*
 * Turns the scene's components into calls on the Renderer, frame by frame. Sizes are settled
 * first, then the view and light, then meshes, sprites, trails and particles are queued, and
 * DrawWorld draws the queue before the interface and overlay go on top. Sprites, trails and
 * particles are expanded here into world-space triangles, while meshes pass by name with a matrix.
 * An empty renderer_ marks a lost context: drawing stops until ContextRestored makes a new one.
 */
#include "engine/render/RenderSystem.h"

#include "engine/render/Gl.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Object.h"
#include "engine/render/Drawables.h"
#include "engine/render/Window.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {

// No material counts as white, so multiplying by it leaves a trail's or particle's own colour
// unchanged.
glm::vec4 MaterialColor(const std::shared_ptr<const Material>& material) {
  return material ? material->color : glm::vec4(1);
}

void AddSprite(Renderer& renderer, const SpriteRenderer& sprite) {
  const glm::vec2 half = sprite.LocalSize() * 0.5f;
  if (half.x <= 0 || half.y <= 0 || sprite.color.a <= 0) return;
  const glm::mat4 world = sprite.GetObject().GetWorldMatrix();
  auto at = [&](float x, float y) { return glm::vec3(world * glm::vec4(x, y, 0, 1)); };
  const Sprite& picture = *sprite.sprite;
  // The picture's top row is at local +y.
  const ColoredVertex corners[4] = {{at(-half.x, half.y), picture.Uv({0, 0}), sprite.color},
                                    {at(half.x, half.y), picture.Uv({1, 0}), sprite.color},
                                    {at(half.x, -half.y), picture.Uv({1, 1}), sprite.color},
                                    {at(-half.x, -half.y), picture.Uv({0, 1}), sprite.color}};
  // Split along the diagonal from corner 0 to corner 2. The winding is free, since the renderer
  // draws blended triangles with culling off.
  const ColoredVertex triangles[6] = {corners[0], corners[1], corners[2],
                                      corners[0], corners[2], corners[3]};
  renderer.AddBlended(BlendPass::Sprites, sprite.sortingOrder, sprite.sprite.get(), false,
                      triangles, 6);
}

// Builds a ribbon that turns its flat side to the eye: each point gets a left and a right edge,
// and neighbouring points are joined by a quad. Points run from the oldest to the head.
void AddTrail(Renderer& renderer, const TrailRenderer& trail, double now, glm::vec3 eye,
              std::vector<ColoredVertex>& scratch) {
  struct Point {
    glm::vec3 position;
    float age;
  };
  std::vector<Point> points;
  // The subtraction runs in double and only the small age is narrowed, so ages stay exact enough
  // late in a long run.
  for (const TrailPoint& p : trail.Points())
    points.push_back({p.position, static_cast<float>(now - p.birth)});
  // The ribbon reaches the object itself, not only the last point laid.
  const glm::vec3 head = trail.GetObject().GetWorldPosition();
  // An object resting on its last point adds no second one there, which would make a segment of no
  // length.
  if (trail.emitting && (points.empty() || glm::distance(points.back().position, head) > 1e-4f))
    points.push_back({head, 0});
  if (points.size() < 2) return;
  const glm::vec4 tint = MaterialColor(trail.material);
  scratch.clear();
  glm::vec3 lastSide(0);
  std::vector<std::pair<glm::vec3, glm::vec3>> edges;  // left and right edge per point
  std::vector<glm::vec4> colors;
  for (size_t i = 0; i < points.size(); ++i) {
    // The direction at a point spans its neighbours, clamped at the ends: of three points, the
    // first uses 0 and 1, the middle 0 and 2, the last 1 and 2.
    const glm::vec3 before = points[i == 0 ? 0 : i - 1].position;
    const glm::vec3 after = points[i + 1 < points.size() ? i + 1 : i].position;
    glm::vec3 side = glm::cross(after - before, eye - points[i].position);
    const float length = glm::length(side);
    // The cross product vanishes where the neighbours coincide or the trail runs straight at the
    // eye. The previous side is reused there; at the first point that is zero, so the ribbon
    // starts with no width.
    side = length > 1e-6f ? side / length : lastSide;
    lastSide = side;
    const float halfWidth = trail.WidthAt(points[i].age) * 0.5f;
    edges.emplace_back(points[i].position - side * halfWidth,
                       points[i].position + side * halfWidth);
    colors.push_back(trail.ColorAt(points[i].age) * tint);
  }
  // One quad per pair of neighbours: 3 points give 2 quads, 12 vertices.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const ColoredVertex a{edges[i].first, {0, 0}, colors[i]}, b{edges[i].second, {1, 0}, colors[i]};
    const ColoredVertex c{edges[i + 1].second, {1, 1}, colors[i + 1]};
    const ColoredVertex d{edges[i + 1].first, {0, 1}, colors[i + 1]};
    scratch.insert(scratch.end(), {a, b, c, a, c, d});
  }
  // The whole ribbon is a single item, sorted against other trails by the mean position of its
  // vertices.
  renderer.AddBlended(BlendPass::Trails, 0, nullptr, false, scratch.data(), scratch.size());
}

void AddParticles(Renderer& renderer, const ParticleSystem& effect,
                  std::vector<ColoredVertex>& scratch) {
  if (effect.Particles().empty()) return;
  const glm::mat4& view = renderer.View();
  // Billboards face the camera: its right and up axes are the view matrix's first two rows.
  const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
  const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
  const glm::vec4 tint = MaterialColor(effect.material);
  scratch.clear();
  for (const Particle& p : effect.Particles()) {
    const glm::vec4 color = effect.ColorOf(p) * tint;
    // Written as a negation so that a NaN size is skipped too.
    if (color.a <= 0 || !(p.size > 0)) continue;
    const glm::vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
    const ColoredVertex a{p.position - r + u, {0, 0}, color}, b{p.position + r + u, {1, 0}, color};
    const ColoredVertex c{p.position + r - u, {1, 1}, color}, d{p.position - r - u, {0, 1}, color};
    scratch.insert(scratch.end(), {a, b, c, a, c, d});
  }
  // The particles of one effect keep their stored order; only whole effects are sorted by depth.
  // If every particle was skipped, the count is 0 and AddBlended returns at once.
  renderer.AddBlended(BlendPass::Particles, 0, nullptr, true, scratch.data(), scratch.size());
}

}  // namespace

std::unique_ptr<RenderSystem> RenderSystem::Create(Window& window, RenderSettings settings,
                                                   std::string& error) {
  std::unique_ptr<RenderSystem> system(new RenderSystem(window, std::move(settings)));
  // Reads the system's own settings, as the parameter has been moved from.
  system->renderer_ = Renderer::Create(system->settings_.assetDir, window.Dialect(), error);
  if (!system->renderer_) return nullptr;
  system->renderer_->SetShadowKind(system->settings_.shadows);
  return system;
}

RenderSystem::~RenderSystem() = default;

void RenderSystem::ContextLost() {
  // The kept frame goes too, so WriteLastFrame reports an error until another frame is kept.
  renderer_.reset();
  lastFrame_.clear();
}

bool RenderSystem::ContextRestored(std::string& error) {
  if (renderer_) return true;
  // A restored context may still report the loss once; the renderer's own check must see only
  // its own errors.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  // The new renderer knows nothing of the old one's settings, so the shadow kind is set again, as
  // in Create.
  renderer_ = Renderer::Create(settings_.assetDir, window_.Dialect(), error);
  if (renderer_) renderer_->SetShadowKind(settings_.shadows);
  return renderer_ != nullptr;
}

void RenderSystem::OnRender(Scene& scene) {
  if (!renderer_) return;
  Render(scene);
  // Must come before Present: a swap leaves the back buffer's contents undefined.
  if (keepLastFrame_) lastFrame_ = window_.ReadPixels(lastFrameSize_);
  if (settings_.present) window_.Present();
}

void RenderSystem::Render(Scene& scene) {
  if (!renderer_) return;
  // A minimised window can measure 0 x 0; at least 1 keeps aspect ratios finite.
  const glm::ivec2 size = glm::max(window_.DrawableSize(), glm::ivec2(1));
  UiSystem& ui = UiSystem::Of(scene);
  ui.SetScreenSize(size);

  Drawables& found = Drawables::Of(scene);
  for (Camera* camera : found.Cameras())
    if (camera->ViewportSize() != size) camera->SetViewportSize(size);
  Camera* const main = found.MainCamera();
  lastCamera_ = main;

  glm::vec4 background = settings_.background;
  if (main)
    if (auto* sky = main->GetObject().GetComponent<CameraBackground>())
      if (sky->IsEnabled()) background = sky->color;
  renderer_->BeginFrame(size, background);

  if (Camera* camera = main) {
    // Has to precede the Add calls, which use the view for sorting depths and the projection for
    // choosing a mesh's detail.
    renderer_->SetView(camera->ViewMatrix(), camera->ProjectionMatrix(),
                       camera->GetObject().GetWorldPosition());
    LightSettings light;
    if (DirectionalLight* l = found.MainLight()) {
      light.direction = l->GetObject().Forward();
      light.color = glm::vec3(l->color);
      light.intensity = l->intensity;
      light.ambient = glm::vec3(l->ambient);
    }
    renderer_->SetLight(light);
    for (MeshRenderer* mesh : found.Meshes())
      renderer_->AddMesh(mesh->mesh, mesh->GetObject().GetWorldMatrix(), mesh->material.get(),
                         mesh->castShadows, mesh->sheen);
    for (SpriteRenderer* sprite : found.Sprites()) AddSprite(*renderer_, *sprite);
    // Shared by all trails and effects: each clears it before filling, and AddBlended copies the
    // vertices out.
    std::vector<ColoredVertex> scratch;
    const double now = scene.Time().time;
    const glm::vec3 eye = renderer_->Eye();
    for (TrailRenderer* trail : found.Trails()) AddTrail(*renderer_, *trail, now, eye, scratch);
    for (ParticleSystem* effect : found.Particles()) AddParticles(*renderer_, *effect, scratch);
    renderer_->DrawWorld();
  }
  // Outside the camera block, so a scene without a camera still shows its interface over the
  // background.
  renderer_->DrawInterface(ui.Layout(), size);
  if (overlayDrawer_) DrawOverlay(size);
}

void RenderSystem::DrawOverlay(glm::ivec2 size) {
  glViewport(0, 0, size.x, size.y);
  overlayDrawer_();
  // The renderer sets its own blending, depth and culling per pass but relies on these staying
  // at their defaults: a scissor left on would clip the next frame's clear.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
#if !defined(POPFIELD_GLES)
  // OpenGL ES has neither of these two calls' features in its core.
  glDisable(GL_PRIMITIVE_RESTART);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
#endif
  glBindVertexArray(0);
  glUseProgram(0);
  // The renderer uploads glyph and video textures to whichever unit is active, so unit 0 must be
  // selected again.
  glActiveTexture(GL_TEXTURE0);
}

bool RenderSystem::WriteLastFrame(const std::filesystem::path& file, std::string& error) const {
  if (lastFrame_.empty()) {
    error = "no frame has been drawn to write to " + file.string();
    return false;
  }
  return WritePng(file.string(), lastFrame_, lastFrameSize_, error);
}

}  // namespace engine
