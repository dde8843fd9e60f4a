// Draws the scene into the window every frame: the world from the main camera (the first active
// Camera, in hierarchy order), lit by the first active DirectionalLight, then the interface
// layer on top, then an overlay when one is set (a developer's debug UI); then shows the frame.
// It also keeps the cameras' viewports and the interface's
// screen size equal to the window's drawable size.
//
// Frame pacing: the window swaps with vsync where the driver offers it; the frame loop paces to
// the target frame rate otherwise (both may apply: vsync then only waits for the next refresh).
#pragma once

#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"

namespace engine {

class Camera;
class Window;

struct RenderSettings {
  std::filesystem::path assetDir;                // sprite files and fonts are found under it
  glm::vec4 background{0.93f, 0.95f, 0.98f, 1};  // unless the camera has a CameraBackground
  bool present = true;                           // show each frame at the end of OnRender
  ShadowKind shadows = ShadowKind::Map;          // how the key light's shadows are drawn
};

class RenderSystem : public SceneSystem {
 public:
  // Needs the window's GL context current; nothing with `error` set when the GL is unusable.
  static std::unique_ptr<RenderSystem> Create(Window& window, RenderSettings settings,
                                              std::string& error);
  ~RenderSystem() override;

  // Draws, keeps a copy of the frame when asked, then presents (unless settings say not to).
  // Draws nothing while the GL context is lost.
  void OnRender(Scene& scene) override;
  // Draws the frame into the back buffer without presenting it (tests read it back).
  void Render(Scene& scene);

  // Draws over every frame after the interface layer, before the frame is kept and presented,
  // with the viewport on the whole drawable area; empty for none. The drawer may change any GL
  // state: the next frame starts from the state the renderer sets up itself.
  void SetOverlayDrawer(std::function<void()> drawer) { overlayDrawer_ = std::move(drawer); }

  // Keeps a copy of every frame drawn from now on, read before it is presented, so that the
  // last one can be written as a screenshot (costs a read-back per frame).
  void KeepLastFrame(bool keep) { keepLastFrame_ = keep; }
  bool HasLastFrame() const { return !lastFrame_.empty(); }
  bool WriteLastFrame(const std::filesystem::path& file, std::string& error) const;
  const std::vector<unsigned char>& LastFrame(glm::ivec2& size) const {
    size = lastFrameSize_;
    return lastFrame_;
  }

  // The GL context was lost (a page's WebGL context taken back by the browser, a driver reset):
  // every GPU resource is gone with it. The renderer is let go at once (its GL calls are
  // no-ops on a lost context) and nothing is drawn until ContextRestored().
  void ContextLost();
  // The context is usable again, empty: the renderer is made anew, so that every resource it and
  // its caches hold (shaders, meshes, textures, glyph atlases, video pictures) is made again from
  // the assets and the scene, which kept everything else. False, with `error` set, when the
  // renderer cannot be made; drawing stays off then.
  bool ContextRestored(std::string& error);
  bool IsContextLost() const { return !renderer_; }

  // Not while the context is lost.
  Renderer& GetRenderer() { return *renderer_; }
  const RenderStats& Stats() const { return renderer_ ? renderer_->Stats() : noStats_; }
  // The camera the last frame was drawn from, if any (valid during that frame only).
  Camera* LastCamera() const { return lastCamera_; }

 private:
  RenderSystem(Window& window, RenderSettings settings)
      : window_(window), settings_(std::move(settings)) {}
  void Collect(Scene& scene);
  void DrawOverlay(glm::ivec2 size);

  Window& window_;
  RenderSettings settings_;
  std::unique_ptr<Renderer> renderer_;  // none while the GL context is lost
  RenderStats noStats_;
  bool keepLastFrame_ = false;
  std::vector<unsigned char> lastFrame_;
  glm::ivec2 lastFrameSize_{0};
  Camera* lastCamera_ = nullptr;
  std::function<void()> overlayDrawer_;
};

}  // namespace engine
