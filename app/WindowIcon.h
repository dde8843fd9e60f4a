// The window's icon in the desktop's task bar and title bar: the application icon rendered from
// its scalable source (assets/icons/, made by tools/make_icons.sh).
#pragma once

#include <filesystem>

namespace engine {
class Window;
}

namespace app {

// A missing or unreadable picture leaves the desktop's default icon; it says so once.
void SetWindowIcon(engine::Window& window, const std::filesystem::path& assetDir);

}  // namespace app
