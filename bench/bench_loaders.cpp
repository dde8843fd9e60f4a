// Loading outside data: a touch script of N events (a finger down, moves, up, in turn) parsed and
// checked, as --script does before the game starts. The figure should grow in step with N (the
// reported complexity); 250,000 events is about 15 MB, just under the 16 MB limit on scripts.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/input/TouchScript.h"

namespace {

std::string ScriptOf(int events) {
  std::string text = "[";
  for (int i = 0; i < events; ++i) {
    const char* action = i % 10 == 0 ? "down" : i % 10 == 9 ? "up" : "move";
    text += (i ? ",\n" : "") + std::string(R"({"t": )") + std::to_string(i / 60.0) +
            R"(, "x": 270.5, "y": 700.25, "action": ")" + action + "\"}";
  }
  return text + "]";
}

void BM_TouchScriptLoad(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0));
  const std::string text = ScriptOf(events);
  for (auto _ : state) {
    auto script = engine::ParseTouchScript(text, "bench.json");
    if (!script) {
      state.SkipWithError(script.Error().message.c_str());
      return;
    }
    benchmark::DoNotOptimize(script->touches.data());
  }
  state.SetComplexityN(events);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TouchScriptLoad)
    ->ArgName("events")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(250'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
