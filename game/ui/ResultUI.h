// The result screen: shown on Result with the success panel (and its fanfare) at once, or the
// failure panel half a second later, each popping in; its buttons answer once the panel has
// settled. A clear's panel then counts its figures in and lands its stars one by one, each earned
// star on a rising pop; the stars are kept as the stage's best, and the next button names the
// stage it leads to. Next asks the service hub for an interstitial and otherwise goes on to the
// next stage itself; Retry always goes on itself; Skip, offered on the failure panel only while a
// rewarded video is ready, plays one, whose close skips the stage. The three share one guard: the
// first accepted press is the only one. Any other state hides and disarms the screen.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Container.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subscription.h"
#include "engine/tween/Sequence.h"
#include "engine/ui/Button.h"
#include "game/core/GameStates.h"
#include "game/ui/StageStars.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace game {

class AudioHandler;
class DataManager;
class GameManager;
class InGameUI;
class ThirdPartyManager;

class ResultUI : public engine::Component,
                 public engine::Initializable,
                 public engine::ClickReceiver {
 public:
  static constexpr float kSuccessPop = 1.3f;
  static constexpr float kFailPop = 1.1f;
  static constexpr float kFailDelay = 0.5f;
  static constexpr float kPopSeconds = 0.3f;  // each half of the pop
  static constexpr float kNextDelay = 0.1f;
  // A clear's count-in, from the result: the figures count up from zero together, then the stars
  // land one after another, each growing past its size and settling.
  static constexpr float kFiguresFrom = 0.1f;
  static constexpr float kFiguresSeconds = 0.4f;
  static constexpr float kStarsFrom = 0.2f;
  static constexpr float kStarSpacing = 0.16f;
  static constexpr float kStarGrowSeconds = 0.12f;
  static constexpr float kStarSettleSeconds = 0.08f;
  static constexpr float kStarOvershoot = 1.35f;
  // The burst of rays behind a clear's panel turns this fast while it is shown.
  static constexpr float kRaysDegreesPerSecond = 18.0f;
  // Everything of the count-in has come to rest by then.
  static constexpr float kCountInEnd =
      kStarsFrom + (kMaxStars - 1) * kStarSpacing + kStarGrowSeconds + kStarSettleSeconds;

  void Inject(engine::Container& container) override;
  // Listens to the game state and to rewarded videos that fail to display (once, after
  // composition).
  void Initialize() override;

  void OnClickNext();
  void OnClickReTry();
  void OnClickSkip();
  // The buttons' designer bindings: "OnClickNext", "OnClickReTry", "OnClickSkip".
  void OnClick(std::string_view method, std::string_view argument) override;

  // True from the moment a panel has finished appearing until a press is accepted.
  bool PreparedNext() const { return _preparedNext; }
  // The stars of the clear shown last (0 before any).
  int Stars() const { return _stars; }

  // Designer-set (the scene).
  engine::Ref<engine::Object> _fanfare;
  engine::Ref<engine::RectTransform> _successPanel;
  engine::Ref<engine::RectTransform> _failPanel;
  engine::Ref<engine::Object> _bg;
  engine::Ref<engine::Object> _skipButton;  // shown only while a rewarded video is ready
  // What the played stage came to, written when the result is shown: its number, the darts it
  // took and its longest combo (each optional).
  engine::Ref<engine::Text> _stageValue;
  engine::Ref<engine::Text> _dartsValue;
  engine::Ref<engine::Text> _comboValue;
  // The stars, left to right, each tinted as earned or not (each optional), and the next
  // button's label, which names the next stage.
  engine::Ref<engine::Image> _star1;
  engine::Ref<engine::Image> _star2;
  engine::Ref<engine::Image> _star3;
  engine::Ref<engine::Text> _nextLabel;
  engine::Ref<engine::Object> _rays;  // shown and turning with a clear's panel (optional)
  StarThresholds _starThresholds;     // "_threeStarsDartsPerBalloon", "_twoStarsDartsPerBalloon"
  glm::vec4 _starEarnedColor{1.0f, 0.78f, 0.16f, 1.0f};
  glm::vec4 _starMissedColor{0.84f, 0.86f, 0.9f, 1.0f};

 protected:
  // While the screen is shown: the skip control follows the rewarded video's readiness, and the
  // rays turn.
  void OnUpdate() override;

 private:
  void OnGameStateChange(GameStates state);
  void ShowSkipWhenReady();
  void DrawResultPanel(engine::RectTransform* target, float size);
  void Show(bool shown);
  void DrawFigures(bool cleared);
  // Scores the clear, keeps its stars and starts the count-in.
  void RewardClear();
  void CountIn(engine::Text* text, int value);

  engine::Required<DataManager> _dataManager;
  AudioHandler* _audio = nullptr;  // optional: without it the count-in is silent
  int _stars = 0;
  float _raysAngle = 0;  // degrees
  engine::Sequence _countIn;
  engine::Required<GameManager> _gameManager;
  engine::Required<ThirdPartyManager> _thirdPartyManager;
  InGameUI* _inGameUI = nullptr;  // optional: the figures stay as the scene wrote them without it
  bool _preparedNext = false;
  // A skip's video was put up and has neither closed nor failed to display.
  bool _awaitingReward = false;
  engine::Sequence _panelPop;
  engine::Subscription _stateSubscription;
  engine::Subscription _rewardFailedSubscription;
};

}  // namespace game
