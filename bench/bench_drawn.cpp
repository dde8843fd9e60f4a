// The standard benchmark scene (bench/StandardScene.h) drawn at 540 × 960 by the game's renderer:
// logic, physics, drawing and presenting. 30 warm-up frames, then the mean over 600 frames.
//  - BM_StandardSceneDrawn: into an offscreen window (SDL's offscreen video driver), the figure
//    that compares across machines.
//  - BM_StandardSceneWindow: into a real X window, what a player's frame costs with the copy to
//    the screen. The display is POPFIELD_BENCH_DISPLAY (./benchmark starts a private Xvfb), else
//    DISPLAY; with neither the benchmark says so and is skipped.
//  - BM_StandardSceneDrawnShadows: offscreen with each kind of shadow, side by side.
#include <stdlib.h>

#include <optional>
#include <string>

#include "StandardScene.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ShadowKind.h"

namespace {

void BM_StandardSceneDrawn(benchmark::State& state) {
  bench::RunStandardScene(state, true);
}

BENCHMARK(BM_StandardSceneDrawn)
    ->ArgNames({"N", "awake"})
    ->ArgsProduct({{30, 200, 1000}, {0, 1}})
    ->Iterations(bench::kMeasuredFrames)
    ->Unit(benchmark::kMillisecond);

// Sets an environment variable for its lifetime, then puts back what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

void BM_StandardSceneWindow(benchmark::State& state) {
  const char* display = ::getenv("POPFIELD_BENCH_DISPLAY");
  if (!display || !*display) display = ::getenv("DISPLAY");
  if (!display || !*display) {
    state.SkipWithError("no X display (DISPLAY or POPFIELD_BENCH_DISPLAY)");
    return;
  }
  const ScopedEnv driver("SDL_VIDEODRIVER", "x11");
  const ScopedEnv screen("DISPLAY", display);
  bench::RunStandardScene(state, true);
}

BENCHMARK(BM_StandardSceneWindow)
    ->ArgNames({"N", "awake"})
    ->ArgsProduct({{30, 200, 1000}, {0}})
    ->Iterations(bench::kMeasuredFrames)
    ->Unit(benchmark::kMillisecond);

// The same scene (balloons asleep) with each kind of shadow, so that the figures print side by
// side: 0 none, 1 the shadow map of every caster, 2 blobs under the balloons and the map for the
// rest (see engine/render/ShadowKind.h).
void BM_StandardSceneDrawnShadows(benchmark::State& state) {
  const int balloons = static_cast<int>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  bench::StandardScene world;
  std::string error;
  if (!world.Build(balloons, false, true, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto* render = world.Scene().GetSystem<engine::RenderSystem>();
  if (!render) {
    state.SkipWithError("no renderer");
    return;
  }
  constexpr engine::ShadowKind kKinds[] = {engine::ShadowKind::Off, engine::ShadowKind::Map,
                                           engine::ShadowKind::Blob};
  render->GetRenderer().SetShadowKind(kKinds[kind]);
  for (int i = 0; i < bench::kWarmUpFrames; ++i) world.Frame();
  int mapsDrawn = 0;
  for (auto _ : state) {
    world.Frame();
    mapsDrawn += render->Stats().shadowCasters > 0;
  }
  state.counters["bursts"] = world.bursts;
  // Frames that drew the shadow map again rather than keeping the last one.
  state.counters["maps_drawn"] = mapsDrawn;
  state.counters["draws"] = render->Stats().drawCalls;
  state.counters["shadow_casters"] = render->Stats().shadowCasters;
  state.counters["shadow_blobs"] = render->Stats().shadowBlobs;
  state.SetLabel("shadows " + std::string(engine::ShadowKindName(kKinds[kind])));
}

BENCHMARK(BM_StandardSceneDrawnShadows)
    ->ArgNames({"N", "shadows"})
    ->ArgsProduct({{30, 200, 1000}, {0, 1, 2}})
    ->Iterations(bench::kMeasuredFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace
