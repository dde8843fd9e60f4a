// One frame of the engine core with N objects, each carrying a component that has a running tween
// (an endless local move) and a timed task waiting far in the future. Reports time per object.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Scene.h"
#include "engine/tween/ObjectTweens.h"

namespace {

class Mover : public engine::Component {
 protected:
  void OnStart() override {
    engine::DoLocalMoveX(GetObject(), 5.0f, 2.0f).SetLoops(-1);
    StartTask(Wait());
  }
  void OnUpdate() override { ++updates_; }

 private:
  engine::Task Wait() { co_await engine::WaitSeconds(1e6f); }
  int updates_ = 0;
};

void BM_FrameWithTweensAndTasks(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Scene scene;
  scene.AddSystem(std::make_unique<engine::TweenSystem>());
  for (int i = 0; i < count; ++i) scene.CreateObject("Mover").AddComponent<Mover>();
  for (int i = 0; i < 3; ++i) scene.Frame(1.0f / 60.0f);  // start hooks, tweens begun
  for (auto _ : state) scene.Frame(1.0f / 60.0f);
  // Seconds per object per frame (printed with an SI prefix: "45n" is 45 ns).
  state.counters["per_object"] = benchmark::Counter(
      count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithTweensAndTasks)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
