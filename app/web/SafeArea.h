// The page's safe area: the screen's edges a phone keeps for its notch, rounded corners and
// gesture bar (the CSS safe-area insets, which the page sees because its viewport covers the
// whole screen), handed to the interface layer in device pixels so that no button sits under
// them. The 3D view still fills the screen.
#pragma once

namespace engine {
class UiSystem;
}

namespace app {

// Reads the page's insets (index.html keeps them current) and gives them to `ui` when they
// changed. Cheap: once a frame.
void ApplySafeArea(engine::UiSystem& ui);

}  // namespace app
