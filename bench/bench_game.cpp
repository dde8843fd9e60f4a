// The game's own figures beyond the standard scene, on the real game and assets (headless unless
// said otherwise):
//  - BM_BombChain20: a burst that sets off a chain of 20 bomb balloons in a row, each blast
//    reaching only the next; time from the first burst to the last (counters: frames the chain
//    takes, mean and worst frame).
//  - BM_StagePreparation/stage:K: the stage manager preparing stage K in the lobby, generation
//    (or the designer-made stage's copy) and activation; counter: the next frame, which runs the
//    new objects' start hooks and frees the old stage.
//  - BM_StartToFirstFrame/drawn:D: composing the game from its files (with a window and the
//    renderer when drawn) up to the end of the first frame.
//  - BM_AutoplaySpeed/stage:K: the bot playing stage K from the loading screen to its result,
//    as one simulator play does; counter x_real_time: game seconds per second.
#include <algorithm>
#include <chrono>

#include "StandardScene.h"
#include "app/sim/Play.h"
#include "game/hub/DataManager.h"
#include "game/hub/ResourceManager.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

constexpr int kChain = 20;
// Blast radius at scale 1: 0.6 × the destroyer's 3.0; a balloon's radius is 0.5. Neighbours
// 1.5 apart are reached (1.5 < 1.8 + 0.5), the next but one is not (3.0 > 2.3).
constexpr float kChainSpacing = 1.5f;
constexpr int kChainFrameLimit = 600;

void BM_BombChain20(benchmark::State& state) {
  bench::BenchGame bench;
  std::string error;
  if (!bench.Compose(false, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine::Scene& scene = bench.Scene();
  for (int i = 0; i < bench::kFramesToLobby; ++i) scene.Frame(bench::kFrame);
  auto& catalogue = bench.game->GetContainer().Resolve<game::ResourceManager>();
  if (game::Stage* lobby = bench.game->GetGameManager().ActiveStage())
    lobby->GetObject().SetActive(false);

  double frames = 0, worst = 0, total = 0;
  for (auto _ : state) {
    game::Stage& stage = catalogue.EmptyStage();
    std::vector<game::Target*> bombs;
    for (int i = 0; i < kChain; ++i) {
      game::Target& bomb = catalogue.BombTarget();
      bomb.GetObject().SetLocalScale(glm::vec3(1));
      const float x = (i - (kChain - 1) * 0.5f) * kChainSpacing;
      bomb.GetObject().SetWorldPosition(bench::kCubeCentre + glm::vec3(x, 0, 0));
      bombs.push_back(&bomb);
    }
    stage.SetTargets(bombs, {});
    stage.ActivateStage();
    scene.Frame(bench::kFrame);

    std::vector<engine::Ref<game::Target>> watched(bombs.begin(), bombs.end());
    auto allBurst = [&] {
      return std::all_of(watched.begin(), watched.end(), [](const engine::Ref<game::Target>& t) {
        return !t.Get() || t.Get()->IsInactived();
      });
    };
    const auto start = Clock::now();
    bombs.front()->OnExplosion();
    int chainFrames = 0;
    while (!allBurst() && chainFrames < kChainFrameLimit) {
      const auto before = Clock::now();
      scene.Frame(bench::kFrame);
      worst = std::max(worst, Seconds(Clock::now() - before));
      ++chainFrames;
    }
    const double elapsed = Seconds(Clock::now() - start);
    state.SetIterationTime(elapsed);
    if (!allBurst()) {
      state.SkipWithError("the chain stopped before its end");
      break;
    }
    frames += chainFrames;
    total += elapsed;
    stage.DeActivateStage();
    for (int i = 0; i < 120; ++i) scene.Frame(bench::kFrame);  // blasts and effects run out
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["chain_frames"] = frames / iterations;
  state.counters["frame_ms"] = frames > 0 ? total / frames * 1e3 : 0;
  state.counters["worst_frame_ms"] = worst * 1e3;
}
BENCHMARK(BM_BombChain20)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_StagePreparation(benchmark::State& state) {
  const int stageNumber = static_cast<int>(state.range(0));
  bench::BenchGame bench;
  std::string error;
  if (!bench.Compose(false, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine::Scene& scene = bench.Scene();
  for (int i = 0; i < bench::kFramesToLobby; ++i) scene.Frame(bench::kFrame);
  engine::Container& container = bench.game->GetContainer();
  auto& stages = container.Resolve<game::StageManager>();
  // A generated stage is made for the stored stage number.
  container.Resolve<game::DataManager>().CurrentStage(stageNumber);
  double nextFrame = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    stages.PrepareStage(stageNumber);
    state.SetIterationTime(Seconds(Clock::now() - start));
    const auto before = Clock::now();
    scene.Frame(bench::kFrame);
    nextFrame += Seconds(Clock::now() - before);
  }
  state.counters["next_frame_ms"] = nextFrame / static_cast<double>(state.iterations()) * 1e3;
  state.SetLabel(stageNumber <= 3 || stageNumber == 7 ? "designer-made" : "generated");
}
BENCHMARK(BM_StagePreparation)
    ->ArgName("stage")
    ->Arg(0)
    ->Arg(7)
    ->Arg(10)
    ->Arg(49)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrame(benchmark::State& state) {
  const bool drawn = state.range(0) != 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto bench = std::make_unique<bench::BenchGame>();
    std::string error;
    if (!bench->Compose(drawn, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    bench->Scene().Frame(bench::kFrame);
    state.SetIterationTime(Seconds(Clock::now() - start));
    bench.reset();
  }
  state.SetLabel(drawn ? "drawn" : "headless");
}
BENCHMARK(BM_StartToFirstFrame)
    ->ArgName("drawn")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_AutoplaySpeed(benchmark::State& state) {
  const int stageNumber = static_cast<int>(state.range(0));
  bench::QuietEnvironment();
  double gameSeconds = 0;
  int run = 0;
  for (auto _ : state) {
    bench::TempDataDir data;
    const app::sim::PlaySpec spec = app::sim::MakePlaySpec(1, stageNumber, run++, 9.0f, 120);
    const auto start = Clock::now();
    const app::sim::PlayRecord record = app::sim::PlayOne(spec, POPFIELD_ASSET_DIR, data.Path());
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (record.failure == app::sim::Failure::Error) {
      state.SkipWithError(record.message.c_str());
      break;
    }
    gameSeconds += static_cast<double>(record.frames) * bench::kFrame;
  }
  state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutoplaySpeed)
    ->ArgName("stage")
    ->Arg(0)
    ->Arg(10)
    ->Arg(30)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
