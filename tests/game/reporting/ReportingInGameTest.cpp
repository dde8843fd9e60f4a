// The composed game hands the reporting package its context through the container, like the
// other outside services: a context a test binds before composition is the one the package's
// root and companions report with.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/PreferenceStore.h"
#include "game/reporting/Accessor.h"
#include "game/reporting/EveryDay.h"
#include "game/reporting/ReportingHarness.h"
#include "game/reporting/ReportingSetup.h"
#include "game/support/GameFixture.h"
#include "platform/identity/AdvertisingIdentifier.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDir.h"

namespace {

// Initialised from the start, with no deferred app link: the referrer is known in the first
// frame.
class ReadySocialSdk : public platform::SocialSdk {
 public:
  void Init(InitCallback) override {}
  bool IsInitialized() const override { return true; }
  void FetchDeferredAppLinkData(AppLinkCallback callback) override { callback({}); }
};

TEST(ReportingInGame, ThePackageReportsWithTheContextTheGamesContainerHolds) {
  reportingtest::LogCapture quiet;
  testsupport::LoopbackHttpServer server(testsupport::CannedAnswer(200, "ok"));
  reportingtest::Device device;
  engine::PreferenceStore prefs(device.dataDir.Path());
  platform::DesktopAdvertisingIdentifier advertising;
  ReadySocialSdk social;
  std::unique_ptr<Tavilo::ReportingContext> context;

  testsupport::TempDir data;
  testsupport::GameConfig config = testsupport::RealAssetsConfig(data.Path());
  config.reportingServer = "";  // the game's own context would send nothing
  config.reportingContext = [&](engine::HttpClient& http) -> Tavilo::ReportingContext& {
    Tavilo::ReportingConfig reporting;
    reporting.reportingServer = server.Url("");
    context = std::make_unique<Tavilo::ReportingContext>(
        Tavilo::ReportingContext{{prefs, http, device.device, advertising, device.package,
                                  device.locale, device.clock, social},
                                 reporting});
    return *context;
  };
  auto game = testsupport::ComposeGame(config);
  ASSERT_TRUE(game);
  ASSERT_TRUE(context);

  engine::Scene& scene = game->GetScene();
  engine::HttpClient& http = game->GetContainer().Resolve<engine::HttpClient>();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((server.Requests().empty() || http.PendingCount() > 0) &&
         std::chrono::steady_clock::now() < end) {
    scene.Frame(testsupport::kFrame);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(server.Requests().size(), 1u) << "the report went out with the bound context";
  EXPECT_EQ(server.Requests()[0].target, "/client/access");
  EXPECT_EQ(prefs.GetString(Tavilo::Accessor::lastAccess, ""), "2024-03-05")
      << "its success is kept in that context's preferences";
  game.reset();
  Tavilo::EveryDay::ResetInstance();
}

}  // namespace
