// The developer overlay: one small window of the immediate-mode UI library over the game (frame
// times, the stage override, the time scale, the latest haptic pulses), drawn after the scene and
// its interface layer; F1 or the backquote key shows and hides it.
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

struct ImGuiContext;

namespace engine {
class RenderSystem;
class TouchInput;
class Window;
}  // namespace engine
namespace game {
class DevTools;
}

namespace app {

class GameApp;

// Whether a window event is kept from the game while the overlay wants the mouse: only presses
// are, so that a finger that went down in the game always hears its release.
bool HeldBackFromGame(const SDL_Event& event, bool overlayWantsMouse);
// Whether a key event shows or hides the overlay: F1, or the backquote unless a text field of
// the overlay is being typed into. Held keys repeating do not toggle again.
bool IsOverlayToggle(const SDL_Event& event, bool typing);

class DevOverlay {
 public:
  // Hooks into the window's events, the scene's renderer and touch input. Needs the window's
  // GL context current and a renderer in the scene; nothing with `error` set otherwise. One
  // overlay at a time; it must go before the game and the window.
  static std::unique_ptr<DevOverlay> Create(engine::Window& window, GameApp& game, bool shown,
                                            std::string& error);
  ~DevOverlay();
  DevOverlay(const DevOverlay&) = delete;
  DevOverlay& operator=(const DevOverlay&) = delete;

  bool IsShown() const { return shown_; }
  void SetShown(bool shown);
  // The overlay's mouse, as of the last frame it drew: touches then stay out of the game.
  bool WantsMouse() const { return shown_ && wantsMouse_; }
  game::DevTools& Tools() { return *tools_; }
  // A damaged designer file's line while live editing keeps the last good data; empty once
  // the data loads again.
  void SetDataProblem(std::string line) { dataProblem_ = std::move(line); }
  const std::string& DataProblem() const { return dataProblem_; }

 private:
  DevOverlay(engine::Window& window, engine::RenderSystem& render, engine::TouchInput& touches);
  void OnEvent(const SDL_Event& event);
  void Draw();
  void DrawPanel();

  engine::Window& window_;
  engine::RenderSystem& render_;
  engine::TouchInput& touches_;
  std::unique_ptr<game::DevTools> tools_;
  ImGuiContext* context_ = nullptr;
  bool platformReady_ = false;
  bool rendererReady_ = false;
  int listenerId_ = 0;
  bool shown_ = false;
  bool wantsMouse_ = false;
  int stageInput_ = 0;
  std::string dataProblem_;
  std::optional<std::chrono::steady_clock::time_point> lastFrame_;
};

}  // namespace app
