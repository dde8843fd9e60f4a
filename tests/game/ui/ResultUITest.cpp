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
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"

namespace game {
namespace {

using testsupport::kFrame;

// The real game in play, brought to its result the way the in-game display or a dart does.
class ResultScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Random::Shared().Seed(3);
    game_ = testsupport::ComposeGame(testsupport::RealAssetsConfig(data_.Path()));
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

  testsupport::TempDir data_;
  std::unique_ptr<app::GameApp> game_;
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
// the lobby. Without a video ready the press does nothing and the panel stays.
TEST_F(ResultScreen, SkipOnTheFailurePanelPlaysARewardedVideoThatSkipsTheStage) {
  DataManager& data = game_->GetContainer().Resolve<DataManager>();
  struct Case {
    int stage;
    bool videoReady;  // rewarded videos are prepared from stage 1
  };
  for (const Case& c : {Case{0, false}, Case{4, true}}) {
    SCOPED_TRACE(::testing::Message() << "stage " << c.stage);
    data.CurrentStage(c.stage);
    Manager().gameStateSubject.Emit(GameStates::Lobby);
    Run(2.0f);  // the ad network starts and fills what the hub asked for
    Manager().gameStateSubject.Emit(GameStates::InGame);
    Finish(SubGameStates::InGame_Fail);
    RunUntil(1.0, Panel(false));
    const std::optional<glm::vec2> skip = ButtonCentre("OnClickSkip");
    ASSERT_TRUE(skip) << "the failure panel shows a skip control";
    std::vector<GameStates> heard;
    auto watch = Manager().gameStateSubject.Subscribe([&](GameStates s) { heard.push_back(s); });
    auto& touches = engine::TouchInput::Of(Scene());
    touches.PushDown(0, *skip);
    Frame();
    touches.PushUp(0, *skip);
    Frame();
    Run(6.0f);  // a headless advert closes itself after a few seconds
    if (c.videoReady) {
      EXPECT_EQ(heard, std::vector<GameStates>{GameStates::Lobby});
      EXPECT_EQ(data.CurrentStage(), c.stage + 1);
    } else {
      EXPECT_TRUE(heard.empty());
      EXPECT_EQ(Manager().GameState(), GameStates::Result);
      EXPECT_EQ(data.CurrentStage(), c.stage);
    }
  }
}

}  // namespace
}  // namespace game
