// The autoplay bot and the touch front throw by one aim rule: every release the bot makes puts
// the game's aim on the very point the bot solved the rule for, whatever the rule's settings.
// The bot plays the composed game through its fingers; the rule's swipe factor is changed
// through a copy of the designer settings, as a designer asking the simulator "what if" would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "app/Autoplay.h"
#include "app/support/AppFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/reactive/Subscription.h"
#include "game/core/GameSettings.h"
#include "game/darts/Aim.h"
#include "game/darts/AimRule.h"
#include "game/darts/LineThrowGauge.h"
#include "game/darts/UserInputHandler.h"
#include "game/feedback/MainCam.h"
#include "game/world/PlayEvents.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The real assets with the swipe factor of settings.json multiplied by `factor`: every other
// entry is a link to the real one.
void WriteAssetsWithSwipeFactor(const fs::path& dir, float factor) {
  const fs::path real = POPFIELD_ASSET_DIR;
  for (const fs::directory_entry& entry : fs::directory_iterator(real))
    if (entry.path().filename() != "settings.json")
      fs::create_symlink(entry.path(), dir / entry.path().filename());
  std::ifstream in(real / "settings.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string key = "\"swipeDelta\": ";
  const size_t at = text.find(key);
  ASSERT_NE(at, std::string::npos);
  const size_t end = text.find_first_of(",\n}", at);
  const float value = std::stof(text.substr(at + key.size(), end - at - key.size()));
  std::ofstream(dir / "settings.json")
      << text.substr(0, at + key.size()) << value * factor << text.substr(end);
}

glm::vec2 Flat(const glm::vec3& v) {
  return {v.x, v.z};
}

TEST(AutoplayAim, EveryReleaseOfTheBotPutsTheAimWhereItSolvedTheRuleFor) {
  struct Case {
    const char* name;
    float swipeFactor;
  };
  for (const Case& c : {Case{"the designers' rule", 1.0f}, Case{"swipe halved", 0.5f},
                        Case{"swipe doubled", 2.0f}}) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir assets, data;
    WriteAssetsWithSwipeFactor(assets.Path(), c.swipeFactor);
    app::GameAppConfig config = apptest::RealAssetsConfig(data.Path());
    config.assetDir = assets.Path();
    auto game = apptest::ComposeGame(config);
    ASSERT_TRUE(game);
    engine::Scene& scene = game->GetScene();
    engine::Container& container = game->GetContainer();
    const game::GameSettings& settings = container.Resolve<game::GameSettings>();
    const game::Aim& aim = container.Resolve<game::Aim>();
    const engine::Camera& camera = *container.Resolve<game::MainCam>().Camera();
    const game::LineThrowGauge& gauge =
        *container.Resolve<game::UserInputHandler>()._lineThrowGauge;

    app::AutoplayConfig botConfig;
    botConfig.stages = 1;
    botConfig.aimError = 0;  // the bot lifts exactly where it solved for
    std::ostringstream botLines;
    app::Autoplay bot(*game, botConfig, botLines);
    // Seen the moment the dart leaves the hand: later in the frame the camera shakes and the
    // aim's body may move. `rule` is the aim rule applied to that release as the game saw it.
    int thrown = 0;
    glm::vec3 placed(0), rule(0);
    engine::Subscription onThrow = game::PlayEvents::Of(scene).thrown.Subscribe([&](engine::Unit) {
      ++thrown;
      placed = aim.GetObject().GetWorldPosition();
      if (const auto& release = bot.LastRelease())
        rule = game::AimRule::AimPoint(camera, release->screen, gauge.GetLineDistance(), settings,
                                       release->heldSeconds);
    });

    int checked = 0;
    while (bot.Step() && scene.Time().time < 400) {
      const int thrownBefore = thrown;
      scene.Frame(apptest::kFrame);
      const std::optional<app::ReleasePlan>& release = bot.LastRelease();
      // Only the frame the finger lifts in, and only a release that threw.
      if (!release || release->frame != scene.Time().frame || thrown == thrownBefore) continue;
      if (!release->solved) continue;
      ++checked;
      EXPECT_LT(glm::distance(Flat(placed), Flat(release->ground)), 1e-3f)
          << "release " << checked << ": the bot meant one point and the game aimed at another";
      EXPECT_LT(glm::distance(placed, rule), 1e-4f)
          << "release " << checked << ": the touch front did not aim by the rule";
    }
    EXPECT_TRUE(bot.Done()) << botLines.str();
    EXPECT_GE(checked, 3) << "too few releases to tell\n" << botLines.str();
  }
}

}  // namespace
