// The in-game display over play: the combo text that pops up at every burst (and punches while a
// chain goes on), and the two clear sequences, which take play out of InGame_Play, celebrate
// with a chime, clear the darts away and then either sweep to the second sub-stage under a
// sliding next-stage title, or fade the splashes and hand the cleared stage to the result screen,
// which opens on the result's jingle (a clear's or a failure's).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/di/Container.h"
#include "engine/di/Required.h"
#include "engine/reactive/Subscription.h"
#include "engine/tween/Sequence.h"
#include "game/core/GameStates.h"

namespace engine {
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace game {

class AudioHandler;
class GameManager;
class StageManager;

class InGameUI : public engine::Component, public engine::Initializable {
 public:
  // Times within the clear sequences, from the call.
  static constexpr float kClearActionTime = 1.2f;  // darts removed, sweep or splash fade begins
  static constexpr float kSweepSeconds = 1.5f;
  static constexpr float kSubStageTitleEnd = 2.7f;
  static constexpr float kStageClearEnd = 3.0f;

  void Inject(engine::Container& container) override;
  // Listens to the game state (once, after composition).
  void Initialize() override;

  // "combo N" for the N-th burst in a row, popping in and fading over 2 s.
  void ComboReaction(int cnt);
  void OnClearSubStage();
  void OnClearStage();

  // The stage played since the last InGame, for the result screen: the darts handed out over
  // both sub-stages (those of a sub-stage still in play included) and the longest combo.
  int DartsUsed() const;
  // The balloons that had to burst over the same sub-stages, what the darts are judged against.
  int BalloonsCounted() const;
  int BestCombo() const { return _bestCombo; }

  // Designer-set.
  engine::Ref<engine::RectTransform> _celebration;  // carries the celebration Image
  std::vector<std::shared_ptr<const engine::Sprite>> _celebrationSprites;
  std::shared_ptr<const engine::Sprite> _oneshotSprite;
  // The title's horizontal offset is its screen position: lay it out anchored at the left edge of
  // the full-screen canvas.
  engine::Ref<engine::RectTransform> _nextStageTitle;
  engine::Ref<engine::Text> _comboText;

 private:
  void OnGameStateChange(GameStates gameState);
  std::shared_ptr<const engine::Sprite> GetCelebrationSprite();
  // Shows the celebration picture at scale 0, white, at the picture's own size; its image or none.
  engine::Image* PrepareCelebration();
  // The celebration's pop and hold, appended to `sequence`; ends transparent at t = 1.2.
  void AppendCelebration(engine::Sequence& sequence, engine::Image* image);
  float ScreenWidth() const;
  void Show(bool shown);

  engine::Required<GameManager> _gameManager;
  engine::Required<StageManager> _stageManager;
  // Adds the active sub-stage's darts to the stage's count, once per sub-stage.
  void CountDarts();

  AudioHandler* _audio = nullptr;  // optional: without it the clears and results are silent
  GameStates _gameState = GameStates::GameLoading;
  int _dartsCounted = 0;     // of the sub-stages already cleared
  int _balloonsCounted = 0;  // of the same sub-stages
  bool _stageDone = false;   // the whole stage is cleared: its darts are all counted
  int _bestCombo = 0;
  engine::Sequence _comboSeq;
  engine::Subscription _stateSubscription;
};

}  // namespace game
