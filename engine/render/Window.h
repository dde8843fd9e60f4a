// The window with its GL context: on the desktop a portrait window with OpenGL 3.3 core,
// resizable, vsync where the driver offers it; in a page the canvas with WebGL 2. Also the source
// of window events for the input system.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Shaders.h"

namespace engine {

struct WindowSettings {
  std::string title = "popfield";
  int width = 540;
  int height = 960;
  bool resizable = true;
  bool vsync = true;
  bool hidden = false;  // for tests and tools that only read frames back
};

class Window {
 public:
  // Opens the window, or returns nothing with `error` set (no display, no GL 3.3 or ES 3.0).
  static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Drains the SDL event queue; returns false once the user asked to close the window. Every
  // other event goes to the listeners (the input system), in arrival order.
  bool PumpEvents();
  // Returns an id for RemoveEventListener. A listener may not add or remove listeners.
  int AddEventListener(std::function<void(const SDL_Event&)> listener);
  void RemoveEventListener(int id);

  // Size of the drawable area in pixels.
  glm::ivec2 DrawableSize() const;
  // Size in window coordinates, the unit of mouse events (smaller than the drawable size on a
  // high-density screen).
  glm::ivec2 WindowSize() const;
  // Minimised or hidden: nothing the player can see.
  bool IsHidden() const;
  void Present();
  // Makes this window's GL context the current one (after another context was used).
  void MakeCurrent();
  bool HasVsync() const { return vsync_; }
  // The shader dialect of the context it made.
  ShaderDialect Dialect() const { return dialect_; }
  // The SDL window and its GL context, for code that drives them directly (the debug UI's
  // platform and GL back ends).
  SDL_Window* SdlWindow() const { return window_; }
  SDL_GLContext GlContext() const { return context_; }
  // Reads the last drawn frame back as tightly packed RGBA rows, top row first.
  std::vector<unsigned char> ReadPixels(glm::ivec2& size) const;

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool vsync_ = false;
  ShaderDialect dialect_ = ShaderDialect::Core330;
  std::vector<std::pair<int, std::function<void(const SDL_Event&)>>> listeners_;
  int nextListenerId_ = 1;
};

// Writes RGBA pixels (top row first) as a PNG file; false with a message on failure.
bool WritePng(const std::string& path, const std::vector<unsigned char>& rgba, glm::ivec2 size,
              std::string& error);

}  // namespace engine
