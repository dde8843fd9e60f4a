// The settings panels of the shipped scene against a finger: a tap beside an open panel closes
// it and does nothing else (no play, no dart, no other control), a tap on the panel itself keeps
// it open, and once it is closed the playfield answers again.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/di/Container.h"
#include "engine/input/TouchInput.h"
#include "engine/reactive/Subscription.h"
#include "engine/ui/UiSystem.h"
#include "game/hub/GameManager.h"
#include "game/world/PlayEvents.h"
#include "platform/browser/BrowserOpener.h"

namespace game {
namespace {

using testsupport::kFrame;

const std::string kLobbyPanel = "Canvas/Lobby/Panel";
const std::string kSettingsPanel = "Canvas/Settings";

class SettingsPanelTap : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::GameConfig config = testsupport::RealAssetsConfig(data_.Path());
    config.browser = &browser_;
    game_ = testsupport::ComposeGame(config);
    ASSERT_TRUE(game_);
    testsupport::RunSeconds(Scene(), 1.2f);
    ASSERT_EQ(Manager().GameState(), GameStates::Lobby);
    throws_ = PlayEvents::Of(Scene()).thrown.Subscribe([this](engine::Unit) { ++thrown_; });
  }

  engine::Scene& Scene() { return game_->GetScene(); }
  GameManager& Manager() { return game_->GetGameManager(); }
  engine::Object& Get(const std::string& path) {
    engine::Object* found = Scene().Find(path);
    EXPECT_NE(found, nullptr) << path;
    return found ? *found : Scene().CreateObject("missing " + path);
  }
  bool Shown(const std::string& path) { return Get(path).IsActiveInHierarchy(); }
  std::optional<glm::vec2> CentreOf(const std::string& path) {
    const engine::Object* object = &Get(path);
    for (const engine::UiElement& e : engine::UiSystem::Of(Scene()).Layout())
      if (e.object == object) return (e.ScreenCorners()[0] + e.ScreenCorners()[2]) * 0.5f;
    return std::nullopt;
  }
  // A finger down at `at`, held for `frames` frames, lifted there.
  void Tap(glm::vec2 at, int frames = 0) {
    auto& touches = engine::TouchInput::Of(Scene());
    touches.PushDown(0, at);
    for (int i = 0; i < frames; ++i) {
      Scene().Frame(kFrame);
      touches.PushMove(0, at);
    }
    touches.PushUp(0, at);
    Scene().Frame(kFrame);
    Scene().Frame(kFrame);
  }
  void OpenLobbyPanel() {
    const std::optional<glm::vec2> button = CentreOf("Canvas/Lobby/Settings Button");
    ASSERT_TRUE(button);
    Tap(*button);
    ASSERT_TRUE(Shown(kLobbyPanel)) << "the settings button opens the panel";
  }

  testsupport::TempDir data_;
  platform::RecordingBrowserOpener browser_;
  std::unique_ptr<testsupport::TestGame> game_;
  engine::Subscription throws_;
  int thrown_ = 0;
};

TEST_F(SettingsPanelTap, ATapBesideTheOpenLobbyPanelClosesItAndDoesNothingElse) {
  struct Case {
    const char* where;
    glm::vec2 at;         // or, when `element` is set, the centre of that element
    std::string element;  // found once the panel is open
    int heldFrames;
    bool staysOpen;
  };
  const Case cases[] = {
      {"a quick tap on the playfield below", {270, 820}, "", 0, false},
      {"a held finger on the playfield below", {200, 860}, "", 20, false},
      {"on the balloons above", {270, 250}, "", 0, false},
      {"on the social button", {}, "Canvas/Lobby/Social Button", 0, false},
      {"on the promotion tile", {}, "Canvas/Lobby/CrossPromotion", 0, false},
      {"on the panel's title", {}, kLobbyPanel + "/Title", 0, true},
      {"on the panel's empty corner", {80, 630}, "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    if (Manager().GameState() != GameStates::Lobby)
      Manager().gameStateSubject.Emit(GameStates::Lobby);
    thrown_ = 0;
    browser_.opened.clear();
    OpenLobbyPanel();
    std::optional<glm::vec2> at = c.at;
    if (!c.element.empty()) at = CentreOf(c.element);
    ASSERT_TRUE(at) << c.element << " is laid out";
    Tap(*at, c.heldFrames);
    EXPECT_EQ(Shown(kLobbyPanel), c.staysOpen);
    EXPECT_EQ(Manager().GameState(), GameStates::Lobby) << "play does not start";
    EXPECT_EQ(Manager().ActiveDart(), nullptr) << "no dart is picked up";
    EXPECT_EQ(thrown_, 0);
    EXPECT_TRUE(browser_.opened.empty()) << "no control under the tap answers";
    if (c.staysOpen) Tap(glm::vec2(270, 820));  // closed for the next case
  }
  ASSERT_FALSE(Shown(kLobbyPanel));
  Tap(glm::vec2(270, 820));
  EXPECT_EQ(Manager().GameState(), GameStates::InGame) << "with the panel closed, a tap plays";
  EXPECT_EQ(thrown_, 1);
}

// The second settings panel, shown over the lobby, closes the same way.
TEST_F(SettingsPanelTap, ATapBesideTheSecondSettingsPanelClosesIt) {
  Get(kSettingsPanel).SetActive(true);
  Scene().Frame(kFrame);
  const std::optional<glm::vec2> title = CentreOf(kSettingsPanel + "/Title");
  ASSERT_TRUE(title);
  Tap(*title);
  EXPECT_TRUE(Shown(kSettingsPanel)) << "a tap on the panel keeps it";
  Tap(glm::vec2(270, 820));
  EXPECT_FALSE(Shown(kSettingsPanel));
  EXPECT_EQ(Manager().GameState(), GameStates::Lobby);
  EXPECT_EQ(thrown_, 0);
}

}  // namespace
}  // namespace game
