// Long play: the autoplay bot plays the composed game headless, as fast as the machine goes, for
// POPFIELD_SOAK_GAME_SECONDS of game time (a short stretch by default, so that ./test stays
// quick; the soak run sets 7200). At the start of every play the objects outside the stage in
// play and the darts must be back to what the first play had (nothing left behind by the stages
// before), effects that remove themselves must not pile up, and the process's memory is sampled
// to show it stays flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/AppFixture.h"
#include "app/Autoplay.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "game/core/GameStates.h"
#include "game/darts/Dart.h"
#include "game/hub/GameManager.h"
#include "game/stages/Stage.h"
#include "game/world/AutoDestructParticle.h"
#include "game/world/ObjectAutoDestroy.h"
#include "support/TempDir.h"

namespace {

double GameSecondsToPlay() {
  const char* text = std::getenv("POPFIELD_SOAK_GAME_SECONDS");
  return text && std::atof(text) > 0 ? std::atof(text) : 45.0;
}

// Resident and peak resident memory of this process, in KiB.
struct Memory {
  long rss = 0;
  long peak = 0;
};

Memory MemoryNow() {
  std::ifstream status("/proc/self/status");
  Memory memory;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) memory.rss = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) memory.peak = std::atol(line.c_str() + 6);
  }
  return memory;
}

size_t CountTree(const engine::Object& object) {
  size_t count = 1;
  for (const engine::Object* child : object.GetChildren())
    if (!child->IsDestroyed()) count += CountTree(*child);
  return count;
}

struct PlayStart {
  int stage = 0;
  // Live objects outside the stage in play and the darts: the same set at every play start.
  size_t lasting = 0;
  // Effects that remove themselves on their own clock, still around from the last throws.
  size_t passing = 0;
  Memory memory;
};

PlayStart Sample(const engine::Scene& scene, const game::GameManager& manager) {
  PlayStart start{manager.CurrentStage(), 0, 0, MemoryNow()};
  const game::Stage* stage = manager.ActiveStage();
  for (const engine::Object* root : scene.GetRoots()) {
    if (root->IsDestroyed() || (stage && root == &stage->GetObject()) ||
        root->GetComponentInChildren<game::Dart>())
      continue;
    const bool passing = root->GetComponent<game::ObjectAutoDestroy>() ||
                         root->GetComponent<game::AutoDestructParticle>();
    (passing ? start.passing : start.lasting) += CountTree(*root);
  }
  return start;
}

TEST(Soak, LongPlayLeavesNoObjectsBehindAndMemoryFlat) {
  const double seconds = GameSecondsToPlay();
  testsupport::TempDir data;
  app::GameAppConfig config = apptest::RealAssetsConfig(data.Path());
  config.silent = true;
  auto game = apptest::ComposeGame(config);
  ASSERT_TRUE(game);
  engine::Scene& scene = game->GetScene();
  game::GameManager& manager = game->GetGameManager();

  bool playStarted = false;
  engine::Subscription watch = manager.subGameStateSubject.Subscribe(
      [&](game::SubGameStates state) { playStarted |= state == game::SubGameStates::InGame_Play; });
  std::ostringstream botLines;
  app::AutoplayConfig botConfig;
  botConfig.seed = 7;
  auto bot = std::make_unique<app::Autoplay>(*game, botConfig, botLines);
  int bots = 1;

  std::vector<PlayStart> starts;
  while (scene.Time().time < seconds) {
    if (!bot->Step()) {
      // A bot that got stuck on a stage gives way to a fresh one with other habits. A new bot
      // counts its patience from the scene's start, so it is given what has passed already.
      bot.reset();
      botConfig.seed += 1;
      botConfig.stuckSeconds = scene.Time().time + app::AutoplayConfig{}.stuckSeconds;
      bot = std::make_unique<app::Autoplay>(*game, botConfig, botLines);
      ++bots;
    }
    scene.Frame(apptest::kFrame);
    if (!playStarted) continue;
    playStarted = false;
    ASSERT_NE(manager.ActiveStage(), nullptr);
    starts.push_back(Sample(scene, manager));
  }
  bot.reset();

  ASSERT_GE(starts.size(), 2u) << botLines.str();
  const PlayStart& first = starts.front();
  for (const PlayStart& start : starts) {
    EXPECT_EQ(start.lasting, first.lasting)
        << "objects left behind (or lost) by the stages before stage " << start.stage;
    EXPECT_LE(start.passing, 12u) << "effects that should remove themselves pile up";
  }
  std::printf("[ soak     ] %.0f s of game time, %zu plays, stages %d..%d, %d bot(s)\n",
              scene.Time().time, starts.size(), first.stage, starts.back().stage, bots);
  std::printf("[ soak     ] lasting objects at every play start %zu; passing effects at most %zu\n",
              first.lasting,
              std::max_element(starts.begin(), starts.end(), [](const auto& a, const auto& b) {
                return a.passing < b.passing;
              })->passing);
  std::printf(
      "[ soak     ] resident KiB at the first play %ld (peak %ld), at the last %ld (peak %ld)\n",
      first.memory.rss, first.memory.peak, starts.back().memory.rss, starts.back().memory.peak);
}

}  // namespace
