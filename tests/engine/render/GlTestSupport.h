// A hidden 540 x 960 window with a real OpenGL context for the render tests (the offscreen video
// driver when no display is named), and pixel helpers for frames read back from it.
//
// The window is made once per test program and never closed: the GL driver loses a little
// memory when it is unloaded, which would fail the leak check at exit. Kept loaded, everything
// it holds stays reachable, so leak checking stays on for the render tests' own code too.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Window.h"

namespace engine::testing {

inline std::filesystem::path AssetDir() {
  return std::filesystem::path(POPFIELD_TEST_DATA_DIR).parent_path().parent_path() / "assets";
}

// The shared window with its context current, or nullptr (with a test failure) when there is no
// usable GL.
inline Window* SharedTestWindow() {
  static Window* window = [] {
    // Without a display SDL would try Wayland first and print an error.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The driver's shader cache would write under the home directory.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    WindowSettings settings;
    settings.hidden = true;
    settings.vsync = false;
    std::string error;
    Window* opened = Window::Open(settings, error).release();
    EXPECT_TRUE(opened) << error;
    return opened;
  }();
  if (window) window->MakeCurrent();
  return window;
}

struct Rgba {
  int r, g, b, a;
};

inline Rgba PixelAt(const std::vector<unsigned char>& pixels, glm::ivec2 size, glm::vec2 at) {
  const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
  if (x < 0 || y < 0 || x >= size.x || y >= size.y) return {-1, -1, -1, -1};
  const size_t i = (static_cast<size_t>(y) * size.x + x) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

inline ::testing::AssertionResult ColorNear(Rgba actual, glm::vec3 expected, int tolerance = 6) {
  const int want[3] = {static_cast<int>(expected.r * 255 + 0.5f),
                       static_cast<int>(expected.g * 255 + 0.5f),
                       static_cast<int>(expected.b * 255 + 0.5f)};
  const int got[3] = {actual.r, actual.g, actual.b};
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tolerance)
      return ::testing::AssertionFailure()
             << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b << ") is not ("
             << want[0] << ", " << want[1] << ", " << want[2] << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace engine::testing
