#include "app/WindowIcon.h"

#include <SDL.h>
#include <stb_image.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/render/Window.h"

namespace app {

void SetWindowIcon(engine::Window& window, const std::filesystem::path& assetDir) {
  // Large enough for a task bar on a dense screen; the desktop scales it down.
  const std::filesystem::path file = assetDir / "icons" / "64x64" / "popfield.png";
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load(file.c_str(), &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) {
    engine::Log(engine::LogLevel::Warning)
        << "popfield: " << file.string() << ": the window icon cannot be read ("
        << stbi_failure_reason() << ")";
    return;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.get(), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window.SdlWindow(), surface);  // SDL keeps its own copy
  SDL_FreeSurface(surface);
}

}  // namespace app
