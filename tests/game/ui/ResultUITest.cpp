#include "game/ui/ResultUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../support/GameFixture.h"
#include "engine/core/Object.h"
#include "engine/core/Random.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"

namespace game {
namespace {

using testsupport::kFrame;

// The real game in play, brought to its result the way the in-game display or a dart does.
class ResultScreen : public ::testing::Test {
 protected:
  void SetUp() override { Compose(testsupport::RealAssetsConfig(data_.Path())); }
  void Compose(const testsupport::GameConfig& config) {
    subscription_ = {};
    game_.reset();
    engine::Random::Shared().Seed(3);
    game_ = testsupport::ComposeGame(config);
    ASSERT_TRUE(game_);
    Run(1.1f);
    Manager().gameStateSubject.Emit(GameStates::InGame);
    ASSERT_EQ(Manager().SubGameState(), SubGameStates::InGame_Play);
    screen_ = &game_->GetContainer().Resolve<ResultUI>();
    subscription_ = Manager().gameStateSubject.Subscribe([this](GameStates s) {
      if (s == GameStates::InGameNext) nextAt_.push_back(Now());
    });
  }

  GameManager& Manager() { return game_->GetGameManager(); }
  engine::Scene& Scene() { return game_->GetScene(); }
  double Now() { return Scene().Time().time; }
  void Run(float seconds) { testsupport::RunSeconds(Scene(), seconds); }
  void Frame() { Scene().Frame(kFrame); }

  void Finish(SubGameStates how) {
    Manager().subGameStateSubject.Emit(how);
    Manager().gameStateSubject.Emit(GameStates::Result);
    shownAt_ = Now();
  }
  engine::Object& Panel(bool success) {
    return (success ? screen_->_successPanel : screen_->_failPanel)->GetObject();
  }
  // Runs until `seconds` after the result appeared, noting the panel's largest scale.
  float RunUntil(double seconds, const engine::Object& panel) {
    float largest = 0;
    while (Now() < shownAt_ + seconds - 1e-6) {
      Frame();
      if (panel.IsActiveInHierarchy()) largest = std::max(largest, panel.GetLocalScale().x);
    }
    return largest;
  }
  // Where a finger presses the button bound to `method`.
  std::optional<glm::vec2> ButtonCentre(const std::string& method) {
    auto& ui = engine::UiSystem::Of(Scene());
    for (const engine::UiElement& element : ui.Layout()) {
      if (!element.button) continue;
      for (const engine::ClickBinding& binding : element.button->onClick)
        if (binding.method == method) {
          glm::vec2 sum(0);
          for (const glm::vec2& corner : element.ScreenCorners()) sum += corner;
          return sum * 0.25f;
        }
    }
    return std::nullopt;
  }

  // A finger's tap: down, a frame, up, a frame.
  void Tap(glm::vec2 at) {
    auto& touches = engine::TouchInput::Of(Scene());
    touches.PushDown(0, at);
    Frame();
    touches.PushUp(0, at);
    Frame();
  }
  // The stored stage set and its adverts prepared in the lobby (the ad network starts and fills
  // what the hub asks for), then a failed attempt at it.
  void FailAt(int stage, float lobbySeconds = 2.0f) {
    Data().CurrentStage(stage);
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    Run(lobbySeconds);
    Manager().gameStateSubject.Emit(GameStates::InGame);
    Finish(SubGameStates::InGame_Fail);
  }
  DataManager& Data() { return game_->GetContainer().Resolve<DataManager>(); }
  bool SkipShown() { return Scene().Find("Canvas/Result/Fail/Skip")->IsActiveInHierarchy(); }

