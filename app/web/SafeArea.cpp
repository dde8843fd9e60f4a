#include "app/web/SafeArea.h"

#include <emscripten.h>

#include "engine/ui/UiSystem.h"

namespace app {

namespace {

// Module.safeInsets: [left, top, right, bottom] in device pixels, or missing (no insets).
// clang-format off
EM_JS(void, ReadSafeInsets, (float* out), {
  const insets = Module.safeInsets || [0, 0, 0, 0];
  for (let i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = Number(insets[i]) || 0;
});
// clang-format on

}  // namespace

void ApplySafeArea(engine::UiSystem& ui) {
  float insets[4];
  ReadSafeInsets(insets);
  const engine::SafeInsets next{insets[0], insets[1], insets[2], insets[3]};
  if (!(next == ui.GetSafeInsets())) ui.SetSafeInsets(next);
}

}  // namespace app
