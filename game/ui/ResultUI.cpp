#include "game/ui/ResultUI.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/tween/ObjectTweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/SomeUtils.h"
#include "game/feedback/AudioHandler.h"
#include "game/hub/DataManager.h"
#include "game/hub/GameManager.h"
#include "game/services/ThirdPartyManager.h"
#include "game/ui/InGameUI.h"

namespace game {

namespace {

void SetShown(engine::Object* object, bool shown) {
  if (object) object->SetActive(shown);
}

engine::Object* ObjectOf(engine::RectTransform* rect) {
  return rect ? &rect->GetObject() : nullptr;
}

}  // namespace

void ResultUI::Inject(engine::Container& container) {
  _gameManager.Resolve(container);
  _thirdPartyManager.Resolve(container);
  _dataManager.Resolve(container);
  _audio = container.TryResolve<AudioHandler>();
  _inGameUI = container.TryResolve<InGameUI>();
}

void ResultUI::Initialize() {
  _stateSubscription =
      _gameManager->gameStateSubject.Subscribe([this](GameStates s) { OnGameStateChange(s); });
  // A skip whose video cannot be displayed leads nowhere: the panel that waited for its close
  // takes presses again (retry, or skip once a video is ready).
  _rewardFailedSubscription =
      _thirdPartyManager->rewardVideoFailedSubject.Subscribe([this](engine::Unit) {
        if (!_awaitingReward) return;
        _awaitingReward = false;
        _preparedNext = true;
      });
}

void ResultUI::OnUpdate() {
  ShowSkipWhenReady();
  engine::Object* rays = _rays.Get();
  if (!rays || !rays->IsActiveSelf()) return;
  _raysAngle = std::fmod(_raysAngle + kRaysDegreesPerSecond * GetScene().Time().deltaTime, 360.0f);
  rays->SetLocalRotation(glm::angleAxis(glm::radians(_raysAngle), glm::vec3(0, 0, 1)));
}

void ResultUI::ShowSkipWhenReady() {
  SetShown(_skipButton.Get(), _thirdPartyManager->IsRewardReady());
}

void ResultUI::Show(bool shown) {
  GetObject().SetActive(shown);
}

void ResultUI::OnGameStateChange(GameStates state) {
  if (state == GameStates::Result) {
    Show(true);
    DrawFigures(_gameManager->SubGameState() == SubGameStates::InGame_Success);
    if (_gameManager->SubGameState() == SubGameStates::InGame_Success) {
      SetShown(_fanfare.Get(), true);
      SetShown(_rays.Get(), true);
      DrawResultPanel(_successPanel.Get(), kSuccessPop);
      RewardClear();
    } else {
      SomeUtils::timer(*this, kFailDelay, [this] { DrawResultPanel(_failPanel.Get(), kFailPop); });
    }
    return;
  }
  // A pop still under way must not arm the buttons of a hidden screen.
  if (_panelPop.IsActive()) _panelPop.Kill();
  if (_countIn.IsActive()) _countIn.Kill();
  Show(false);
  SetShown(_fanfare.Get(), false);
  SetShown(_rays.Get(), false);
  SetShown(ObjectOf(_successPanel.Get()), false);
  SetShown(ObjectOf(_failPanel.Get()), false);
  SetShown(_bg.Get(), false);
  _preparedNext = false;
  _awaitingReward = false;
}

// A clear has already raised the stored stage number when the result is shown: the stage that
// was played is the one before it.
void ResultUI::DrawFigures(bool cleared) {
  auto write = [](engine::Text* text, int value) {
    if (text) text->text = std::to_string(value);
  };
  write(_stageValue.Get(), _gameManager->CurrentStage() - (cleared ? 1 : 0));
  if (engine::Text* next = _nextLabel.Get())
    next->text = "NEXT: STAGE " + std::to_string(_gameManager->CurrentStage());
  if (!_inGameUI) return;
  write(_dartsValue.Get(), _inGameUI->DartsUsed());
  write(_comboValue.Get(), _inGameUI->BestCombo());
}

void ResultUI::RewardClear() {
  const int darts = _inGameUI ? _inGameUI->DartsUsed() : 0;
  const int balloons = _inGameUI ? _inGameUI->BalloonsCounted() : 0;
  _stars = StarsFor(darts, balloons, _starThresholds);
  _dataManager->KeepStageStars(_gameManager->CurrentStage() - 1, _stars);

  if (_countIn.IsActive()) _countIn.Kill();
  _countIn = engine::Tweens(*this).NewSequence(this);
  if (_inGameUI) {
    CountIn(_dartsValue.Get(), darts);
    CountIn(_comboValue.Get(), _inGameUI->BestCombo());
  }
  const std::array<engine::Image*, kMaxStars> stars = {_star1.Get(), _star2.Get(), _star3.Get()};
  for (int i = 0; i < kMaxStars; ++i) {
    engine::Image* star = stars[static_cast<size_t>(i)];
    if (!star) continue;
    const bool earned = i < _stars;
    star->color = earned ? _starEarnedColor : _starMissedColor;
    engine::Object& object = star->GetObject();
    object.SetLocalScale(glm::vec3(0));
    const float at = kStarsFrom + static_cast<float>(i) * kStarSpacing;
    // Each earned star lands on a pop a step higher than the last.
    if (earned && _audio)
      _countIn.InsertCallback(at, [this, i] {
        if (_audio) _audio->Play_pop(i + 1);
      });
    _countIn.Insert(at, engine::DoScale(object, earned ? kStarOvershoot : 1.0f, kStarGrowSeconds))
        .Insert(at + kStarGrowSeconds, engine::DoScale(object, 1.0f, kStarSettleSeconds));
  }
}

// The figure counts up from zero and ends on its value exactly, with a tick as it arrives.
void ResultUI::CountIn(engine::Text* text, int value) {
  if (!text) return;
  text->text = "0";
  if (value <= 0) return;
  auto shown = std::make_shared<float>(0.0f);
  _countIn
      .Insert(kFiguresFrom, engine::Tweens(*this).DoFloat(
                                [shown] { return *shown; },
                                [shown, text](float v) {
                                  *shown = v;
                                  text->text = std::to_string(static_cast<int>(std::lround(v)));
                                },
                                static_cast<float>(value), kFiguresSeconds, text))
      .InsertCallback(kFiguresFrom + kFiguresSeconds, [this, text, value] {
        text->text = std::to_string(value);
        if (_audio) _audio->Play_button();
      });
}

void ResultUI::DrawResultPanel(engine::RectTransform* target, float size) {
  SetShown(_bg.Get(), true);
  ShowSkipWhenReady();
  engine::Object* panel = ObjectOf(target);
  if (_panelPop.IsActive()) _panelPop.Kill();
  _panelPop = engine::Tweens(*this).NewSequence(this);
  if (panel) {
    panel->SetActive(true);
    _panelPop.Append(engine::DoScale(*panel, 0.0f, 0.0f))
        .Append(engine::DoScale(*panel, size, kPopSeconds))
        .Append(engine::DoScale(*panel, 1.0f, kPopSeconds));
  } else {
    // Without a panel the buttons still arm after the pop's time.
    _panelPop.AppendInterval(2 * kPopSeconds);
  }
  _panelPop.OnComplete([this] { _preparedNext = true; });
}

void ResultUI::OnClickNext() {
  if (!_preparedNext) return;
  _preparedNext = false;
  // A shown advert leads on by itself when it is dismissed.
  if (_thirdPartyManager->TryShowInterstial()) return;
  SomeUtils::timer(*this, kNextDelay,
                   [this] { _gameManager->gameStateSubject.Emit(GameStates::InGameNext); });
}

void ResultUI::OnClickReTry() {
  if (!_preparedNext) return;
  _preparedNext = false;
  SomeUtils::timer(*this, kNextDelay,
                   [this] { _gameManager->gameStateSubject.Emit(GameStates::InGameNext); });
}

// The failure panel's way past a stage the player is stuck on: a rewarded video, which the hub
// turns into the next stage through the lobby once it closes. Disarmed before the video is asked
// for, so that a retry pressed while it plays (or just before its close) cannot start the stage
// as well; with no video ready after all nothing happens and the panel stays armed.
void ResultUI::OnClickSkip() {
  if (!_preparedNext) return;
  _preparedNext = false;
  _awaitingReward = true;
  if (_thirdPartyManager->TryShowReward()) return;
  _awaitingReward = false;
  _preparedNext = true;
}

void ResultUI::OnClick(std::string_view method, std::string_view /*argument*/) {
  if (method == "OnClickNext") {
    OnClickNext();
  } else if (method == "OnClickReTry") {
    OnClickReTry();
  } else if (method == "OnClickSkip") {
    OnClickSkip();
  }
}

}  // namespace game
