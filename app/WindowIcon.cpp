#include "app/WindowIcon.h"

#include <SDL.h>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

namespace app {

void SetWindowIcon(engine::Window& window, const std::filesystem::path& assetDir) {
  // Large enough for a task bar on a dense screen; the desktop scales it down.
  const std::filesystem::path file = assetDir / "icons" / "64x64" / "popfield.png";
  engine::ImagePixels icon;
  std::string error;
  if (!engine::LoadImageFile(file, icon, error)) {
    engine::Log(engine::LogLevel::Warning) << "popfield: the window icon cannot be read: " << error;
    return;
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon.rgba.data(), icon.size.x, icon.size.y, 32, icon.size.x * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(window.SdlWindow(), surface);  // SDL keeps its own copy
  SDL_FreeSurface(surface);
}

}  // namespace app
