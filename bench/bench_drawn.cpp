// The standard benchmark scene (bench/StandardScene.h) drawn at 540 × 960 by the game's renderer
// into an offscreen window: logic, physics, drawing and presenting. 30 warm-up frames, then the
// mean over 600 frames.
#include "StandardScene.h"

namespace {

void BM_StandardSceneDrawn(benchmark::State& state) {
  bench::RunStandardScene(state, true);
}

BENCHMARK(BM_StandardSceneDrawn)
    ->ArgNames({"N", "awake"})
    ->ArgsProduct({{30, 200, 1000}, {0, 1}})
    ->Iterations(bench::kMeasuredFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace
