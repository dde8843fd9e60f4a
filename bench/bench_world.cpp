// The standard benchmark scene (bench/StandardScene.h), headless: logic and physics only.
// 30 warm-up frames, then the mean over 600 frames.
#include "StandardScene.h"

namespace {

void BM_StandardScene(benchmark::State& state) {
  bench::RunStandardScene(state, false);
}

BENCHMARK(BM_StandardScene)
    ->ArgNames({"N", "awake"})
    ->ArgsProduct({{30, 200, 1000}, {0, 1}})
    ->Iterations(bench::kMeasuredFrames)
    ->Unit(benchmark::kMillisecond);

}  // namespace
