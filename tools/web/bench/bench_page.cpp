// The standard benchmark scene (bench/StandardScene.h, the same code as bench_drawn) drawn in a
// page by the game's renderer on a 540 x 960 canvas: one scene frame (one physics step of 1/60 s)
// per animation frame of the browser, 30 warm-up frames, then 600 measured. The page's address
// gives N (?balloons=200), whether the balloons stay awake (?awake=1) and the shadow kind
// (?shadows=0, 1, 2: none, map, blobs). The figures go to the
// page (Module.onBenchResult): the mean time between frames (what a player sees; with the
// browser's frame-rate limit off it is the frame's whole cost, the drawing in the GPU process
// included) and the mean time inside the frame's own code.
#include <emscripten.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/StandardScene.h"

namespace {

// clang-format off
EM_JS(void, Report, (double intervalMs, double codeMs, int bursts, int frames, const char* error), {
  const report = {intervalMs, codeMs, bursts, frames, error: UTF8ToString(error)};
  if (Module.onBenchResult) Module.onBenchResult(report);
});
EM_JS(int, QueryNumber, (const char* name, int fallback), {
  const value = new URLSearchParams(location.search).get(UTF8ToString(name));
  return value === null ? fallback : parseInt(value, 10);
});
// clang-format on

struct Run {
  bench::StandardScene world;
  int frame = 0;
  double firstMeasuredAt = 0;
  double codeMs = 0;
};
Run* run = nullptr;

void Frame() {
  const double now = emscripten_get_now();
  if (run->frame == bench::kWarmUpFrames) run->firstMeasuredAt = now;
  if (run->frame == bench::kWarmUpFrames + bench::kMeasuredFrames) {
    const double interval = (now - run->firstMeasuredAt) / bench::kMeasuredFrames;
    Report(interval, run->codeMs / bench::kMeasuredFrames, run->world.bursts,
           bench::kMeasuredFrames, "");
    emscripten_cancel_main_loop();
    return;
  }
  run->world.Frame();
  if (run->frame >= bench::kWarmUpFrames) run->codeMs += emscripten_get_now() - now;
  ++run->frame;
}

}  // namespace

int main() {
  // The scene's quiet surroundings name SDL's offscreen driver unless one is set; a page draws
  // through its canvas.
  setenv("SDL_VIDEODRIVER", "emscripten", 1);
  run = new Run();
  const int balloons = QueryNumber("balloons", 200);
  const bool awake = QueryNumber("awake", 0) != 0;
  std::string error;
  if (!run->world.Build(balloons, awake, true, error)) {
    std::cerr << "bench: " << error << "\n";
    Report(0, 0, 0, 0, error.c_str());
    return 1;
  }
  // ?shadows=0, 1 or 2: none, the shadow map, blobs (bench_drawn's numbering); the scene's own
  // kind otherwise.
  constexpr engine::ShadowKind kKinds[] = {engine::ShadowKind::Off, engine::ShadowKind::Map,
                                           engine::ShadowKind::Blob};
  const int shadows = QueryNumber("shadows", -1);
  if (shadows >= 0 && shadows <= 2)
    if (auto* render = run->world.Scene().GetSystem<engine::RenderSystem>())
      render->GetRenderer().SetShadowKind(kKinds[shadows]);
  emscripten_set_main_loop(Frame, 0, false);
  return 0;
}
