// Frame times while the bot plays real stages in the drawn game (offscreen window, 540 × 960): the
// whole frame — the bot's touches, logic, physics, drawing and presenting — timed one by one,
// reported as percentiles. Each frame is waited for until it is drawn. A stage's hitches (a bomb
// chain, a stage being built, a celebration) show in the 95th percentile and the maximum, which a
// mean would hide.
#include <algorithm>
#include <chrono>
#include <sstream>
#include <vector>

#include <epoxy/gl.h>

#include "StandardScene.h"
#include "app/Autoplay.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
  return values[index];
}

void BM_PlayedStagesDrawn(benchmark::State& state) {
  const int stages = static_cast<int>(state.range(0));
  std::vector<double> frames;
  for (auto _ : state) {
    bench::BenchGame bench;
    std::string error;
    if (!bench.Compose(true, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::ostringstream log;
    app::AutoplayConfig config;
    config.stages = stages;
    app::Autoplay bot(*bench.game, config, log);
    const auto started = Clock::now();
    for (;;) {
      const auto before = Clock::now();
      if (!bot.Step()) break;
      bench.Scene().Frame(bench::kFrame);
      // The software rasteriser queues frames and draws them on its own threads; waiting for
      // each one, as a display does, puts the drawing in the frame that asked for it.
      glFinish();
      frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["p50_ms"] = Percentile(frames, 0.50);
  state.counters["p95_ms"] = Percentile(frames, 0.95);
  state.counters["p99_ms"] = Percentile(frames, 0.99);
  state.counters["max_ms"] = Percentile(frames, 1.0);
}
BENCHMARK(BM_PlayedStagesDrawn)
    ->ArgName("stages")
    ->Arg(1)
    ->Arg(3)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
