// The reporting package takes its context from the container that composes its scene, so the
// order in which roots are made, and what else is composed or torn down on the same thread in
// between, cannot stop a report or send it with another game's services.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "game/reporting/Accessor.h"
#include "game/reporting/EveryDay.h"
#include "game/reporting/ReportingHarness.h"
#include "support/LoopbackHttpServer.h"

namespace {

using reportingtest::AppRun;
using reportingtest::Device;
using reportingtest::LogCapture;
using reportingtest::RunOptions;
using testsupport::LoopbackHttpServer;

// One game on this thread: its device, its reporting server and its composed scene, with the
// package's root not made yet.
struct Game {
  Game() : server(testsupport::CannedAnswer(200, "ok")) {
    RunOptions options;
    options.server = server.Url("");
    options.makeRoot = false;
    run = std::make_unique<AppRun>(device, options);
  }
  Device device;
  LoopbackHttpServer server;
  std::unique_ptr<AppRun> run;
};

TEST(EveryDayComposition, ARootReportsWithItsOwnScenesContextWhateverWasComposedInBetween) {
  struct Order {
    const char* name;
    bool inSceneData;  // the first game's scene file holds the root (dormant until brought to life)
    bool secondTornDown;  // the second game is gone before the first one's root is made
  };
  const Order orders[] = {
      {"made on first use after another game was composed", false, false},
      {"made on first use after another game was composed and torn down", false, true},
      {"in the scene data, brought to life after another game was composed", true, false},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    LogCapture log;
    Tavilo::EveryDay::ResetInstance();
    Game first;
    engine::Object* placed = nullptr;
    if (order.inSceneData) {
      placed = &first.run->scene.CreateDormantObject(std::string(Tavilo::EveryDay::kFullName));
      placed->AddComponent<Tavilo::EveryDay>();
    }
    auto second = std::make_unique<Game>();
    if (order.secondTornDown) second.reset();
    if (placed) first.run->scene.BringToLife(*placed);
    first.run->MakeRoot();
    if (placed) {
      EXPECT_EQ(&first.run->root->GetObject(), placed);
    }

    AppRun& run = *first.run;
    ASSERT_TRUE(run.root->accessor) << "the root has its companions";
    EXPECT_TRUE(run.StepUntil([&] {
      return first.server.Requests().size() == 1 && run.http.PendingCount() == 0;
    })) << "the first game's report reached its own server";
    EXPECT_EQ(run.prefs.GetString(Tavilo::Accessor::lastAccess, ""), "2024-03-05")
        << "and its success is stored in its own preferences";
    if (second) {
      EXPECT_TRUE(second->server.Requests().empty()) << "nothing went to the other game's server";
      EXPECT_FALSE(second->run->prefs.HasKey(Tavilo::Accessor::lastAccess));
    }
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
  }
}

// A composition that forgot the binding stops at once, with the container's line naming what is
// missing, instead of running a game that silently never reports.
TEST(EveryDayCompositionDeathTest, AComposedSceneWithoutTheReportingContextStopsAndNamesIt) {
  EXPECT_DEATH(
      {
        engine::Container container;
        engine::Scene scene;
        scene.SetInjector(container.MakeInjector());
        Tavilo::EveryDay::Instance(scene);
      },
      "nothing is bound to Tavilo::ReportingContext");
}

}  // namespace