  testsupport::TempDir data_;
  std::unique_ptr<testsupport::TestGame> game_;
  ResultUI* screen_ = nullptr;
  engine::Subscription subscription_;
  std::vector<double> nextAt_;
  double shownAt_ = 0;
};

TEST_F(ResultScreen, ASuccessShowsTheFanfareAndPopsItsPanelAtOnce) {
  EXPECT_FALSE(screen_->GetObject().IsActiveSelf());
  Finish(SubGameStates::InGame_Success);
  EXPECT_TRUE(screen_->GetObject().IsActiveSelf());
  EXPECT_TRUE(screen_->_fanfare->IsActiveSelf());
  EXPECT_TRUE(screen_->_bg->IsActiveSelf());
  EXPECT_TRUE(Panel(true).IsActiveSelf());
  EXPECT_FALSE(Panel(false).IsActiveSelf());
  const float peak = RunUntil(0.55, Panel(true));
  EXPECT_NEAR(peak, ResultUI::kSuccessPop, 0.02f);
  EXPECT_FALSE(screen_->PreparedNext()) << "not before the pop has settled";
  RunUntil(0.62, Panel(true));
  EXPECT_TRUE(screen_->PreparedNext());
  EXPECT_FLOAT_EQ(Panel(true).GetLocalScale().x, 1.0f);
}

TEST_F(ResultScreen, AFailureShowsItsPanelHalfASecondLaterWithoutFanfare) {
  Finish(SubGameStates::InGame_Fail);
  EXPECT_TRUE(screen_->GetObject().IsActiveSelf());
  RunUntil(0.48, Panel(false));
  EXPECT_FALSE(Panel(false).IsActiveSelf());
  EXPECT_FALSE(screen_->_fanfare->IsActiveSelf());
  const float peak = RunUntil(1.05, Panel(false));
  EXPECT_TRUE(Panel(false).IsActiveSelf());
  EXPECT_NEAR(peak, ResultUI::kFailPop, 0.02f);
  EXPECT_FALSE(screen_->PreparedNext());
  RunUntil(1.12, Panel(false));
  EXPECT_TRUE(screen_->PreparedNext());
  EXPECT_FALSE(screen_->_fanfare->IsActiveSelf());
}

TEST_F(ResultScreen, NextAnswersOnceTheTenthOfASecondAfterTheAcceptedPress) {
  Finish(SubGameStates::InGame_Success);
  RunUntil(0.3, Panel(true));
  screen_->OnClickNext();  // too early: ignored
  RunUntil(0.7, Panel(true));
  EXPECT_TRUE(nextAt_.empty());
  const double pressed = Now();
  screen_->OnClickNext();
  screen_->OnClickNext();  // a double press
  EXPECT_FALSE(screen_->PreparedNext());
  while (Now() < pressed + 0.5) Frame();
  ASSERT_EQ(nextAt_.size(), 1u);
  EXPECT_NEAR(nextAt_[0] - pressed, ResultUI::kNextDelay, kFrame + 1e-6);
  EXPECT_FALSE(screen_->GetObject().IsActiveSelf()) << "leaving the result hides the screen";
}

TEST_F(ResultScreen, RetryAfterAFailureLeadsOnByItself) {
  Finish(SubGameStates::InGame_Fail);
  RunUntil(1.2, Panel(false));
  const int stage = Manager().CurrentStage();
  const double pressed = Now();
  screen_->OnClickReTry();
  screen_->OnClickSkip();
  screen_->OnClickReTry();
  while (Now() < pressed + 0.5) Frame();
  ASSERT_EQ(nextAt_.size(), 1u);
  EXPECT_NEAR(nextAt_[0] - pressed, ResultUI::kNextDelay, kFrame + 1e-6);
  EXPECT_EQ(Manager().CurrentStage(), stage) << "the same stage again";
}

TEST_F(ResultScreen, LeavingTheResultHidesEverythingAndDisarms) {
  Finish(SubGameStates::InGame_Success);
  RunUntil(0.7, Panel(true));
  ASSERT_TRUE(screen_->PreparedNext());
  Manager().gameStateSubject.Emit(GameStates::Lobby);
  EXPECT_FALSE(screen_->GetObject().IsActiveSelf());
  EXPECT_FALSE(screen_->_fanfare->IsActiveSelf());
  EXPECT_FALSE(screen_->_bg->IsActiveSelf());
  EXPECT_FALSE(Panel(true).IsActiveSelf());
  EXPECT_FALSE(Panel(false).IsActiveSelf());
  EXPECT_FALSE(screen_->PreparedNext());
  screen_->OnClickNext();
  Run(0.3f);
  EXPECT_TRUE(nextAt_.empty());
}

TEST_F(ResultScreen, ItsButtonsAnswerATapOfTheFinger) {
  Finish(SubGameStates::InGame_Success);
  RunUntil(0.7, Panel(true));
  const std::optional<glm::vec2> next = ButtonCentre("OnClickNext");
  ASSERT_TRUE(next) << "the success panel shows a Next button";
  EXPECT_FALSE(ButtonCentre("OnClickReTry")) << "the failure panel is hidden";
  auto& touches = engine::TouchInput::Of(Scene());
  touches.PushDown(0, *next);
  Frame();
  EXPECT_EQ(Manager().ActiveDart(), nullptr) << "a tap on the screen picks up no dart";
  touches.PushUp(0, *next);
  Frame();
  Run(0.2f);
  EXPECT_EQ(nextAt_.size(), 1u);
}

// Skip on the failure panel asks for a rewarded video; its close skips to the next stage through
// the lobby. It is there only while a video is ready: rewarded videos are prepared from stage 1.
TEST_F(ResultScreen, SkipOnTheFailurePanelPlaysARewardedVideoThatSkipsTheStage) {
  struct Case {
    int stage;
    bool videoReady;
  };
  for (const Case& c : {Case{0, false}, Case{4, true}}) {
    SCOPED_TRACE(::testing::Message() << "stage " << c.stage);
    FailAt(c.stage);
    RunUntil(1.2, Panel(false));
    ASSERT_TRUE(screen_->PreparedNext());
    ASSERT_TRUE(ButtonCentre("OnClickReTry"));
    const std::optional<glm::vec2> skip = ButtonCentre("OnClickSkip");
    EXPECT_EQ(skip.has_value(), c.videoReady) << "the skip control shows only with a video ready";
    if (!skip) continue;
    std::vector<GameStates> heard;
    auto watch = Manager().gameStateSubject.Subscribe([&](GameStates s) { heard.push_back(s); });
    Tap(*skip);
    Run(6.0f);  // a headless advert closes itself after a few seconds
    EXPECT_EQ(heard, std::vector<GameStates>{GameStates::Lobby});
    EXPECT_EQ(Data().CurrentStage(), c.stage + 1);
  }
}

// Skip is guarded like Next and Retry: a press while the panel still pops is ignored, and the
// first accepted press of Retry or Skip is the only one, however quickly the other follows.
TEST_F(ResultScreen, SkipAndRetryExcludeEachOtherAndWaitForThePanel) {
  struct Case {
    const char* presses;
    std::vector<std::string> methods;
    double pressedAt;  // seconds after the result appeared
    std::vector<GameStates> heard;
    int stagesOn;
  };
  const std::vector<Case> cases = {
      {"retry, then skip at once",
       {"OnClickReTry", "OnClickSkip"},
       1.2,
       {GameStates::InGameNext},
       0},
      {"skip, then retry at once", {"OnClickSkip", "OnClickReTry"}, 1.2, {GameStates::Lobby}, 1},
      {"skip twice", {"OnClickSkip", "OnClickSkip"}, 1.2, {GameStates::Lobby}, 1},
      {"skip during the pop", {"OnClickSkip"}, 0.9, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presses);
    FailAt(4);
    RunUntil(c.pressedAt, Panel(false));
    std::vector<glm::vec2> at;
    for (const std::string& method : c.methods) {
      const std::optional<glm::vec2> centre = ButtonCentre(method);
      ASSERT_TRUE(centre) << method;
      at.push_back(*centre);
    }
    // The ways on from the result (InGameNext starts play again at once, inside its delivery).
    std::vector<GameStates> heard;
    auto watch = Manager().gameStateSubject.Subscribe([&](GameStates s) {
      if (s == GameStates::InGameNext || s == GameStates::Lobby) heard.push_back(s);
    });
    const int stage = Data().CurrentStage();
    for (const glm::vec2& press : at) Tap(press);  // the second within 0.1 s of the first
    Run(6.0f);
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(Data().CurrentStage(), stage + c.stagesOn);
    if (c.heard.empty()) {
      EXPECT_EQ(Manager().GameState(), GameStates::Result);
      EXPECT_TRUE(screen_->PreparedNext()) << "the panel answers once it has settled";
    }
  }
}

// The skip control follows the advert: hidden while the video is still loading, shown once it
// is ready, hidden again while it plays.
TEST_F(ResultScreen, SkipShowsOnlyWhileARewardedVideoIsReady) {
  FailAt(4, 0.1f);  // the video is asked for now and takes a second to load
  RunUntil(0.6, Panel(false));
  ASSERT_TRUE(Panel(false).IsActiveInHierarchy());
  EXPECT_FALSE(SkipShown()) << "not ready yet";
  RunUntil(1.6, Panel(false));
  EXPECT_TRUE(SkipShown()) << "ready";
  const std::optional<glm::vec2> skip = ButtonCentre("OnClickSkip");
  ASSERT_TRUE(skip);
  Tap(*skip);
  Frame();
  EXPECT_FALSE(SkipShown()) << "the video is on screen";
}

// A video that cannot be displayed grants no skip; the panel takes presses again.
TEST_F(ResultScreen, AVideoThatFailsToDisplayLeavesThePanelUsable) {
  testsupport::GameConfig config = testsupport::RealAssetsConfig(data_.Path());
  config.ads.displayFailureRate = 1.0;
  Compose(config);
  FailAt(4);
  RunUntil(1.2, Panel(false));
  const std::optional<glm::vec2> skip = ButtonCentre("OnClickSkip");
  const std::optional<glm::vec2> retry = ButtonCentre("OnClickReTry");
  ASSERT_TRUE(skip);
  ASSERT_TRUE(retry);
  Tap(*skip);
  Run(1.0f);
  EXPECT_EQ(Manager().GameState(), GameStates::Result);
  EXPECT_EQ(Data().CurrentStage(), 4) << "no skip";
  EXPECT_TRUE(screen_->PreparedNext());
  Tap(*retry);
  Run(0.3f);
  EXPECT_EQ(nextAt_.size(), 1u) << "retry still answers";
}

}  // namespace
}  // namespace game
